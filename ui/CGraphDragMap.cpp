/*
 * Pure functions with no state; the three frequency mappers share columnToIndex and differ only in
 * their clamp limits.
 */
#include "ui/CGraphDragMap.h"

#include "display/ValueCodes.h"

#include <cmath>

namespace {

// Vertical drag scale: the whole plot height spans 92 dB of band gain.
constexpr double kDragDbSpan = 92.0;
constexpr double kBandGainLimitDb = 12.0;

} // namespace

double CGraphDragMap::columnToIndex(int x, int plotWidth)
{
    if (plotWidth <= 1)
        return 0.0;
    // A plot 395 pixels wide maps each column to the same index; columns past either edge fall
    // outside the range and are clamped by the callers.
    return double(x) * kFrequencyIndexMax / double(plotWidth - 1);
}

int CGraphDragMap::bandIndexAt(int x, int plotWidth)
{
    const double index = std::trunc(columnToIndex(x, plotWidth));
    // After truncation, index > max - 1 means the maximum or beyond, so both give the maximum.
    if (index > kFrequencyIndexMax - 1)
        return kFrequencyIndexMax;
    if (index <= kEqFreqIndexMin)
        return kEqFreqIndexMin;
    return int(index);
}

int CGraphDragMap::bandGainCodeAt(int y, int zeroDbRow, int plotHeight)
{
    if (plotHeight <= 1)
        return kEqGainCodeZeroDb;
    // Rows above zeroDbRow give positive dB: with plotHeight 93 each row is 1 dB, so five rows up
    // is 5 dB, the zero code plus 50.
    double db = double(y - zeroDbRow) * kDragDbSpan / -double(plotHeight - 1);
    if (db >= kBandGainLimitDb)
        db = kBandGainLimitDb;
    else if (db < -kBandGainLimitDb)
        db = -kBandGainLimitDb;
    // Truncation is toward zero: -3.75 dB gives -37, not -38.
    return int(std::trunc(10.0 * db)) + kEqGainCodeZeroDb;
}

int CGraphDragMap::highPassIndexAt(int x, int plotWidth)
{
    const double index = std::trunc(columnToIndex(x, plotWidth));
    if (index > kHpfFreqIndexMax - 1)
        return kHpfFreqIndexMax;
    if (index <= 0.0)
        return 0;
    return int(index);
}

int CGraphDragMap::lowPassIndexAt(int x, int plotWidth)
{
    const double index = std::trunc(columnToIndex(x, plotWidth));
    if (index > kFrequencyIndexMax - 1)
        return kFrequencyIndexMax;
    if (index <= kLpfFreqIndexMin)
        return kLpfFreqIndexMin;
    return int(index);
}
