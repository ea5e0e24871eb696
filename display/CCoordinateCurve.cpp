/*
 * Draws the grid straight onto the caller's painter on every paint, with no image and no render
 * step. Vertical lines stand at the fixed frequencies and run between the -40 dB and 20 dB rows.
 * Horizontal lines stand at the fixed levels and run between the columns of 0 Hz and 20200 Hz. All
 * 38 lines go out in one drawLines call.
 */
#include "display/CCoordinateCurve.h"

#include "display/CCoordinateCalculator.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QVector>

const double CCoordinateCurve::kGridFrequencies[kGridFrequencyCount] = {
    10,   20,   30,   40,   50,   60,   70,   80,   90,    100,   200,
    300,  400,  500,  600,  700,  800,  900,  1000, 2000,  3000,  4000,
    5000, 6000, 7000, 8000, 9000, 10000, 20000, 30000, 0,
};

const double CCoordinateCurve::kGridLevels[kGridLevelCount] = {-40, -30, -20, -10, 0, 10, 20};

namespace {

// The grid spans fixed limits, not the calculator's ranges.
constexpr double kGridBottomDb = -40.0;
constexpr double kGridTopDb = 20.0;
constexpr double kGridLeftHz = 0.0;
// Both grid ends pass through freqToX, so they snap to table entries like any frequency; 0 Hz
// takes the first entry not below it.
constexpr double kGridRightHz = 20200.0;

} // namespace

void CCoordinateCurve::draw(QPainter* painter)
{
    const CCoordinateCalculator* calc = calculator();
    if (painter == nullptr || calc == nullptr || !isVisible())
        return;

    QColor color = lineColor();
    color.setAlphaF(float(lineAlpha()));
    // Setting a colour gives a solid one-pixel pen, so lineWidth has no effect on the grid. The
    // pen stays set on the caller's painter afterwards.
    painter->setPen(color);

    QVector<QLine> lines;
    lines.reserve(kGridFrequencyCount + kGridLevelCount);
    const int bottom = calc->dbToY(kGridBottomDb);
    const int top = calc->dbToY(kGridTopDb);
    for (double hz : kGridFrequencies) {
        const int x = calc->freqToX(hz);
        lines.append(QLine(x, bottom, x, top));
    }
    const int left = calc->freqToX(kGridLeftHz);
    const int right = calc->freqToX(kGridRightHz);
    for (double db : kGridLevels) {
        const int y = calc->dbToY(db);
        lines.append(QLine(left, y, right, y));
    }
    painter->drawLines(lines);
}

void CCoordinateCurve::setLineAlpha(double alpha)
{
    CAudioCurve::setLineAlpha(alpha);
}

void CCoordinateCurve::setFillAlpha(double alpha)
{
    CAudioCurve::setFillAlpha(alpha);
}
