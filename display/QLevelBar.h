#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// What all vertical level meters share: range, value, segment geometry and the threshold
// colours. Draws nothing itself.
class QLevelBar : public QWidget
{
public:
    // One threshold colour: lit segments above the threshold take the next entry's colour.
    struct ColorEntry
    {
        int threshold;
        QRgb color; // opaque
    };

    explicit QLevelBar(QWidget* parent = nullptr);

    // Stores both ends unchecked; the value keeps what it was until the next setValue.
    void setRange(int minimum, int maximum);
    // Limits the value into the range and repaints, also when it did not change.
    void setValue(int value);
    // Sets the segment height; segments always follow the widget's width.
    void setSegmentSize(int width, int height);
    void setSpacing(int spacing);
    // Keeps the list ascending by threshold; an equal threshold goes after those present.
    void addColor(int threshold, const QColor& color);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    int barWidth() const { return width() - 2; }
    int segmentHeight() const { return m_segmentHeight; }
    int spacing() const { return m_spacing; }
    const QList<ColorEntry>& colors() const { return m_colors; }
    // How many segments fit into the current height; 0 when the geometry cannot hold any.
    int segmentCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A range the meters can divide by: maximum above minimum.
    bool hasUsableRange() const { return m_maximum > m_minimum; }

    int m_minimum;
    int m_maximum;
    int m_value;
    int m_segmentHeight;
    int m_spacing;
    QList<ColorEntry> m_colors;
};
