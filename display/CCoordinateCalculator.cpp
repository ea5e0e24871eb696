/*
 * Implements the graph's coordinate mapping. Hertz and table indices convert through a table built
 * on first use. Columns are linear in table index between the indices of freqMin and freqMax, and
 * rows are linear in dB between dbMin and dbMax. Every pixel result passes through toPixel. The
 * base response is flat at 0 dB.
 */
#include "display/CCoordinateCalculator.h"

#include "display/ValueCodes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The frequency table in hertz, built once: entries up to index 118 are stored in tenths.
const std::array<double, kFrequencyCount>& frequencyTableHz()
{
    static const std::array<double, kFrequencyCount> table = [] {
        std::array<double, kFrequencyCount> hz{};
        for (int i = 0; i < kFrequencyCount; ++i)
            hz[i] = frequencyHz(i);
        return hz;
    }();
    return table;
}

} // namespace

int CCoordinateCalculator::toPixel(double value)
{
    if (std::isnan(value))
        return 0;
    // The clamp must come before the cast, because converting a double outside int's range is
    // undefined behaviour.
    const double limit = kPixelLimit;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

int CCoordinateCalculator::freqToX(double hz) const
{
    // Example: if freqMin and freqMax snapped to indices 0 and 394 with width 394, each index
    // would be one pixel, and the entry at index 100 would land at column 100.
    const int first = freqToIndex(m_freqMin);
    const int span = freqToIndex(m_freqMax) - first;
    if (span <= 0)
        return m_xOffset; // a range inside one table step has no width
    return toPixel(m_xOffset + (freqToIndex(hz) - first) * (double(m_width) / span));
}

int CCoordinateCalculator::dbToY(double db) const
{
    // With the defaults (height 160, -40..20 dB, no offset), one dB is 160/60 ≈ 2.67 rows. So 0 dB
    // gives 160 - 106.67 = 53.33, truncated to row 53; -40 dB gives 160 and 20 dB gives 0. A
    // positive y offset moves rows up.
    return toPixel(m_height - ((db - m_dbMin) * (m_height / (m_dbMax - m_dbMin)) + m_yOffset));
}

int CCoordinateCalculator::indexToX(int index) const
{
    return freqToX(indexToFreq(index));
}

double CCoordinateCalculator::indexToFreq(int index) const
{
    return frequencyTableHz()[clampCode(index, kFrequencyIndexMax)];
}

double CCoordinateCalculator::gainCodeToDb(int code) const
{
    return eqGainCodeToDb(code);
}

int CCoordinateCalculator::freqToIndex(double hz) const
{
    // NaN is caught first: every comparison with it is false, so lower_bound would otherwise
    // return the first entry.
    if (std::isnan(hz))
        return kFrequencyIndexMax;
    const auto& table = frequencyTableHz();
    // The table rises strictly, so the first entry not below hz is a binary search away.
    const auto it = std::lower_bound(table.begin(), table.end(), hz);
    return it == table.end() ? kFrequencyIndexMax : int(it - table.begin());
}

double CCoordinateCalculator::response(double) const
{
    return 0.0;
}

void CCoordinateCalculator::setFreqRange(double low, double high)
{
    if (!(low < high))
        return;
    m_freqMin = low;
    m_freqMax = high;
}

void CCoordinateCalculator::setDbRange(double low, double high)
{
    // dbToY divides by this span, so a span that overflows to infinity is refused as well.
    if (!(low < high) || !std::isfinite(high - low))
        return;
    m_dbMin = low;
    m_dbMax = high;
}

void CCoordinateCalculator::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CCoordinateCalculator::setOffset(int x, int y)
{
    m_xOffset = x;
    m_yOffset = y;
}
