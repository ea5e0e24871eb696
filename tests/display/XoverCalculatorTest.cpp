/*
 * Checks CXoverCalculator, which keeps one table of levels per frequency index and fills it from
 * either a high-pass or a low-pass setting of frequency and skirt code. Each setter remembers its
 * own last frequency and code and rebuilds the shared table only when they change, so a call to
 * the other setter in between can leave the other filter's table in place. The worked values place
 * each skirt relative to n, the index of half the filter frequency: the corner level is reached 35
 * indices past n and the full depth 36 indices further toward the stop band. Every code and
 * frequency, including unknown and non-finite ones, must give finite values.
 */
#include "display/CXoverCalculator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 5e-4; // worked values are rounded to three decimals

enum class Filter
{
    HighPass,
    LowPass
};

// One expectation: every entry from firstIndex through lastIndex should hold db for that filter,
// frequency and code.
struct TableRow
{
    Filter filter;
    double hz;
    int code;
    int firstIndex; // the rows cover firstIndex..lastIndex
    int lastIndex;
    double db;
};

// Builds a fresh calculator with a single setter call, so each expectation sees a first build with
// no cache left from other rows.
CXoverCalculator built(Filter filter, double hz, int code)
{
    CXoverCalculator x;
    if (filter == Filter::HighPass)
        x.setHighPass(hz, code);
    else
        x.setLowPass(hz, code);
    return x;
}

TEST(XoverCalculator, NewCalculatorIsFlat)
{
    // Before any setter runs, the table is flat and the stored frequencies are 10.1 Hz and 20200
    // Hz.
    const CXoverCalculator x;
    EXPECT_EQ(x.highPassFreq(), 10.1);
    EXPECT_EQ(x.lowPassFreq(), 20200.0);
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(x.tableValue(i), 0.0);
}

TEST(XoverCalculator, TablesMatchTheWorkedValues)
{
    const auto L = Filter::LowPass;
    const auto H = Filter::HighPass;
    // Low-pass rows are flat up to just past n (index 204 for 1000 Hz) and fall after that.
    // High-pass rows fall at low indices and are flat from index 152 for 100 Hz.
    const TableRow rows[] = {
        // 24 dB Linkwitz-Riley low-pass at 1 kHz (n = 202, nc = 238).
        {L, 1000.0, 7, 0, 204, 0.0},
        {L, 1000.0, 7, 205, 205, -0.003},
        {L, 1000.0, 7, 237, 237, -6.0},
        {L, 1000.0, 7, 238, 238, -6.328},
        {L, 1000.0, 7, 273, 273, -18.0},
        {L, 1000.0, 7, 274, 274, -18.417},
        {L, 1000.0, 7, 394, 394, -68.417},
        // 6 dB Butterworth low-pass.
        {L, 1000.0, 0, 238, 238, -3.09},
        {L, 1000.0, 0, 274, 274, -6.083},
        {L, 1000.0, 0, 310, 310, -9.083},
        // Flat thru.
        {L, 1000.0, 11, 0, 394, 0.0},
        // Hump, Q 2.0 (B = 6.0, C = 101).
        {L, 1000.0, 27, 0, 136, 0.0},
        {L, 1000.0, 27, 237, 237, 6.0},
        {L, 1000.0, 27, 238, 238, 5.995},
        {L, 1000.0, 27, 273, 273, 0.0},
        {L, 1000.0, 27, 300, 300, -12.375},
        // Hump, Q 0.5 (B = 0).
        {L, 1000.0, 17, 0, 237, 0.0},
        {L, 1000.0, 17, 273, 273, -12.0},
        // 24 dB Linkwitz-Riley high-pass at 100 Hz (n = 84, L = 48).
        {H, 100.0, 7, 0, 0, -52.583},
        {H, 100.0, 7, 83, 83, -18.0},
        {H, 100.0, 7, 119, 119, -6.0},
        {H, 100.0, 7, 151, 151, -0.003},
        {H, 100.0, 7, 152, 394, 0.0},
        // 6 dB Butterworth high-pass.
        {H, 100.0, 0, 83, 83, -6.0},
        {H, 100.0, 0, 119, 119, -3.0},
        // Hump high-pass, Q 2.0 (Y = 239).
        {H, 100.0, 27, 83, 83, 0.0},
        {H, 100.0, 27, 119, 119, 6.0},
        {H, 100.0, 27, 200, 200, 1.368},
        {H, 100.0, 27, 274, 394, 0.0},
        // Narrow hump: the lower parabola is widened to 35 indices (L = -14).
        {H, 30.0, 27, 0, 0, -9.36},
        {H, 30.0, 27, 56, 56, 6.0},
        {H, 1000.0, 11, 0, 394, 0.0},
    };
    for (const TableRow& r : rows) {
        const CXoverCalculator x = built(r.filter, r.hz, r.code);
        // Each row is checked over its whole index range, so a 0..394 flat row tests every entry.
        for (int j = r.firstIndex; j <= r.lastIndex; ++j)
            EXPECT_NEAR(x.tableValue(j), r.db, kTolerance)
                << (r.filter == Filter::HighPass ? "high-pass " : "low-pass ") << r.hz << " Hz code "
                << r.code << " index " << j;
    }
}

