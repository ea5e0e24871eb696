/*
 * Renders a calculator's response into a cached image and paints that image. render walks every
 * frequency-table index, maps each index and its level to a pixel, joins the points into one path,
 * and strokes it with the line colour and alpha. When filled is set it also fills the path with
 * the fill colour and alpha. draw only copies the last rendering, so colour, width, alpha and fill
 * changes show after the next render. The stored frequency and dB ranges play no part in drawing.
 */
#include "display/CAudioCurve.h"

#include "display/CCoordinateCalculator.h"
#include "display/ValueCodes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// The filled shape closes 10 pixels beyond both ends of the curve, at the row of -50 dB,
// below the visible plot.
constexpr int kFillOverhang = 10;
constexpr double kFillFloorDb = -50.0;

} // namespace

CAudioCurve::CAudioCurve()
    : m_lineColor(Qt::black)
    , m_fillColor(Qt::white)
{
}

CAudioCurve::~CAudioCurve() = default;

double CAudioCurve::clampAlpha(double alpha)
{
    // std::clamp does not catch NaN, since every comparison with it is false, so NaN would pass
    // through unchanged without this check.
    if (std::isnan(alpha))
        return 0.0;
    return std::clamp(alpha, 0.0, 1.0);
}

void CAudioCurve::draw(QPainter* painter)
{
    // Nothing is painted before the first render has created the image, or after the calculator
    // has been cleared, even though an old image exists.
    if (painter == nullptr || !m_image || m_calculator == nullptr || !m_visible)
        return;
    painter->drawImage(0, 0, *m_image);
}

void CAudioCurve::setVisible(bool visible)
{
    m_visible = visible;
}

bool CAudioCurve::isVisible() const
{
    return m_visible;
}

void CAudioCurve::setLineAlpha(double alpha)
{
    m_lineAlpha = clampAlpha(alpha);
}

void CAudioCurve::setFillAlpha(double alpha)
{
    m_fillAlpha = clampAlpha(alpha);
}

void CAudioCurve::render()
{
    if (m_calculator == nullptr)
        return;
    if (!m_image)
        m_image = std::make_unique<QImage>(kImageWidth, kImageHeight, kImageFormat);
    // The image is created once at a fixed size and reused. Clearing it to transparent stops the
    // previous curve from showing under the new one.
    m_image->fill(0);

    const CCoordinateCalculator& calc = *m_calculator;
    QPainterPath path;
    const int x0 = calc.indexToX(0);
    const int y0 = calc.dbToY(calc.response(calc.indexToFreq(0)));
    const int floorY = calc.dbToY(kFillFloorDb);
    // A filled shape starts on the floor row 10 pixels left of the first point and rises to it, so
    // its left side lies outside the curve's span.
    if (m_filled) {
        path.moveTo(x0 - kFillOverhang, floorY);
        path.lineTo(x0 - kFillOverhang, y0);
    } else {
        path.moveTo(x0, y0);
    }
    int lastX = x0;
    int lastY = y0;
    for (int i = 0; i < kFrequencyCount; ++i) {
        lastX = calc.indexToX(i);
        lastY = calc.dbToY(calc.response(calc.indexToFreq(i)));
        path.lineTo(lastX, lastY);
    }
    // The right side drops back to the floor row, and drawPath closes the shape along that row to
    // its start.
    if (m_filled) {
        path.lineTo(lastX + kFillOverhang, lastY);
        path.lineTo(lastX + kFillOverhang, floorY);
    }

    QPainter painter(m_image.get());
    QColor line = m_lineColor;
    line.setAlphaF(float(m_lineAlpha));
    // Round caps and joins soften the many short segments; a width of 0 gives Qt's cosmetic
    // one-pixel pen.
    painter.setPen(QPen(QBrush(line), m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (m_filled) {
        QColor fill = m_fillColor;
        fill.setAlphaF(float(m_fillAlpha));
        painter.setBrush(fill); // uniform: the same pixels as a one-stop gradient, much faster
    }
    painter.drawPath(path);
    painter.setBrush(Qt::NoBrush);
    painter.end();
}

void CAudioCurve::setLineColor(const QColor& color)
{
    m_lineColor = color;
}

void CAudioCurve::setLineWidth(int width)
{
    m_lineWidth = std::max(width, 0);
}

void CAudioCurve::setFillColor(const QColor& color)
{
    m_fillColor = color;
}

void CAudioCurve::setFreqRange(double low, double high)
{
    if (!(low < high))
        return;
    m_freqLow = low;
    m_freqHigh = high;
}

void CAudioCurve::setDbRange(double low, double high)
{
    if (!(low < high))
        return;
    m_dbLow = low;
    m_dbHigh = high;
}

void CAudioCurve::setFilled(bool filled)
{
    m_filled = filled;
}

void CAudioCurve::setCalculator(CCoordinateCalculator* calculator)
{
    // The calculator is not owned; while it is null, render and draw do nothing.
    m_calculator = calculator;
}
