/*
 * Turns vertical mouse drags into slider values and draws the value as a rotated pointer. A press
 * marks the slider down and records the start point, each move sets the slider position from the
 * pixels moved since the last seen point, and the release sets the value and lifts the slider.
 */
#include "display/QRotarySlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

const char* const kShadowImage = ":/sliders/images/slider_handlershadow.png";
const char* const kPointerImage = ":/sliders/images/ratio.png";
constexpr double kFullTurnDegrees = 270.0;

} // namespace

QRotarySlider::QRotarySlider(QWidget* parent) : QAbstractSlider(parent), m_lastPos(0, 0)
{
    setFocusPolicy(Qt::ClickFocus);
}

int QRotarySlider::dragValue(const QPoint& pos)
{
    if (pos == m_lastPos)
        return value();
    const int dy = pos.y() - m_lastPos.y();
    m_lastPos = pos;
    // Screen y grows downward, so moving up raises the value: going from y 100 to 90 adds 10; the
    // abstract slider keeps the result in range when it is set.
    return value() - dy;
}

double QRotarySlider::angle() const
{
    if (maximum() <= minimum())
        return 0.0;
    // Range 0..100 at value 50 gives 135 degrees.
    return double(value() - minimum()) / double(maximum() - minimum()) * kFullTurnDegrees;
}

void QRotarySlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    setSliderDown(true);
    m_lastPos = event->position().toPoint();
}

void QRotarySlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    setSliderPosition(dragValue(event->position().toPoint()));
}

void QRotarySlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setValue(dragValue(event->position().toPoint()));
    setSliderDown(false);
}

void QRotarySlider::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    // Repaints after every change the abstract slider reports.
    update();
}

void QRotarySlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPoint centre(width() / 2, height() / 2);

    // A missing image loads as a null pixmap, which draws nothing.
    const QPixmap shadow(QString::fromLatin1(kShadowImage));
    painter.translate(centre);
    painter.drawPixmap(-shadow.width() / 2, -shadow.height() / 2, shadow);
    // Without the reset, the second translate would add to the first.
    painter.resetTransform();

    const QPixmap pointer(QString::fromLatin1(kPointerImage));
    painter.translate(centre);
    painter.rotate(angle());
    painter.drawPixmap(-pointer.width() / 2, -pointer.height() / 2, pointer);
}
