#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Fuzzing the reply parser. An input is five header bytes, then the received byte stream:
//   reply length, command code, address, request data byte 0, request data byte 1.
// The header builds the record the parser works in; every byte of the stream goes through
// CProtocol::parseByte, and after each one the record is checked against a reference parser
// written from the frame table and against the parser's invariants.
namespace replyfuzz {

constexpr std::size_t kHeaderSize = 5;

// What a run of inputs reached; a fuzz run that never completes a reply proves little.
struct Coverage
{
    std::array<int, 34> completedByLength{}; // completed replies per expected reply length 0..33
    int completed = 0;                        // inputs with at least one complete reply
    int blockRepliesRefused = 0;              // block replies naming another block or program
    int bytes = 0;
};

// Checks one input; the first broken rule as text, empty when every byte was handled soundly.
std::string check(const std::uint8_t* input, std::size_t size, Coverage* coverage = nullptr);

// A structured input: a record of some reply length, and a stream mixing random bytes with
// reply frames for the record, sound or spoilt in one of many ways.
std::vector<std::uint8_t> generate(std::mt19937& random);

} // namespace replyfuzz
