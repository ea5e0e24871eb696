#pragma once

#include "device/ProgramBlock.h"

#include <array>
#include <cstdint>

// The 18 programs of a device image, 26 blocks each, numbered 0..17. Program 0 is the
// device's working program, 1..16 its stored programs, 17 a spare. A program slot holds a
// program when byte 4 of block 25 is 'Z'. Callers check numbers with isProgram / isBlock.
class ProgramMemory
{
public:
    using Program = std::array<ProgramBlock, kProgramBlockCount>;
    using Pair = std::array<std::uint8_t, kPairSize>;

    static bool isProgram(int program) { return program >= 0 && program < kProgramCount; }
    static bool isBlock(int block) { return block >= 0 && block < kProgramBlockCount; }

    Program& program(int program) { return m_programs[std::size_t(program)]; }
    const Program& program(int program) const { return m_programs[std::size_t(program)]; }
    ProgramBlock& block(int program, int block) { return m_programs[std::size_t(program)][std::size_t(block)]; }
    const ProgramBlock& block(int program, int block) const
    {
        return m_programs[std::size_t(program)][std::size_t(block)];
    }

    // The 32 bytes of two consecutive blocks (an EQ or a channel pair of an output).
    Pair pair(int program, int firstBlock) const;
    void setPair(int program, int firstBlock, const Pair& bytes);

    bool isValid(int program) const;
    void setValid(int program, bool valid);

private:
    std::array<Program, kProgramCount> m_programs{};
};