TEST(XoverCalculator, EverySkirtCodeReachesItsCornerLevel)
{
    struct Row
    {
        int code;
        double depth;
        double angle;
        double cornerDb;
    };
    const Row rows[] = {
        {0, 6, 108.6038, -3.0},   {1, 9, 73.0921, -2.25},   {2, 12, 73.0921, -3.0},
        {3, 15, 59.4463, -2.55},  {4, 18, 59.4463, -3.06},  {5, 21, 50.5973, -2.625},
        {6, 24, 50.5973, -3.0},   {7, 18, 85.702, -6.0},    {8, 42, 35.4234, -2.625},
        {9, 48, 35.4234, -3.0},   {10, 36, 59.4463, -6.12}, {12, 12, 108.6038, -6.0},
        {13, 12, 95.113, -4.8},   {14, 12, 80.7976, -3.6},  {15, 12, 64.8074, -2.4},
        {16, 12, 45.0736, -1.2},
    };
    for (const Row& r : rows) {
        // The angle is converted from degrees to radians with 2π, and corner = depth x (sin a / a
        // - 1). For code 0, a = 1.8955 rad and sin a / a = 0.5, so the corner is 6 x -0.5 = -3 dB.
        const double a = r.angle * 6.283185308 / 360;
        const double corner = r.depth * (std::sin(a) / a - 1);
        EXPECT_NEAR(corner, r.cornerDb, 0.01) << "code " << r.code;

        // The corner sits 35 indices above half the filter frequency.
        const CXoverCalculator lowPass = built(Filter::LowPass, 1000.0, r.code); // n = 202
        EXPECT_NEAR(lowPass.tableValue(202 + 35), corner, 1e-9) << "low-pass code " << r.code;
        const CXoverCalculator highPass = built(Filter::HighPass, 100.0, r.code); // n = 84
        EXPECT_NEAR(highPass.tableValue(84 + 35), corner, 1e-6) << "high-pass code " << r.code;

        // Both skirts reach -F where the bend meets the straight stop band, 36 indices on.
        EXPECT_NEAR(lowPass.tableValue(202 + 35 + 36), -r.depth, 1e-7) << "low-pass code " << r.code;
        EXPECT_NEAR(highPass.tableValue(84 + 35 - 36), -r.depth, 1e-9) << "high-pass code " << r.code;

        // Pass bands stay at 0 dB; the skirts only fall.
        EXPECT_EQ(lowPass.tableValue(0), 0.0);
        EXPECT_EQ(highPass.tableValue(394), 0.0);
        // Low-pass entries never rise with the index and high-pass entries never fall, to within
        // 1e-12.
        for (int j = 1; j < kFrequencyCount; ++j) {
            EXPECT_LE(lowPass.tableValue(j), lowPass.tableValue(j - 1) + 1e-12) << r.code << " " << j;
            EXPECT_GE(highPass.tableValue(j), highPass.tableValue(j - 1) - 1e-12) << r.code << " " << j;
        }
    }
}

