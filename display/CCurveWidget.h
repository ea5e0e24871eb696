#pragma once

#include "display/CHoverPoint.h"

#include <QList>
#include <QWidget>

class IAUDIOCURVE;

// The plot area of the response graph: paints a list of curves and, over them, a list of
// draggable hover points, and turns presses, drags and wheel turns over a point into
// signals. It owns neither curves nor points. The active curve is the last of the curve list
// (painted on top); the active point is the first of the point list (also painted on top).
class CCurveWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CCurveWidget(QWidget* parent = nullptr);

    void addCurve(IAUDIOCURVE* curve);
    // Removes every occurrence.
    void removeCurve(IAUDIOCURVE* curve);
    // Moves the curve to the front of the list, beneath all others.
    void lowerCurve(IAUDIOCURVE* curve);
    // Dims the active curve, then brightens this one and puts it on top.
    void setActiveCurve(IAUDIOCURVE* curve);

    void addHoverPoint(CHoverPoint* point);
    // Deselects the active point, then puts this one at the front and selects it.
    void setActivePoint(CHoverPoint* point);

    const QList<IAUDIOCURVE*>& curves() const { return m_curves; }
    const QList<CHoverPoint*>& points() const { return m_points; }
    CHoverPoint* draggedPoint() const { return m_dragged; }

signals:
    void hoverActived(CHoverPoint* pHoverPoint);
    void hoverMoved(CHoverPoint* pHoverPoint);
    void hoverWheelUp(CHoverPoint* pHoverPoint);
    void hoverWheelDown(CHoverPoint* pHoverPoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The first point, front to back, whose hit area contains pos; null when none does.
    CHoverPoint* pointAt(const QPoint& pos) const;

    QList<IAUDIOCURVE*> m_curves;
    QList<CHoverPoint*> m_points;
    CHoverPoint* m_dragged;
};
