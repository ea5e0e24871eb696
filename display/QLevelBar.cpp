/*
 * Holds the meter state that the painting subclasses read and, for the segment height, also write;
 * only setValue repaints.
 */
#include "display/QLevelBar.h"

#include <algorithm>

QLevelBar::QLevelBar(QWidget* parent)
    : QWidget(parent), m_minimum(0), m_maximum(99), m_value(0), m_segmentHeight(2), m_spacing(1)
{
}

void QLevelBar::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void QLevelBar::setValue(int value)
{
    // With an inverted range the minimum wins.
    m_value = std::max(std::min(value, m_maximum), m_minimum);
    update();
}

void QLevelBar::setSegmentSize(int /*width*/, int height)
{
    m_segmentHeight = height;
}

void QLevelBar::setSpacing(int spacing)
{
    m_spacing = std::max(spacing, 0);
}

void QLevelBar::addColor(int threshold, const QColor& color)
{
    const auto after = std::find_if(m_colors.begin(), m_colors.end(),
                                    [threshold](const ColorEntry& e) { return e.threshold > threshold; });
    m_colors.insert(after, ColorEntry{threshold, color.rgb()});
}

int QLevelBar::segmentCount() const
{
    const int pitch = m_spacing + m_segmentHeight;
    if (pitch <= 0)
        return 0;
    // One spacing is added because the last segment needs no gap after it, and 2 pixels go to the
    // border; height 32, segment 2 and spacing 1 give 31 / 3 = 10.
    return std::max(0, (m_spacing + height() - 2) / pitch);
}

void QLevelBar::paintEvent(QPaintEvent*)
{
}
