#pragma once

#include "device/IDEVICE.h"
#include "device/ProgramBlock.h"

#include <array>
#include <cstdint>
#include <vector>

// Helpers shared by the model and file tests.

// Every value a getter shows for the live parameters and the global state (levels included).
inline std::vector<int> liveImage(const IDEVICE& d)
{
    std::vector<int> v;
    for (int in = 0; in < kInputCount; ++in)
        v.insert(v.end(), {d.inputGain(in), d.inputLevel(in)});
    v.push_back(d.inputLink());
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        v.insert(v.end(), {d.outputName(ch), d.outputSource(ch), d.outputGain(ch), d.outputMute(ch),
                           d.outputPhase(ch), d.outputDelay(ch), d.outputLevel(ch), d.hpfFreq(ch), d.hpfSlope(ch),
                           d.lpfFreq(ch), d.lpfSlope(ch), d.limiterThreshold(ch), d.limiterAttack(ch),
                           d.limiterHold(ch), d.limiterRelease(ch), d.pairedOutput(ch)});
        for (int b = 0; b < kEqBandCount; ++b)
            v.insert(v.end(), {d.eqFreq(ch, b), d.eqGain(ch, b), d.eqQ(ch, b), d.eqType(ch, b), d.eqBypass(ch, b)});
    }
    v.insert(v.end(), {d.isConnected(), d.lockState(), d.deviceAddress(), d.outputView(), d.currentOutput(),
                       d.currentBand(), d.outputLink(), d.delayUnit(), int(d.isIdle())});
    return v;
}

inline ProgramBlock blockOf(const IDEVICE& d, int program, int block)
{
    ProgramBlock b{};
    d.programBlock(program, block, b.data());
    return b;
}

// The 416 bytes of a program in block order, as a program file holds them.
inline std::vector<std::uint8_t> programBytes(const IDEVICE& d, int program)
{
    std::vector<std::uint8_t> bytes;
    for (int block = 0; block < kProgramBlockCount; ++block)
    {
        const ProgramBlock b = blockOf(d, program, block);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

inline std::vector<std::uint8_t> memoryBytes(const IDEVICE& d)
{
    std::vector<std::uint8_t> bytes;
    for (int program = 0; program < kProgramCount; ++program)
    {
        const std::vector<std::uint8_t> p = programBytes(d, program);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}

// The output link and layout come only from programs: recall them from a crafted program 0.
inline void setLinkAndLayout(IDEVICE& d, int link, int layout)
{
    ProgramBlock global = blockOf(d, 0, kGlobalBlock);
    global[kGlobalOutputLink] = std::uint8_t(link);
    global[kGlobalLayout] = std::uint8_t(layout);
    d.setProgramBlock(0, kGlobalBlock, global.data());
    d.recallProgram(0);
}
