/*
 * Builds one crossover filter's dB response into a table indexed like the frequency table. Each
 * setter records its frequency and slope code and, when either changed, the matching compute
 * routine zeroes the table and refills it; the other filter's stored frequency only bounds a
 * hump's edge. Skirt codes take a depth and corner angle from kXoverSlopeShape, hump codes a peak
 * height, and code 11 leaves the table at 0 dB.
 */
#include "display/CXoverCalculator.h"

#include <cmath>

namespace {

// Skirt depth F (dB) and low-pass corner angle G (degrees) per SlopeCode; the high-pass
// uses 180 - G. Code 11 is flat and 17..27 are humps, so their rows are unused.
struct SlopeShape
{
    double depth;
    double angle;
};

constexpr int kSkirtCodeCount = 17;
constexpr SlopeShape kXoverSlopeShape[kSkirtCodeCount] = {
    {6, 108.6038}, {9, 73.0921},  {12, 73.0921}, {15, 59.4463}, {18, 59.4463}, {21, 50.5973},
    {24, 50.5973}, {18, 85.702},  {42, 35.4234}, {48, 35.4234}, {36, 59.4463}, {0, 0},
    {12, 108.6038}, {12, 95.113}, {12, 80.7976}, {12, 64.8074}, {12, 45.0736},
};

constexpr int kFlatCode = 11;
constexpr int kFirstHumpCode = 17;
constexpr int kLastHumpCode = 27;
// The shapes are evaluated 35 indices to the left, which puts their anchor at half the
// filter frequency about one octave higher, just below the filter frequency.
constexpr int kShapeShift = 35;
constexpr double kTwoPi = 6.283185308;
constexpr double kHalfTurn = 3.141592654;

bool isHump(int code)
{
    return code >= kFirstHumpCode && code <= kLastHumpCode;
}

SlopeShape skirtShape(int code)
{
    if (code < 0 || code >= kSkirtCodeCount)
        return {0, 0};
    return kXoverSlopeShape[code];
}

double humpHeight(int code)
{
    // 0 dB at code 17, rising 0.6 dB per code to 6 dB at code 27.
    return (code - kFirstHumpCode) * 0.6;
}

// sin(a) / a - 1, the bend of the skirt; 0 at a = 0.
double bend(double a)
{
    return a == 0.0 ? 0.0 : std::sin(a) / a - 1;
}

} // namespace

double CXoverCalculator::response(double hz) const
{
    return m_table[freqToIndex(hz)];
}

double CXoverCalculator::tableValue(int index) const
{
    return m_table[clampCode(index, kFrequencyIndexMax)];
}

void CXoverCalculator::setHighPass(double hz, int slopeCode)
{
    if (m_hpBuilt && hz == m_hpFreq && slopeCode == m_hpType)
        return;
    m_hpFreq = hz;
    m_hpType = slopeCode;
    m_hpBuilt = true;
    computeHighPass();
}

void CXoverCalculator::setLowPass(double hz, int slopeCode)
{
    if (m_lpBuilt && hz == m_lpFreq && slopeCode == m_lpType)
        return;
    m_lpFreq = hz;
    m_lpType = slopeCode;
    m_lpBuilt = true;
    computeLowPass();
}

void CXoverCalculator::computeLowPass()
{
    m_table.fill(0.0);
    const int code = m_lpType;
    if (code == kFlatCode)
        return;

    // n is the index of half the filter frequency, where the shapes are anchored; c lies midway
    // between n and the index of half the high-pass frequency.
    const int n = freqToIndex(0.5 * m_lpFreq);
    const int nc = freqToIndex(m_lpFreq);
    const int t = freqToIndex(0.5 * m_hpFreq);
    const int c = (n + t) / 2;

    if (isHump(code)) {
        const double b = humpHeight(code);
        // At 10 Hz the filter frequency and its half share index 0; keep the fall one index wide.
        const double fall = nc > n ? double(nc - n) : 1.0;
        for (int j = 0; j < kFrequencyCount; ++j) {
            const int i = j - kShapeShift;
            double value = 0.0;
            // Past n the hump falls along a parabola from the peak b to 2b - 12 one fall-width
            // later, so code 27 (b = 6) reaches 0 dB there and code 17 reaches -12; from c up to n
            // it rises quadratically from 0 to b.
            if (i > n)
                value = b + (b - 12) * double(i - n) * (i - n) / (fall * fall);
            else if (i > c)
                value = b * double(i - c) * (i - c) / (double(n - c) * (n - c));
            m_table[j] += value;
        }
        return;
    }

    const SlopeShape shape = skirtShape(code);
    const double f = shape.depth;
    const double g = shape.angle;
    for (int j = 0; j < kFrequencyCount; ++j) {
        const int i = j - kShapeShift;
        // For every code w runs linearly from g at i = n to 180 at i = n + 36; with g = 73.0921
        // (codes 1 and 2) it passes 0 about 24.6 indices below n, where the bend starts.
        const double w = g + (i - n) * ((180 - g) / 36);
        double value = 0.0;
        // Past 180 the stop band is a straight line that starts at -f, where the bend ends, and
        // falls f - 3 dB per further 36 indices; below w = 0 the pass band stays at 0 dB.
        if (w >= 180)
            value = (3 - f) * (i - n) / 36 - 3;
        else if (w > 0)
            value = f * bend(w * kTwoPi / 360);
        m_table[j] += value;
    }
}

void CXoverCalculator::computeHighPass()
{
    m_table.fill(0.0);
    const int code = m_hpType;
    if (code == kFlatCode)
        return;

    const int n = freqToIndex(0.5 * m_hpFreq);
    // l, the index of a quarter of the frequency, is kept at least 35 indices below n, which keeps
    // the divisor of the hump's lower parabola nonzero.
    int l = freqToIndex(0.25 * m_hpFreq);
    if (n - l <= 34)
        l = n - 35;
    const int nl = freqToIndex(m_lpFreq);
    // y lies midway between n and the low-pass frequency's index.
    const int y = (nl + n) / 2;

    if (isHump(code)) {
        const double b = humpHeight(code);
        for (int j = 0; j < kFrequencyCount; ++j) {
            const int i = j - kShapeShift;
            double value = 0.0;
            // Below n the hump falls from b to 2b - 12 at i = l; from n up to y it eases from b
            // back to 0.
            if (i < n)
                value = b + (b - 12) * double(i - n) * (i - n) / (double(l - n) * (l - n));
            else if (i < y)
                value = b * double(i - y) * (i - y) / (double(n - y) * (n - y));
            m_table[j] += value;
        }
        return;
    }

    const SlopeShape shape = skirtShape(code);
    const double f = shape.depth;
    const double g = 180 - shape.angle;
    for (int j = 0; j < kFrequencyCount; ++j) {
        const int i = j - kShapeShift;
        // v grows by g/36 per index from 0 at i = n - 36; the bend is taken at v - 180 degrees, so
        // it runs from -f at v = 0 up to 0 at v = 180. For code 0 (g = 71.3962) the flat pass band
        // starts about 54.8 indices above n.
        const double v = (36 + i - n) * g / 36;
        double value = 0.0;
        // Below v = 0 a straight stop band continues from -f at i = n - 36 and falls f - 3 dB per
        // further 36 indices.
        if (v <= 0)
            value = (3 - f) * (i - n) / (-36.0) - 3;
        else if (v < 180)
            value = f * bend(v * kTwoPi / 360 - kHalfTurn);
        m_table[j] += value;
    }
}
