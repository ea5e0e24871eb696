/*
 * Paints the message-box icons onto 100 x 100 images. Three of them share glossyDisc, a shaded
 * disc with a shadow and a top gloss centred at kCentre, and then draw a glyph on top; alert
 * builds its own triangle instead. Each function opens its painter through startIcon and calls end
 * before returning, so painting is finished when the image is handed back.
 */
#include "CIconPainter.h"

#include "CPaintKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// The centre sits 2 above the middle so that the disc (y 8 to 88) and its shadow, shifted 3 down,
// both fit the 100 rows.
const QPointF kCentre(50.0, 48.0);
constexpr double kRadius = 40.0;

// A glossy disc in three shades of one colour, with its shadow.
void glossyDisc(QPainter& p, const QColor& light, const QColor& base, const QColor& dark)
{
    CPaintKit::discShadow(p, kCentre + QPointF(0.0, 3.0), kRadius - 2.0, 7.0, 110);
    // The focal point up and left of the centre places the light shade there, fading through base
    // at 0.55 to dark at the rim.
    QRadialGradient body(kCentre, kRadius, kCentre + QPointF(-12.0, -16.0));
    body.setColorAt(0.0, light);
    body.setColorAt(0.55, base);
    body.setColorAt(1.0, dark);
    p.setPen(QPen(CPaintKit::mix(dark, Qt::black, 0.3), 1.5));
    p.setBrush(body);
    p.drawEllipse(kCentre, kRadius, kRadius);
    QLinearGradient gloss(0.0, kCentre.y() - kRadius, 0.0, kCentre.y() + 2.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // The gloss ellipse spans x 21 to 79 and y 11 to 51, inside the disc, and has faded out just
    // below the centre.
    p.drawEllipse(QRectF(kCentre.x() - 29.0, kCentre.y() - kRadius + 3.0, 58.0, 40.0));
}

// A white stroked glyph with a faint dark edge so it reads on the glossy highlight.
void strokeGlyph(QPainter& p, const QPainterPath& path, double width)
{
    p.setBrush(Qt::NoBrush);
    // A wider translucent black copy one pixel lower shows under the white stroke as an edge.
    p.setPen(QPen(QColor(0, 0, 0, 60), width + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path.translated(0.0, 1.0));
    p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void startIcon(QPainter& p, QImage& image)
{
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
}

} // namespace

QImage CIconPainter::info()
{
    QImage image = CPaintKit::transparentImage(100, 100);
    QPainter p;
    startIcon(p, image);
    glossyDisc(p, QColor(130, 190, 255), QColor(32, 112, 222), QColor(10, 48, 128));
    // This pen outlines both the dot and the stem, giving the white shapes a faint dark edge.
    p.setPen(QPen(QColor(0, 0, 0, 60), 2.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50.0, 28.5), 6.0, 6.0);
    QPainterPath stem;
    stem.addRoundedRect(QRectF(44.0, 40.0, 12.0, 31.0), 3.5, 3.5);
    p.drawPath(stem);
    p.end();
    return image;
}

QImage CIconPainter::ok()
{
    QImage image = CPaintKit::transparentImage(100, 100);
    QPainter p;
    startIcon(p, image);
    glossyDisc(p, QColor(150, 238, 130), QColor(40, 168, 60), QColor(12, 88, 30));
    QPainterPath check;
    check.moveTo(30.0, 49.0);
    check.lineTo(44.0, 63.0);
    check.lineTo(70.0, 33.0);
    strokeGlyph(p, check, 10.0);
    p.end();
    return image;
}

QImage CIconPainter::error()
{
    QImage image = CPaintKit::transparentImage(100, 100);
    QPainter p;
    startIcon(p, image);
    glossyDisc(p, QColor(255, 136, 116), QColor(214, 40, 34), QColor(118, 10, 10));
    QPainterPath cross;
    cross.moveTo(35.0, 33.0);
    cross.lineTo(65.0, 63.0);
    cross.moveTo(65.0, 33.0);
    cross.lineTo(35.0, 63.0);
    strokeGlyph(p, cross, 10.0);
    p.end();
    return image;
}

QImage CIconPainter::alert()
{
    QImage image = CPaintKit::transparentImage(100, 100);
    QPainter p;
    startIcon(p, image);
    QPainterPath triangle;
    triangle.moveTo(50.0, 12.0);
    triangle.lineTo(89.0, 82.0);
    triangle.lineTo(11.0, 82.0);
    triangle.closeSubpath();

    // Shadow, then the body; a thick pen of the body colour rounds the corners.
    p.setPen(QPen(QColor(0, 0, 0, 70), 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawPath(triangle.translated(0.0, 3.0));
    QLinearGradient body(0.0, 8.0, 0.0, 90.0);
    body.setColorAt(0.0, QColor(255, 222, 96));
    body.setColorAt(1.0, QColor(236, 146, 16));
    // The dark outline pen is 12 wide and the body pen 9, so 1.5 of the outline shows along each
    // side of the triangle.
    p.setPen(QPen(QColor(150, 84, 0), 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(triangle);
    p.setPen(QPen(QBrush(body), 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(body);
    p.drawPath(triangle);
    QLinearGradient gloss(0.0, 12.0, 0.0, 56.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    QPainterPath upper;
    // The gloss triangle lies inside the upper part of the body and fades out by y 56.
    upper.moveTo(50.0, 14.0);
    upper.lineTo(72.0, 54.0);
    upper.lineTo(28.0, 54.0);
    upper.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawPath(upper);

    const QColor mark(52, 34, 6);
    QPainterPath stem;
    // The stem tapers from 10 wide at y 34 to 5.6 wide at y 62. The dot below it sits at y 71.5.
    stem.moveTo(45.0, 34.0);
    stem.lineTo(55.0, 34.0);
    stem.lineTo(52.8, 62.0);
    stem.lineTo(47.2, 62.0);
    stem.closeSubpath();
    p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(mark);
    p.drawPath(stem);
    p.drawEllipse(QPointF(50.0, 71.5), 5.0, 5.0);
    p.end();
    return image;
}
