/*
 * Keeps two ordered, non-owned lists and paints them as layers. Curves are painted first to last,
 * so the last curve is on top. Points are painted last to first, so the first point is on top. A
 * press hit-tests the points and starts a drag, moves reposition the dragged point, and a release
 * ends the drag. Each step emits a signal for the owner. Wheel turns over a selected point become
 * up or down signals.
 */
#include "display/CCurveWidget.h"

#include "display/IAUDIOCURVE.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// setActiveCurve applies these alphas: faint for the curve losing the top place, strong for the
// new one.
constexpr double kDimmedFillAlpha = 0.1;
constexpr double kDimmedLineAlpha = 0.15;
constexpr double kActiveFillAlpha = 0.5;
constexpr double kActiveLineAlpha = 1.0;

} // namespace

CCurveWidget::CCurveWidget(QWidget* parent) : QWidget(parent), m_dragged(nullptr)
{
}

void CCurveWidget::addCurve(IAUDIOCURVE* curve)
{
    // Duplicates are not checked; a curve added twice is drawn twice.
    if (curve)
        m_curves.append(curve);
}

void CCurveWidget::removeCurve(IAUDIOCURVE* curve)
{
    m_curves.removeAll(curve);
}

void CCurveWidget::lowerCurve(IAUDIOCURVE* curve)
{
    if (!curve)
        return;
    m_curves.removeAll(curve);
    m_curves.prepend(curve);
}

void CCurveWidget::setActiveCurve(IAUDIOCURVE* curve)
{
    if (!curve || (!m_curves.isEmpty() && m_curves.last() == curve))
        return;
    // Whatever curve is last gets dimmed. It must re-render, because alpha only reaches the image
    // in render.
    if (!m_curves.isEmpty()) {
        IAUDIOCURVE* previous = m_curves.last();
        previous->setFillAlpha(kDimmedFillAlpha);
        previous->setLineAlpha(kDimmedLineAlpha);
        previous->render();
    }
    // Removing first keeps the curve listed once, at the top.
    m_curves.removeAll(curve);
    m_curves.append(curve);
    curve->setFillAlpha(kActiveFillAlpha);
    curve->setLineAlpha(kActiveLineAlpha);
    curve->render();
    update();
}

void CCurveWidget::addHoverPoint(CHoverPoint* point)
{
    if (point)
        m_points.append(point);
}

void CCurveWidget::setActivePoint(CHoverPoint* point)
{
    if (!point || (!m_points.isEmpty() && m_points.first() == point))
        return;
    if (!m_points.isEmpty())
        m_points.first()->setSelected(false);
    m_points.removeAll(point);
    m_points.prepend(point);
    point->setSelected(true);
    update();
}

CHoverPoint* CCurveWidget::pointAt(const QPoint& pos) const
{
    // The list is searched front to back, the reverse of paint order, so the point drawn on top
    // wins an overlap.
    for (CHoverPoint* point : m_points) {
        if (point->rect().contains(pos))
            return point;
    }
    return nullptr;
}

void CCurveWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_points.isEmpty())
        m_points.last()->setSelected(false);
    CHoverPoint* hit = pointAt(event->position().toPoint());
    // The repaint is requested even on a miss, so a cleared selection shows.
    update();
    if (!hit)
        return;
    m_dragged = hit;
    hit->setSelected(true);
    emit hoverActived(hit);
}

void CCurveWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragged)
        return;
    // No clamping: a drag outside the widget follows the mouse there.
    const QPoint pos = event->position().toPoint();
    // The point's centre jumps to the cursor; the grab offset inside the point is not kept.
    m_dragged->setPos(pos.x(), pos.y());
    update();
    emit hoverMoved(m_dragged);
}

void CCurveWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged = nullptr;
}

void CCurveWidget::wheelEvent(QWheelEvent* event)
{
    CHoverPoint* point = pointAt(event->position().toPoint());
    // Ignoring the event lets it pass to the parent widget, for example to scroll.
    if (!point || !point->isSelected()) {
        event->ignore();
        return;
    }
    event->accept();
    // A zero or purely horizontal delta counts as down.
    if (event->angleDelta().y() > 0)
        emit hoverWheelUp(point);
    else
        emit hoverWheelDown(point);
}

void CCurveWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (IAUDIOCURVE* curve : m_curves)
        curve->draw(&painter);
    for (auto it = m_points.crbegin(); it != m_points.crend(); ++it)
        (*it)->paint(&painter);
}

// Nothing is re-rendered on resize; curve images keep their fixed size.
void CCurveWidget::resizeEvent(QResizeEvent*)
{
}
