/*
 * Paints the meter off-screen: segments are stamped in gray onto a transparent canvas, recoloured
 * by a vertical gradient built from the threshold colours and blackened above the level, and the
 * finished image is then copied onto the widget.
 */
#include "display/QGradualLevelBar.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

QGradualLevelBar::QGradualLevelBar(QWidget* parent) : QLevelBar(parent)
{
}

void QGradualLevelBar::paintEvent(QPaintEvent*)
{
    // Nothing to show for a range without extent or segments without pitch.
    if (!hasUsableRange() || m_segmentHeight + m_spacing <= 0)
        return;

    const int w = width();
    const int h = height();
    const double span = m_maximum - m_minimum;

    QLinearGradient gradient(0, 0, 0, h);
    for (const ColorEntry& entry : m_colors) {
        // Maps a threshold to a stop with the maximum at the top: range 0..99 and threshold 80
        // give 1 - 80/99, about 0.19; thresholds outside the range add no stop.
        const double stop = 1.0 - (entry.threshold - m_minimum) / span;
        if (stop >= 0.0 && stop <= 1.0)
            gradient.setColorAt(stop, QColor(entry.color));
    }

    QImage canvas(w, h, QImage::Format_ARGB32);
    QImage segment(barWidth(), m_segmentHeight, QImage::Format_ARGB32);
    segment.fill(QColor(Qt::gray));
    // Lit pixels counted from the bottom, widened to 64 bits before the multiply; height 200,
    // range 0..99 and value 50 give 101, so the cover is 99 pixels tall.
    const int litHeight = int(qint64(m_value - m_minimum) * h / (m_maximum - m_minimum));
    QImage cover(w, h - litHeight, QImage::Format_ARGB32);
    cover.fill(Qt::black);

    QPainter painter(&canvas);
    const QPainter::CompositionMode previousMode = painter.compositionMode();
    // A new QImage holds uninitialised pixels; Source mode writes the transparent fill as it is
    // instead of blending it over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(canvas.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int count = segmentCount();
    // Segments start one pixel in from the left and the top, one pitch apart.
    for (int i = 0; i < count; ++i)
        painter.drawImage(1, i * (m_segmentHeight + m_spacing) + 1, segment);

    // SourceIn keeps the segments' shape: the gradient colours them, the cover blackens the
    // unlit top part, and the gaps stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(canvas.rect(), gradient);
    painter.drawImage(1, 0, cover);
    painter.setCompositionMode(previousMode);
    painter.end();

    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, canvas);
}
