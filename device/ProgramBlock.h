#pragma once

#include <array>
#include <cstdint>

// The 16-byte unit of a program. A program is 26 blocks; the same blocks fill the program
// memory, travel in the block commands and make up the program files. While every code lies
// in its range, every byte of a block is below 0x80.
constexpr int kProgramBlockSize = 16;
using ProgramBlock = std::array<std::uint8_t, kProgramBlockSize>;

constexpr int kProgramBlockCount = 26;                               // blocks 0..25
constexpr int kProgramSize = kProgramBlockSize * kProgramBlockCount; // 416 bytes, a "*.pro" file
constexpr int kProgramCount = 18;                                    // programs 0..17
constexpr int kProgramNameLength = 16;

// Programs 1 to 16 are the device's stored programs; a "*.pros" collection holds them in order.
constexpr int kFirstStoredProgram = 1;
constexpr int kLastStoredProgram = 16;
constexpr int kStoredProgramCount = kLastStoredProgram - kFirstStoredProgram + 1;
constexpr int kCollectionSize = kProgramSize * kStoredProgramCount; // 6656 bytes

constexpr int kOutputCount = 6;
constexpr int kInputCount = 2;
constexpr int kEqBandCount = 5;

// Ranges of the codes that display/ValueCodes.h does not cover.
constexpr int kChannelNameIndexMax = 28; // 29 channel names
constexpr int kOutputSourceMax = 3;      // 0 INP_A, 1 INP_B, 2 INP_A+B, 3 OFF
constexpr int kFlagMax = 1;
// A layout is any byte; only 0 and 1 form pairs, so capping at 0x7F keeps its meaning.
constexpr int kLayoutModeMax = 0x7F;

// Block numbers. Output c owns blocks 4c..4c+3: an EQ pair, then a channel pair (32 bytes each).
constexpr int eqPairBlock(int ch) { return 4 * ch; }
constexpr int channelPairBlock(int ch) { return 4 * ch + 2; }
constexpr int kNameBlock = 24;
constexpr int kGlobalBlock = 25;
constexpr int kPairSize = 2 * kProgramBlockSize;

// EQ pair: band b occupies bytes 6b..6b+5; bytes 30 and 31 are 0.
constexpr int kEqBandStride = 6;
constexpr int kEqFreqHigh = 0;
constexpr int kEqFreqLow = 1;
constexpr int kEqGainHigh = 2;
constexpr int kEqGainLow = 3;
constexpr int kEqQ = 4;
constexpr int kEqTypeBypass = 5; // type in the low four bits, bypass flag in the high four

// Channel pair; bytes 17..31 are 0.
constexpr int kChGain = 0;
constexpr int kChPhase = 1;
constexpr int kChDelayHigh = 2;
constexpr int kChDelayLow = 3;
constexpr int kChHpfFreqHigh = 4;
constexpr int kChHpfFreqLow = 5;
constexpr int kChHpfSlope = 6;
constexpr int kChLpfFreqHigh = 7;
constexpr int kChLpfFreqLow = 8;
constexpr int kChLpfSlope = 9;
constexpr int kChLimThreshold = 10;
constexpr int kChLimAttack = 11;
constexpr int kChLimHold = 12;
constexpr int kChLimRelease = 13;
constexpr int kChName = 14;
constexpr int kChSource = 15;
constexpr int kChMute = 16;

// Block 25; bytes 6..15 are 0.
constexpr int kGlobalInputGainA = 0; // input n's gain lies at byte n
constexpr int kGlobalOutputLink = 2;
constexpr int kGlobalLayout = 3;
constexpr int kGlobalValid = 4;
constexpr int kGlobalInputLink = 5;
constexpr std::uint8_t kProgramValidMark = 'Z';
