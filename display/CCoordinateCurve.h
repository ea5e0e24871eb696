#pragma once

#include "display/CAudioCurve.h"

// The grid of the response graph: vertical lines at fixed frequencies and horizontal lines
// at fixed levels, painted straight onto the widget with the calculator's mapping. It keeps
// no image; render plays no part.
class CCoordinateCurve : public CAudioCurve
{
public:
    static constexpr int kGridFrequencyCount = 31;
    static constexpr int kGridLevelCount = 7;
    static const double kGridFrequencies[kGridFrequencyCount];
    static const double kGridLevels[kGridLevelCount];

    void draw(QPainter* painter) override;
    void setLineAlpha(double alpha) override;
    void setFillAlpha(double alpha) override;
};
