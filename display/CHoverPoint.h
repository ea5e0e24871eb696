#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <memory>

class QImage;
class QPainter;

// A draggable point of the response graph: a centre, a size, an image per selection state
// and a label drawn centred on it. The curve widget hit-tests and moves it; what it stands
// for is its owner's business.
class CHoverPoint
{
public:
    CHoverPoint();
    ~CHoverPoint();
    CHoverPoint(const CHoverPoint&) = delete;
    CHoverPoint& operator=(const CHoverPoint&) = delete;

    void setPos(int x, int y);
    void setSize(int width, int height);
    // An invisible point paints nothing but can still be hit.
    void setVisible(bool visible);
    // Chooses the image; the curve widget sends wheel turns only to a selected point.
    void setSelected(bool selected);
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    // Replace the image of a state; a path that does not load leaves a null image.
    void setActiveImage(const QString& path);
    void setInactiveImage(const QString& path);

    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isVisible() const { return m_visible; }
    bool isSelected() const { return m_selected; }
    QString text() const { return m_text; }
    QColor textColor() const { return m_textColor; }
    const QImage* activeImage() const { return m_activeImage.get(); }
    const QImage* inactiveImage() const { return m_inactiveImage.get(); }

    // Hit area and label box: centred on the point, both offsets half the height.
    QRect rect() const;
    void paint(QPainter* painter) const;

private:
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    bool m_visible;
    bool m_selected;
    std::unique_ptr<QImage> m_activeImage;
    std::unique_ptr<QImage> m_inactiveImage;
    QString m_text;
    QColor m_textColor;
};
