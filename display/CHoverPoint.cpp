/*
 * A hover point's state is a centre, a size, a label and an owned image for each selection state.
 * rect gives both the hit area and the label box. paint draws the current state's image at the
 * rect's top-left, then the label centred in the rect.
 */
#include "display/CHoverPoint.h"

#include <QImage>
#include <QPainter>

CHoverPoint::CHoverPoint()
    : m_x(0), m_y(0), m_width(20), m_height(20), m_visible(true), m_selected(false),
      m_textColor(Qt::black)
{
}

CHoverPoint::~CHoverPoint() = default;

void CHoverPoint::setPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CHoverPoint::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CHoverPoint::setVisible(bool visible)
{
    m_visible = visible;
}

void CHoverPoint::setSelected(bool selected)
{
    m_selected = selected;
}

void CHoverPoint::setText(const QString& text)
{
    m_text = text;
}

void CHoverPoint::setTextColor(const QColor& color)
{
    m_textColor = color;
}

void CHoverPoint::setActiveImage(const QString& path)
{
    m_activeImage = std::make_unique<QImage>(path);
}

void CHoverPoint::setInactiveImage(const QString& path)
{
    m_inactiveImage = std::make_unique<QImage>(path);
}

QRect CHoverPoint::rect() const
{
    // Both offsets use the height, so a wide point is not centred horizontally. For example, width
    // 40 and height 20 at (100, 50) gives left 90 and right 129.
    return QRect(m_x - m_height / 2, m_y - m_height / 2, m_width, m_height);
}

void CHoverPoint::paint(QPainter* painter) const
{
    if (!m_visible)
        return;
    const QImage* image = m_selected ? m_activeImage.get() : m_inactiveImage.get();
    // A missing or unloadable image is skipped, but the label is still drawn. A loaded image is
    // drawn at its own size, not scaled to the rect.
    if (image && !image->isNull())
        painter->drawImage(m_x - m_height / 2, m_y - m_height / 2, *image);
    painter->setPen(m_textColor);
    painter->drawText(rect(), Qt::AlignCenter, m_text);
}