TEST(XoverCalculator, HumpPeaksGrowWithTheCode)
{
    for (int code = 17; code <= 27; ++code) {
        // The hump peak B grows 0.6 dB per code, from 0 at code 17 to 6 at code 27.
        const double b = (code - 17) * 0.6;
        const CXoverCalculator lowPass = built(Filter::LowPass, 1000.0, code);
        // B is reached 35 past n. 35 past nc (low-pass) or L (high-pass) the level is 2B - 12, so
        // code 27 is back at 0 dB there and code 17 is at -12 dB.
        EXPECT_NEAR(lowPass.tableValue(202 + 35), b, 1e-9) << code;
        EXPECT_NEAR(lowPass.tableValue(238 + 35), 2 * b - 12, 1e-9) << code; // at nc
        const CXoverCalculator highPass = built(Filter::HighPass, 100.0, code);
        EXPECT_NEAR(highPass.tableValue(84 + 35), b, 1e-9) << code;
        EXPECT_NEAR(highPass.tableValue(48 + 35), 2 * b - 12, 1e-9) << code; // at L
    }
}

TEST(XoverCalculator, ResponseReadsTheTableAtTheFrequencyIndex)
{
    const CXoverCalculator x = built(Filter::LowPass, 1000.0, 7);
    // 995 Hz and 1000 Hz share index 238. NaN reads the last entry and -1 Hz the first.
    EXPECT_EQ(x.response(1000.0), x.tableValue(238));
    EXPECT_EQ(x.response(995.0), x.tableValue(238));
    EXPECT_EQ(x.response(kNaN), x.tableValue(394));
    EXPECT_EQ(x.response(-1.0), x.tableValue(0));
    EXPECT_EQ(x.tableValue(-1), x.tableValue(0));
    EXPECT_EQ(x.tableValue(INT_MAX), x.tableValue(394));
}

TEST(XoverCalculator, FirstCallAlwaysBuilds)
{
    // 20200 Hz and 10.1 Hz are the initial frequencies; the first call must still build.
    const CXoverCalculator lowPass = built(Filter::LowPass, 20200.0, 0); // n = 358
    // n = 358 for 20200 Hz, so for code 0 the corner at index 393 is -3 dB.
    EXPECT_NEAR(lowPass.tableValue(358 + 35), -3.0, 0.01);
    // Each of these codes must change at least one entry rather than leave the initial flat table.
    for (int code : {0, 7, 12, 27}) {
        const CXoverCalculator x = built(Filter::LowPass, 20200.0, code);
        bool shaped = false;
        for (int j = 0; j < kFrequencyCount; ++j)
            shaped = shaped || x.tableValue(j) != 0.0;
        EXPECT_TRUE(shaped) << "low-pass code " << code;
    }
    const CXoverCalculator highPass = built(Filter::HighPass, 10.1, 0); // n = 0
    EXPECT_NEAR(highPass.tableValue(35), -3.0, 0.01);
}

TEST(XoverCalculator, RebuildsOnlyWhenFrequencyOrCodeChanges)
{
    CXoverCalculator x;
    x.setLowPass(1000.0, 7);
    // The corner of the 1 kHz code 7 low-pass is -6.0 dB at index 237.
    const double corner = x.tableValue(237);
    // Overwrite the table behind the low-pass cache's back.
    x.setHighPass(100.0, 7);
    ASSERT_NE(x.tableValue(237), corner);
    const double overwritten = x.tableValue(237);

    x.setLowPass(1000.0, 7); // same values: nothing recomputed
    EXPECT_EQ(x.tableValue(237), overwritten);

    x.setLowPass(1000.0, 0); // only the code changed
    EXPECT_NEAR(x.tableValue(238), -3.09, kTolerance);
    x.setLowPass(2000.0, 0); // only the frequency changed: the shape moves one octave up
    EXPECT_NEAR(x.tableValue(274), -3.09, kTolerance);
    // After the octave move, index 238 lies before the new corner, so its level is milder than -3
    // dB.
    EXPECT_GT(x.tableValue(238), -3.0);

    x.setHighPass(100.0, 7); // the high-pass cache holds too
    x.setLowPass(1000.0, 7);
    x.setHighPass(100.0, 7);
    // setHighPass(100, 7) matches its cache and does nothing. setLowPass(1000, 7) differs from the
    // cached 2000 Hz, code 0 and rebuilds. The last setHighPass is skipped again, so the low-pass
    // corner is back.
    EXPECT_NEAR(x.tableValue(237), corner, 1e-12);
}

