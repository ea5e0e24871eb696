/*
 * Checks CPEQCalculator, which fills a table with one level per frequency index for a bell or
 * shelf band and answers response() by looking up the index of the frequency. setParams builds the
 * table for the current type. setType alone does not rebuild it, and neither does setParams while
 * bypassed. Bypass makes every response 0 without discarding the table. The worked values pin the
 * bell's width for a given Q, its floor far from the centre, its symmetry, and how out-of-range Q
 * values are clamped.
 */
#include "display/CPEQCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kCentre = 238; // 1000 Hz

// Reads the response at an exact table frequency, so it returns that index's entry of the built
// table.
double tableAt(const CPEQCalculator& p, int index)
{
    return p.response(p.indexToFreq(index));
}

TEST(PEQCalculator, NewCalculatorIsFlat)
{
    const CPEQCalculator p;
    EXPECT_EQ(p.type(), EQ_TYPE_PEQ);
    EXPECT_FALSE(p.isBypassed());
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(tableAt(p, i), 0.0);
}

TEST(PEQCalculator, BellMatchesTheWorkedValues)
{
    struct Row
    {
        double q;
        int index;
        double db;
        double tolerance;
    };
    // At Q 3 the bell falls to 4.754 dB 36 indices out and sits on its 0.707 dB floor from 180
    // indices out. At Q 128 it drops to 0.637 dB only one index from the centre.
    const Row rows[] = {
        {3.0, 238, 12.0, 1e-9}, // the centre carries the gain
        {3.0, 239, 11.985, 5e-4},
        {3.0, 237, 11.985, 5e-4},
        {3.0, 248, 10.702, 5e-4},
        {3.0, 274, 4.754, 5e-4}, // one octave away
        {3.0, 202, 4.754, 5e-4},
        {3.0, 58, 0.707, 5e-4},  // 180 indices away: the floor
        {3.0, 0, 0.707, 5e-4},   // further away stays on the floor
        {0.4, 274, 4.91, 5e-3},
        {0.4, 238, 12.0, 1e-9},
        {128.0, 239, 0.637, 5e-4}, // a single-index spike
        {128.0, 238, 12.0, 1e-9},
    };
    for (const Row& r : rows) {
        CPEQCalculator p;
        p.setParams(1000.0, 12.0, r.q);
        EXPECT_NEAR(tableAt(p, r.index), r.db, r.tolerance) << "Q " << r.q << " index " << r.index;
        // bandValue takes the index directly and must agree with the looked-up response.
        EXPECT_DOUBLE_EQ(p.bandValue(r.index), tableAt(p, r.index));
    }
}

TEST(PEQCalculator, BellIsSymmetricAndItsFloorIsTheKernelMinimum)
{
    CPEQCalculator p;
    p.setParams(1000.0, 12.0, 3.0);
    // Offsets 1..156 on each side reach from 238 up to the last index, 394.
    for (int d = 1; d <= 156; ++d)
        EXPECT_NEAR(tableAt(p, kCentre - d), tableAt(p, kCentre + d), 1e-12) << d;
    // floor = gain x ((1 - m)/(1 + m))^2. At Q 3, m = 0.6093 and the ratio squared is 0.0589, so
    // the floor is 12 x 0.0589 = 0.707 dB.
    const double m = 0.6 + 0.3 * 3.0 / 97;
    const double floor = 12.0 * (1 - m) * (1 - m) / ((1 + m) * (1 + m));
    for (int i = 0; i <= kCentre - 180; ++i)
        EXPECT_NEAR(tableAt(p, i), floor, 1e-12) << i;
}

TEST(PEQCalculator, CutIsTheMirrorOfBoost)
{
    CPEQCalculator boost;
    CPEQCalculator cut;
    boost.setParams(500.0, 6.0, 1.4);
    cut.setParams(500.0, -6.0, 1.4);
    // Equality is exact: flipping the sign of the gain negates every entry.
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(tableAt(cut, i), -tableAt(boost, i)) << i;
}

TEST(PEQCalculator, ZeroGainIsFlat)
{
    CPEQCalculator p;
    p.setParams(1000.0, 0.0, 3.0);
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(tableAt(p, i), 0.0);
}

TEST(PEQCalculator, ShelvesHoldTheGainOnOneSideAndFollowTheBellOnTheOther)
{
    CPEQCalculator peq;
    peq.setParams(1000.0, 6.0, 3.0);

    CPEQCalculator high;
    high.setType(EQ_TYPE_HIGH_SHELF);
    high.setParams(1000.0, 6.0, 3.0);
    CPEQCalculator low;
    low.setType(EQ_TYPE_LOW_SHELF);
    low.setParams(1000.0, 6.0, 3.0);

    // The high shelf holds the gain at and above the centre and is the plain bell below it; the
    // low shelf is the reverse.
    for (int i = 0; i < kFrequencyCount; ++i) {
        if (i >= kCentre)
            EXPECT_NEAR(tableAt(high, i), 6.0, 1e-9) << "high shelf " << i;
        else
            EXPECT_EQ(tableAt(high, i), tableAt(peq, i)) << "high shelf " << i;
        if (i <= kCentre)
            EXPECT_NEAR(tableAt(low, i), 6.0, 1e-9) << "low shelf " << i;
        else
            EXPECT_EQ(tableAt(low, i), tableAt(peq, i)) << "low shelf " << i;
    }
    // One index off the held side the level is already below the gain, so the switch between the
    // two halves is exactly at index 238.
    EXPECT_LT(tableAt(high, 237), 6.0);
    EXPECT_LT(tableAt(low, 239), 6.0);
}

