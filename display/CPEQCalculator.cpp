/*
 * Computes one EQ band's dB response into a table indexed like the frequency table. setParams
 * fills every entry from shapeAt, using a bell width that bellWidth derives from Q, and response
 * and tableValue only read the table. Bypass and type are flags that setParams consults when it
 * runs.
 */
#include "display/CPEQCalculator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

double CPEQCalculator::gainCodeToDb(int code) const
{
    return eqGainCodeToDb(code);
}

double CPEQCalculator::response(double hz) const
{
    if (m_bypass)
        return 0.0;
    return m_table[freqToIndex(hz)];
}

void CPEQCalculator::setBypass(bool on)
{
    m_bypass = on;
}

void CPEQCalculator::setType(int eqType)
{
    m_type = eqType;
}

void CPEQCalculator::setParams(double hz, double db, double q)
{
    m_frequency = hz;
    m_gainDb = db;
    // Outside the Q table's range the bell degenerates (at Q 129.3 it divides 0 by 0).
    m_q = std::isnan(q) ? kQTable[0] : std::clamp(q, kQTable[0], kQTable[kQIndexMax]);
    // While bypassed the parameters are still stored, but the table keeps the entries of the last
    // unbypassed setParams.
    if (m_bypass)
        return;

    const int centre = freqToIndex(m_frequency);
    const double m = bellWidth();
    for (int i = 0; i < kFrequencyCount; ++i) {
        // Shelves evaluate points past the centre at the centre itself: a high shelf holds the
        // full gain above it, a low shelf below it.
        int k = i;
        if (m_type == EQ_TYPE_HIGH_SHELF)
            k = std::min(i, centre);
        else if (m_type == EQ_TYPE_LOW_SHELF)
            k = std::max(i, centre);
        m_table[i] = shapeAt(k, centre, m);
    }
}

double CPEQCalculator::bandValue(int k) const
{
    // Evaluated directly, without the shelf clamping that setParams applies.
    return shapeAt(clampCode(k, kFrequencyIndexMax), freqToIndex(m_frequency), bellWidth());
}

double CPEQCalculator::tableValue(int index) const
{
    return m_table[clampCode(index, kFrequencyIndexMax)];
}

// The larger m, the narrower the bell: about 0.6012 at Q 0.4, 0.9959 at Q 128.
double CPEQCalculator::bellWidth() const
{
    return 0.6 + 0.3 * m_q / 97;
}

double CPEQCalculator::shapeAt(int k, int centre, double m) const
{
    const int d = k - centre;
    // One index is one degree; beyond 180 either way the point is taken as the opposite side, the
    // bell's lowest value.
    const double theta = (d >= -180 && d <= 180) ? d * 2.0 * kPi / 360.0 : kPi;
    // At d = 0 the denominator is (1 + m)(1 - m)^2, so the value is exactly m_gainDb; at d = 180
    // with m = 0.6 it is 0.0625 of it.
    return m_gainDb * (1 - m) * (1 - m * m) / ((1 + m) * (1 - 2 * m * std::cos(theta) + m * m));
}