TEST(XoverCalculator, NaNFrequencyAlwaysRebuilds)
{
    CXoverCalculator x;
    x.setLowPass(kNaN, 7);
    x.setHighPass(100.0, 7);
    x.setLowPass(kNaN, 7); // a NaN never equals the stored NaN
    // The repeated NaN build must give the same finite table as a fresh one.
    const CXoverCalculator ref = built(Filter::LowPass, kNaN, 7);
    for (int j = 0; j < kFrequencyCount; ++j) {
        ASSERT_TRUE(std::isfinite(x.tableValue(j))) << j;
        EXPECT_EQ(x.tableValue(j), ref.tableValue(j)) << j;
    }
}

TEST(XoverCalculator, LowPassHumpAtTheLowestIndexStaysFinite)
{
    // At 10 Hz the filter frequency and its half share index 0; the fall is one index wide.
    for (double hz : {10.0, 5.0, 0.0, -100.0}) {
        const CXoverCalculator x = built(Filter::LowPass, hz, 27);
        for (int j = 0; j < kFrequencyCount; ++j)
            ASSERT_TRUE(std::isfinite(x.tableValue(j))) << hz << " Hz index " << j;
        // The hump is 0 up to index 35, within 1e-12 of 0 at 36, and at -18 dB by 37.
        EXPECT_EQ(x.tableValue(35), 0.0) << hz;
        EXPECT_NEAR(x.tableValue(36), 0.0, 1e-12) << hz; // 6 - 6 x 1 at one index past
        EXPECT_NEAR(x.tableValue(37), -18.0, 1e-12) << hz;
    }
}

TEST(XoverCalculator, UnknownCodesUseAFlatSkirtOfDepthZero)
{
    // Depth 0 and angle 0: 0 dB up to one octave past the anchor, then the line 3(i - n)/36 - 3.
    for (int code : {-1, 28, 100, INT_MIN, INT_MAX}) {
        const CXoverCalculator lowPass = built(Filter::LowPass, 1000.0, code); // n = 202
        EXPECT_EQ(lowPass.tableValue(237 + 35), 0.0) << code;
        EXPECT_NEAR(lowPass.tableValue(237 + 36), 0.0, 1e-12) << code;
        // At the last index the level is 3 x 157/36 - 3, about 10.08 dB.
        EXPECT_NEAR(lowPass.tableValue(394), 3.0 * (359 - 202) / 36 - 3, 1e-12) << code;
        const CXoverCalculator highPass = built(Filter::HighPass, 100.0, code); // n = 84
        EXPECT_EQ(highPass.tableValue(84 + 35), 0.0) << code;
        // At index 0 the level is 3 x -119/-36 - 3, about 6.92 dB.
        EXPECT_NEAR(highPass.tableValue(0), 3.0 * (-35 - 84) / -36.0 - 3, 1e-12) << code;
        for (int j = 0; j < kFrequencyCount; ++j) {
            ASSERT_TRUE(std::isfinite(lowPass.tableValue(j)));
            ASSERT_TRUE(std::isfinite(highPass.tableValue(j)));
        }
    }
}

TEST(XoverCalculator, ExtremeFrequenciesStayFinite)
{
    // Zero, negative, tiny, huge, infinite and NaN frequencies, plus both table ends, are tried
    // over codes -1..28 and both filter kinds: 9 x 30 x 2 builds, each of whose entries must be
    // finite.
    const double frequencies[] = {0.0, -1.0, 1e-300, 1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), kNaN, 20200.0, 10.0};
    for (double hz : frequencies) {
        for (int code = -1; code <= 28; ++code) {
            for (Filter f : {Filter::HighPass, Filter::LowPass}) {
                const CXoverCalculator x = built(f, hz, code);
                for (int j = 0; j < kFrequencyCount; ++j)
                    ASSERT_TRUE(std::isfinite(x.tableValue(j))) << hz << " Hz code " << code << " index " << j;
            }
        }
    }
}

} // namespace
