#pragma once

#include <QAbstractSlider>
#include <QPoint>

// A knob for an integer parameter: a fixed shadow with a pointer turned through up to 270
// degrees in proportion to the value. Dragging the mouse up raises the value, one unit per
// pixel; value, range, steps and signals are the abstract slider's.
class QRotarySlider : public QAbstractSlider
{
    Q_OBJECT

public:
    explicit QRotarySlider(QWidget* parent = nullptr);

    // The value that the vertical movement since the last seen position gives; remembers pos.
    int dragValue(const QPoint& pos);
    // Pointer angle in degrees, clockwise from the minimum position (0 when the range is empty).
    double angle() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QPoint m_lastPos;
};
