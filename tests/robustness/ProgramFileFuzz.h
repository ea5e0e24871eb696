#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Fuzzing the program-file reads of the model. An input is three header bytes, then the
// file's content:
//   transfers (a single program, all programs, two programs in a row, all then one),
//   the program number(s) of the single reads, the seed of the model's starting state.
// The content is written to a file in the given folder and read through CLocalDevice
// (openProgramFile and the read transfers). A failed open or read must change nothing and
// say that it failed; a successful read must hold exactly the file's bytes, leave every byte
// of the program memory below 0x80 and recall into values within their code ranges.
namespace filefuzz {

constexpr std::size_t kHeaderSize = 3;

struct Coverage
{
    int refusedOpens = 0;   // files with a byte of 0x80 or more in their first program
    int failedReads = 0;    // transfers that found too few bytes or a byte of 0x80 or more
    int succeededReads = 0; // transfers that read a whole program or collection
};

// Checks one input; the first broken rule as text, empty when every step was sound.
std::string check(const std::uint8_t* input, std::size_t size, const QString& folder, Coverage* coverage = nullptr);

// A structured input: lengths around the program and collection sizes, contents made of
// packed programs or of any seven-bit bytes, sometimes with bytes of 0x80 or more in them.
std::vector<std::uint8_t> generate(std::mt19937& random);

} // namespace filefuzz
