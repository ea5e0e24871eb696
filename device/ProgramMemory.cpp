/*
 * Implements ProgramMemory's pair and validity helpers over its block accessors: a pair joins two
 * consecutive blocks into 32 bytes, and validity is the mark byte in the global block.
 */
#include "device/ProgramMemory.h"

#include <algorithm>

ProgramMemory::Pair ProgramMemory::pair(int program, int firstBlock) const
{
    Pair bytes{};
    const ProgramBlock& first = block(program, firstBlock);
    const ProgramBlock& second = block(program, firstBlock + 1);
    std::copy(first.begin(), first.end(), bytes.begin());
    std::copy(second.begin(), second.end(), bytes.begin() + kProgramBlockSize);
    return bytes;
}

void ProgramMemory::setPair(int program, int firstBlock, const Pair& bytes)
{
    // Mirrors pair(): bytes 0..15 go to firstBlock, bytes 16..31 to the next block.
    std::copy(bytes.begin(), bytes.begin() + kProgramBlockSize, block(program, firstBlock).begin());
    std::copy(bytes.begin() + kProgramBlockSize, bytes.end(), block(program, firstBlock + 1).begin());
}

bool ProgramMemory::isValid(int program) const
{
    return block(program, kGlobalBlock)[kGlobalValid] == kProgramValidMark;
}

void ProgramMemory::setValid(int program, bool valid)
{
    block(program, kGlobalBlock)[kGlobalValid] = valid ? kProgramValidMark : 0;
}
