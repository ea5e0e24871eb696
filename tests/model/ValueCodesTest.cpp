/*
 * Checks the conversions between the device's integer value codes and user units: the frequency
 * and Q table lookups, including clamping of out-of-range indices, the gain, EQ gain, delay and
 * limiter conversions, and splitting a code into two seven-bit bytes and joining them again.
 */
#include "display/ValueCodes.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ValueCodes, FrequencySpotValues)
{
    struct Row { int index; double hz; };
    const Row rows[] = {
        {0, 10.0}, {35, 19.7}, {65, 35.1}, {114, 90.1}, {115, 94.0}, {118, 99.0},
        {119, 101.0}, {238, 1000.0}, {382, 16000.0}, {394, 20200.0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(frequencyHz(r.index), r.hz) << "index " << r.index;
}

TEST(ValueCodes, FrequencyTableRisesStrictlyInHertz)
{
    for (int i = 1; i < kFrequencyCount; ++i)
        EXPECT_LT(frequencyHz(i - 1), frequencyHz(i)) << "index " << i;
    // The raw entries fall from 990 at index 118 to 101 at index 119, while frequencyHz rises from
    // 99.0 to 101.0. The stored unit therefore changes at that index, and only the values in hertz
    // are required to rise.
    EXPECT_EQ(kFrequencyTable[118], 990u);
    EXPECT_EQ(kFrequencyTable[119], 101u);
}

TEST(ValueCodes, FrequencyAndQClampOutOfRangeIndices)
{
    // For both tables, an index below the table gives its first entry and an index above it gives
    // its last.
    EXPECT_DOUBLE_EQ(frequencyHz(-5), 10.0);
    EXPECT_DOUBLE_EQ(frequencyHz(1000), 20200.0);
    EXPECT_DOUBLE_EQ(qValue(-1), 0.4);
    EXPECT_DOUBLE_EQ(qValue(101), 128.0);
}

TEST(ValueCodes, QTableRunsAndExactEntries)
{
    struct Row { int index; double q; };
    const Row rows[] = {
        {0, 0.4}, {3, 0.7}, {6, 1.0}, {7, 1.2}, {16, 3.0}, {26, 5.0}, {27, 5.5},
        {36, 10.0}, {37, 11.0}, {46, 20.0}, {47, 22.0}, {100, 128.0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(kQTable[r.index], r.q) << "index " << r.index; // nearest double, exactly
    for (int i = 1; i < kQCount; ++i)
        EXPECT_LT(kQTable[i - 1], kQTable[i]);
}

TEST(ValueCodes, UserUnitConversions)
{
    // Code 0 is -40 dB and 92 is +6 dB, which is half a decibel per code.
    EXPECT_DOUBLE_EQ(gainCodeToDb(92), 6.0);
    EXPECT_DOUBLE_EQ(gainCodeToDb(0), -40.0);
    EXPECT_DOUBLE_EQ(gainCodeToDb(kGainCodeZeroDb), 0.0);
    EXPECT_DOUBLE_EQ(eqGainCodeToDb(0), -12.0);
    EXPECT_DOUBLE_EQ(eqGainCodeToDb(240), 12.0);
    // 336 codes make 7 ms, so one code is 1/48 ms, about 0.0208 ms.
    EXPECT_DOUBLE_EQ(delayCodeToMs(336), 7.0);
    EXPECT_NEAR(delayCodeToMs(1), 0.0208, 1e-4);
    EXPECT_NEAR(delayCodeToMetres(336), 2.40358944, 1e-9);
    EXPECT_NEAR(delayCodeToFeet(336), 7.88577888, 1e-9);
    EXPECT_EQ(limiterReleaseToDbPerSecond(99), 1000);
    EXPECT_EQ(limiterAttackToDbPerSecond(0), 1);
    EXPECT_EQ(limiterThresholdToDbv(0), -20);
    EXPECT_EQ(limiterThresholdToDbv(35), 15);
}

TEST(ValueCodes, SevenBitPairs)
{
    struct Row { int code; int high; int low; };
    // Each code is high times 128 plus low. For example, 394 = 3 × 128 + 10 and 336 = 2 × 128 +
    // 80.
    const Row rows[] = {{394, 3, 10}, {336, 2, 80}, {240, 1, 112}, {128, 1, 0}, {127, 0, 127}, {10, 0, 10}, {0, 0, 0}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(sevenBitHigh(r.code), r.high) << r.code;
        EXPECT_EQ(sevenBitLow(r.code), r.low) << r.code;
        EXPECT_EQ(fromSevenBitPair(sevenBitHigh(r.code), sevenBitLow(r.code)), r.code);
    }
}