TEST(PEQCalculator, UnknownTypesDrawABell)
{
    CPEQCalculator peq;
    CPEQCalculator odd;
    peq.setParams(1000.0, 6.0, 3.0);
    // Type 7 is no known type, so the band falls back to the bell.
    odd.setType(7);
    odd.setParams(1000.0, 6.0, 3.0);
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(tableAt(odd, i), tableAt(peq, i));
}

TEST(PEQCalculator, BypassSilencesAtOnceAndKeepsTheOldTable)
{
    CPEQCalculator p;
    p.setParams(1000.0, 6.0, 3.0);
    p.setBypass(true);
    p.setParams(200.0, -9.0, 1.0); // stored, not built
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(tableAt(p, i), 0.0);

    // Leaving bypass shows the table built before it (6 dB at 1000 Hz), not the parameters stored
    // while bypassed.
    p.setBypass(false);
    EXPECT_NEAR(tableAt(p, kCentre), 6.0, 1e-9);
    EXPECT_EQ(p.tableValue(kCentre), tableAt(p, kCentre));

    // Only a fresh setParams builds the -9 dB band at 200 Hz.
    p.setParams(200.0, -9.0, 1.0);
    EXPECT_NEAR(p.response(200.0), -9.0, 1e-9);
    EXPECT_LT(std::fabs(tableAt(p, kCentre)), 9.0);
}

TEST(PEQCalculator, SetTypeAloneLeavesTheTable)
{
    CPEQCalculator p;
    p.setParams(1000.0, 6.0, 3.0);
    const double before = tableAt(p, 300);
    // Changing type does not rebuild the table: indices 100 and 376 are both 138 from the centre
    // and still match.
    p.setType(EQ_TYPE_LOW_SHELF);
    EXPECT_EQ(tableAt(p, 300), before);
    EXPECT_EQ(tableAt(p, 100), tableAt(p, 376)); // still symmetric: no shelf yet
    // The next setParams builds the low shelf, which holds 6 dB at index 100.
    p.setParams(1000.0, 6.0, 3.0);
    EXPECT_NEAR(tableAt(p, 100), 6.0, 1e-9);
}

TEST(PEQCalculator, ResponseSnapsToTheTableIndex)
{
    CPEQCalculator p;
    p.setParams(1000.0, 12.0, 3.0);
    EXPECT_EQ(p.response(990.0), p.tableValue(kCentre)); // 990 Hz is not above 1000 Hz's entry
    EXPECT_EQ(p.response(1001.0), p.tableValue(239));
    // NaN looks up the last index, and tableValue clamps indices below 0 and above 394.
    EXPECT_EQ(p.response(kNaN), p.tableValue(394));
    EXPECT_EQ(p.tableValue(-3), p.tableValue(0));
    EXPECT_EQ(p.tableValue(999), p.tableValue(394));
}

TEST(PEQCalculator, QOutsideTheTableIsClamped)
{
    struct Row
    {
        double q;
        double sameAs;
    };
    // 129.33 would make the bell 0/0 at the centre.
    const Row rows[] = {{97.0 * 4 / 3, 128.0}, {1e9, 128.0}, {0.0, 0.4}, {-5.0, 0.4}, {kNaN, 0.4}};
    // Too high a Q acts like 128, and a Q that is too low, negative or NaN acts like 0.4. Every
    // entry must stay finite and match the reference exactly.
    for (const Row& r : rows) {
        CPEQCalculator odd;
        CPEQCalculator ref;
        odd.setParams(1000.0, 12.0, r.q);
        ref.setParams(1000.0, 12.0, r.sameAs);
        for (int i = 0; i < kFrequencyCount; ++i) {
            ASSERT_TRUE(std::isfinite(tableAt(odd, i))) << "Q " << r.q << " index " << i;
            EXPECT_EQ(tableAt(odd, i), tableAt(ref, i));
        }
    }
}

TEST(PEQCalculator, BandValueClampsItsIndex)
{
    CPEQCalculator p;
    p.setParams(1000.0, 12.0, 3.0);
    EXPECT_EQ(p.bandValue(-100), p.bandValue(0));
    EXPECT_EQ(p.bandValue(100000), p.bandValue(394));
}

TEST(PEQCalculator, GainCodeToDbIsTheEqGainConversion)
{
    const CPEQCalculator p;
    // This uses the same code scale as the base class, (code - 120)/10, so code 125 gives 0.5 dB.
    EXPECT_DOUBLE_EQ(p.gainCodeToDb(0), -12.0);
    EXPECT_DOUBLE_EQ(p.gainCodeToDb(125), 0.5);
    EXPECT_DOUBLE_EQ(p.gainCodeToDb(240), 12.0);
}

} // namespace
