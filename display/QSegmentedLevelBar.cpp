/*
 * Draws one segment per unit of the range, bottom up, with each lit segment in its threshold
 * band's colour; resizeEvent fits the segment height to the widget so the segments fill it.
 */
#include "display/QSegmentedLevelBar.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

QSegmentedLevelBar::QSegmentedLevelBar(QWidget* parent) : QLevelBar(parent)
{
    // Range 0..10 gives ten segments, two pixels apart.
    m_minimum = 0;
    m_maximum = 10;
    m_spacing = 2;
}

void QSegmentedLevelBar::resizeEvent(QResizeEvent* event)
{
    const int total = segmentTotal();
    // Inverse of segmentCount: height 52, spacing 2 and ten segments give (2 + 52 - 2) / 10 - 2 =
    // 3 pixels.
    if (total > 0)
        m_segmentHeight = (m_spacing + event->size().height() - 2) / total - m_spacing;
}

void QSegmentedLevelBar::paintEvent(QPaintEvent*)
{
    QImage canvas(size(), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(canvas.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Walk up from the bottom segment; each segment past the current threshold moves on to
    // the next colour, at most one step per segment.
    const int total = segmentTotal();
    QRgb color = m_colors.isEmpty() ? qRgb(255, 255, 255) : m_colors.first().color;
    int entry = 0;
    for (int i = 0; i < total; ++i) {
        // With thresholds 6 and 8, segments 0..5 take the first colour and 6 onward the second,
        // since past the last entry the colour stays.
        if (entry < m_colors.size() && i + 1 > m_colors.at(entry).threshold) {
            ++entry;
            if (entry < m_colors.size())
                color = m_colors.at(entry).color;
        }
        const QRect rect(1, (total - i - 1) * (m_segmentHeight + m_spacing) + 1, barWidth(),
                         m_segmentHeight);
        // A segment is lit while its index is below the value.
        painter.fillRect(rect, i < m_value ? QColor(color) : QColor(Qt::black));
    }
    painter.end();

    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, canvas);
}
