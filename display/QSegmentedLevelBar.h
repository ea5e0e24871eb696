#pragma once

#include "display/QLevelBar.h"

// A level meter of one segment per unit of its range, each in the colour of its threshold
// band; the segments above the level are black.
class QSegmentedLevelBar : public QLevelBar
{
public:
    explicit QSegmentedLevelBar(QWidget* parent = nullptr);

    int segmentTotal() const { return m_maximum - m_minimum; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The segment height follows the widget's height (for the range in force at the resize).
    void resizeEvent(QResizeEvent* event) override;
};
