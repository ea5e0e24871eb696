#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing helpers shared by the painters: textures, bevels, glows and lettering.
class CPaintKit
{
public:
    // An image of the given size, fully transparent, ready for antialiased painting.
    static QImage transparentImage(int width, int height);

    // Fills `area` of `image` with horizontally brushed metal: a vertical gradient from
    // `top` to `bottom` and streaks of about `grain` levels. The same seed gives the same grain.
    static void brushMetal(QImage& image, const QRect& area, const QColor& top, const QColor& bottom,
                           double grain, quint32 seed);

    // A recessed frame along `path`: darkened inside, a dark edge, a faint highlight below it.
    static void engrave(QPainter& painter, const QPainterPath& path, int darkening = 40);

    // A soft round light of `color` fading out to `radius`.
    static void glow(QPainter& painter, const QPointF& centre, double radius, const QColor& color);

    // A soft round shadow under a disc of `radius`, reaching `spread` pixels beyond it.
    static void discShadow(QPainter& painter, const QPointF& centre, double radius, double spread, int alpha);

    // The lettering font: DejaVu Sans at a pixel size.
    static QFont font(int pixelSize, bool bold, double letterSpacing = 0.0);

    // Text over a copy of itself in `relief`, one pixel lower: a dark relief lifts it off a
    // dark panel, a light one cuts it into a bright one.
    static void embossedText(QPainter& painter, const QRectF& box, int flags, const QString& text,
                             const QColor& color, const QColor& relief);

    // Linear blend of two colours: t = 0 gives a, t = 1 gives b.
    static QColor mix(const QColor& a, const QColor& b, double t);

    // The same colour with another alpha.
    static QColor withAlpha(const QColor& color, int alpha);
};
