#pragma once

#include <cstdint>

// The device keeps every parameter as a small non-negative integer code. This header fixes
// the ranges, the conversions into user units, the two lookup tables shared with the device
// and the seven-bit byte pair that carries codes above 127. No Qt: the device layer links it.

// GainCode: input and output gain, 0.5 dB per step, 80 = 0 dB.
constexpr int kGainCodeMax = 92;
constexpr int kGainCodeZeroDb = 80;

// EqGainCode: EQ band gain, 0.1 dB per step, 120 = 0 dB.
constexpr int kEqGainCodeMax = 240;
constexpr int kEqGainCodeZeroDb = 120;

// DelayCode: output delay in samples at 48 kHz.
constexpr int kDelayCodeMax = 336;
constexpr int kDelayStepsPerMs = 48;
constexpr double kDelayMetresPerStep = 0.00715354;
constexpr double kDelayFeetPerStep = 0.02346958;

// Frequency index into kFrequencyTable.
constexpr int kFrequencyCount = 395;
constexpr int kFrequencyIndexMax = kFrequencyCount - 1;
constexpr int kLastTenthsHzIndex = 118;

// Narrower ranges the editing panels allow.
constexpr int kEqFreqIndexMin = 35;
constexpr int kHpfFreqIndexMax = 382;
constexpr int kLpfFreqIndexMin = 65;

// Q index into kQTable.
constexpr int kQCount = 101;
constexpr int kQIndexMax = kQCount - 1;

// Limiter codes.
constexpr int kLimiterThresholdMax = 35; // shown as code - 20 dBV
constexpr int kLimiterAttackMax = 99;    // shown as code + 1 dB/s
constexpr int kLimiterHoldMax = 100;     // shown as code ms
constexpr int kLimiterReleaseMax = 99;   // shown as 10 * code + 10 dB/s

// SlopeCode: one list for high-pass and low-pass.
constexpr int kSlopeCodeMax = 27;

// EqType.
enum EqType
{
    EQ_TYPE_HIGH_SHELF = 0,
    EQ_TYPE_LOW_SHELF = 1,
    EQ_TYPE_PEQ = 2
};
constexpr int kEqTypeMax = EQ_TYPE_PEQ;

// DelayUnit: display unit of all delays; an application setting, not a device one.
enum DelayUnit
{
    DELAY_UNIT_MS = 0,
    DELAY_UNIT_M = 1,
    DELAY_UNIT_FT = 2
};
constexpr int kDelayUnitMax = DELAY_UNIT_FT;

// Entries 0..118 in tenths of a hertz, 119..394 in whole hertz. Shared with the device.
extern const std::uint32_t kFrequencyTable[kFrequencyCount];
// EQ Q values, index 0..100.
extern const double kQTable[kQCount];

// Clamps a code into 0..max (or min..max).
constexpr int clampCode(int code, int min, int max)
{
    return code < min ? min : (code > max ? max : code);
}
constexpr int clampCode(int code, int max) { return clampCode(code, 0, max); }

// Frequency of an index in hertz; the index is clamped into 0..394.
double frequencyHz(int index);
// Q value of a Q index; the index is clamped into 0..100.
double qValue(int index);

constexpr double gainCodeToDb(int code) { return (code - kGainCodeZeroDb) * 0.5; }
constexpr double eqGainCodeToDb(int code) { return (code - kEqGainCodeZeroDb) / 10.0; }
constexpr double delayCodeToMs(int code) { return code / double(kDelayStepsPerMs); }
constexpr double delayCodeToMetres(int code) { return code * kDelayMetresPerStep; }
constexpr double delayCodeToFeet(int code) { return code * kDelayFeetPerStep; }
constexpr int limiterThresholdToDbv(int code) { return code - 20; }
constexpr int limiterAttackToDbPerSecond(int code) { return code + 1; }
constexpr int limiterReleaseToDbPerSecond(int code) { return 10 * code + 10; }

// Seven-bit pair: codes that can pass 127 always travel as two bytes, high first.
constexpr std::uint8_t sevenBitHigh(int code) { return std::uint8_t((code >> 7) & 0x7F); }
constexpr std::uint8_t sevenBitLow(int code) { return std::uint8_t(code & 0x7F); }
constexpr int fromSevenBitPair(std::uint8_t high, std::uint8_t low) { return (high & 0x7F) * 128 + (low & 0x7F); }
