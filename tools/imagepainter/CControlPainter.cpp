/*
 * Paints each control image with QPainter onto a fresh image from CPaintKit::transparentImage, at
 * the fixed size the header lists for it. The helpers in the anonymous namespace hold drawing that
 * several controls repeat: knobDirection turns a knob angle into a unit vector, vertical builds a
 * top-to-bottom gradient, and roundButtonBase draws the bezel and face behind connectButton and
 * roundSwitch. Every function paints back to front: shadows first, then bodies, then highlights
 * and symbols. Reordering draw calls changes what covers what.
 */
#include "CControlPainter.h"

#include "CPaintKit.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Direction on screen of a knob angle in degrees, 0 at twelve o'clock, clockwise.
QPointF knobDirection(double degrees)
{
    // Converts to radians. Sin gives x and minus cos gives y because screen y grows downwards, so
    // 0 degrees gives (0, -1), 90 gives (1, 0) and -135 gives about (-0.71, 0.71), down and to the
    // left.
    const double a = degrees * kPi / 180.0;
    return QPointF(std::sin(a), -std::cos(a));
}

QLinearGradient vertical(double top, double bottom, const QColor& a, const QColor& b)
{
    // The gradient runs along y only, so the caller must pass the shape's own top and bottom;
    // wider bounds would show only the middle of the colour range.
    QLinearGradient g(0.0, top, 0.0, bottom);
    g.setColorAt(0.0, a);
    g.setColorAt(1.0, b);
    return g;
}

void beginAntialiased(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// A dark round bezel with a face inside; used by the round buttons.
void roundButtonBase(QPainter& p, const QPointF& c, double bezel, double face, const QColor& faceTop,
                     const QColor& faceBottom, const QColor& bezelTop)
{
    // The bezel is drawn at radius bezel - 0.5 so its 1-pixel pen stays inside the image: for
    // connectButton, 14 ± 12.5 ± 0.5 spans columns 1 to 27 of 28.
    CPaintKit::discShadow(p, c + QPointF(0.0, 0.8), bezel - 0.5, 1.6, 150);
    p.setPen(QPen(QColor(10, 10, 12), 1.0));
    p.setBrush(vertical(c.y() - bezel, c.y() + bezel, bezelTop, QColor(26, 27, 30)));
    p.drawEllipse(c, bezel - 0.5, bezel - 0.5);
    p.setPen(QPen(QColor(0, 0, 0, 170), 0.8));
    p.setBrush(vertical(c.y() - face, c.y() + face, faceTop, faceBottom));
    p.drawEllipse(c, face, face);
    // Soft reflection on the upper half of the face.
    QLinearGradient shine(0.0, c.y() - face, 0.0, c.y());
    shine.setColorAt(0.0, QColor(255, 255, 255, 70));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // The reflection ellipse is 1.56 face wide and starts 0.08 face below the top of the face, so
    // it stays inside the face edge and fades out by the centre line.
    p.drawEllipse(QRectF(c.x() - face * 0.78, c.y() - face * 0.92, face * 1.56, face * 1.1));
}

void powerSymbol(QPainter& p, const QPointF& c, double r, const QColor& color, double width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arcs count in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 125 and sweeping 290 ends at 415, that is 55, which leaves a 70-degree gap centred on twelve
    // o'clock.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 125 * 16, 290 * 16);
    // The stem starts 1.2 above the arc and ends 0.8 above the centre, running through that gap.
    p.drawLine(QPointF(c.x(), c.y() - r - 1.2), QPointF(c.x(), c.y() - 0.8));
}

} // namespace

QImage CControlPainter::knobBody()
{
    QImage image = CPaintKit::transparentImage(48, 48);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(24.0, 24.0);

    // Scale: eleven marks over the 270 degrees the pointer travels, brighter at both ends.
    for (int i = 0; i <= 10; ++i) {
        // Angles run -135 + 27 i, so i = 0 gives -135 and i = 10 gives +135. The marks lie between
        // radius 17.3 and 19.4, outside the skirt of radius 15.5.
        const QPointF d = knobDirection(-135.0 + 27.0 * i);
        const bool end = i == 0 || i == 10;
        p.setPen(QPen(end ? QColor(214, 218, 222) : QColor(140, 146, 152, 220), end ? 1.5 : 1.1,
                      Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + d * 17.3, c + d * 19.4);
    }

    CPaintKit::discShadow(p, c + QPointF(0.0, 1.4), 14.5, 3.2, 170);

    // Skirt with a knurled edge.
    p.setPen(QPen(QColor(6, 6, 8), 1.0));
    // The gradient bounds 8.5 and 39.5 are the skirt's own top and bottom: 24 ± 15.5.
    p.setBrush(vertical(8.5, 39.5, QColor(74, 77, 82), QColor(16, 17, 19)));
    p.drawEllipse(c, 15.5, 15.5);
    // 48 lines at 7.5 degrees cover the full circle. Odd lines (alpha 60) are lighter than even
    // ones (alpha 110), which gives the knurl its alternation.
    for (int i = 0; i < 48; ++i) {
        const QPointF d = knobDirection(i * 7.5);
        p.setPen(QPen(QColor(0, 0, 0, i % 2 ? 60 : 110), 0.9));
        p.drawLine(c + d * 13.4, c + d * 15.2);
    }

    // Machined cap: a conical sheen that stays put while the pointer turns.
    QConicalGradient sheen(c, 90.0);
    // A start angle of 90 puts stop 0 at twelve o'clock. The light stops at 0.12 and 0.63 and the
    // dark stops at 0.40 and 0.90 lie roughly opposite each other, as light does on turned metal.
    // Because the pointer is a separate image, this sheen is baked into the body.
    const QColor light(150, 155, 162), mid(92, 96, 102), dark(52, 55, 60);
    sheen.setColorAt(0.00, mid);
    sheen.setColorAt(0.12, light);
    sheen.setColorAt(0.25, mid);
    sheen.setColorAt(0.40, dark);
    sheen.setColorAt(0.55, mid);
    sheen.setColorAt(0.63, light);
    sheen.setColorAt(0.75, mid);
    sheen.setColorAt(0.90, dark);
    sheen.setColorAt(1.00, mid);
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(c, 12.8, 12.8);
    // A second pass over the same disc darkens only its outer quarter, deepest at the edge, giving
    // the cap a rounded rim.
    QRadialGradient rim(c, 12.8);
    rim.setColorAt(0.0, QColor(0, 0, 0, 0));
    rim.setColorAt(0.75, QColor(0, 0, 0, 20));
    rim.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.setBrush(rim);
    p.drawEllipse(c, 12.8, 12.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.8));
    // The upper arc spans 35 to 145 degrees and the lower arc 215 to 325, so the cap edge is lit
    // above and shaded below.
    p.drawArc(QRectF(c.x() - 12.4, c.y() - 12.4, 24.8, 24.8), 35 * 16, 110 * 16);
    p.setPen(QPen(QColor(0, 0, 0, 140), 0.8));
    p.drawArc(QRectF(c.x() - 12.4, c.y() - 12.4, 24.8, 24.8), 215 * 16, 110 * 16);
    return image;
}

QImage CControlPainter::knobPointer()
{
    QImage image = CPaintKit::transparentImage(22, 22);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(11.0, 11.0);
    // As stored the pointer shows the minimum: towards half past seven.
    const QPointF d = knobDirection(-135.0);
    // The pointer runs from radius 4.2 to 9.6. With the centre at 11, the round cap of the widest
    // pen still stays inside the 22 pixels.
    const QPointF inner = c + d * 4.2;
    const QPointF outer = c + d * 9.6;
    // The same segment is stroked three times: a dark shadow, then a wider translucent orange
    // halo, then a narrow bright core. The core goes last so it stays crisp on top.
    p.setPen(QPen(QColor(0, 0, 0, 120), 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(inner, outer);
    p.setPen(QPen(QColor(255, 170, 50, 90), 4.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(inner, outer);
    p.setPen(QPen(QColor(255, 222, 160), 1.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(inner, outer);
    return image;
}

QImage CControlPainter::hoverPoint(bool active)
{
    QImage image = CPaintKit::transparentImage(20, 20);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(10.0, 10.0);
    // Only the active point gets a glow. It is painted first so the body covers its centre.
    if (active)
        CPaintKit::glow(p, c, 10.0, QColor(255, 170, 40, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    // The dark disc of radius 8.6 shows as a thin shadow ring around the body of radius 7.5 drawn
    // over it.
    p.drawEllipse(c, 8.6, 8.6);
    // Moving the gradient centre up and left makes the top-left of the point its brightest part.
    QRadialGradient body(c + QPointF(-2.5, -3.0), 10.0);
    if (active) {
        body.setColorAt(0.0, QColor(240, 138, 34));
        body.setColorAt(1.0, QColor(150, 60, 6));
    } else {
        body.setColorAt(0.0, QColor(98, 104, 112, 235));
        body.setColorAt(1.0, QColor(34, 38, 44, 235));
    }
    p.setBrush(body);
    p.setPen(QPen(active ? QColor(255, 224, 168) : QColor(205, 210, 216, 220), active ? 1.3 : 1.1));
    p.drawEllipse(c, 7.5, 7.5);
    return image;
}

QImage CControlPainter::connectButton(bool on)
{
    QImage image = CPaintKit::transparentImage(28, 28);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(14.0, 14.0);
    const QColor faceTop = on ? QColor(64, 84, 70) : QColor(78, 82, 88);
    const QColor faceBottom = on ? QColor(20, 30, 24) : QColor(28, 30, 34);
    // A face of radius 10.4 inside a bezel of 13 leaves a bezel ring about 2.6 wide. The two
    // states differ only in face tint, glow and symbol colour.
    roundButtonBase(p, c, 13.0, 10.4, faceTop, faceBottom, QColor(148, 152, 158));
    if (on) {
        CPaintKit::glow(p, c, 9.5, QColor(70, 255, 110, 110));
        // The glow goes first so the green symbol stays sharp over its halo. The 0.6 downward
        // nudge balances the stem and the arc around the centre.
        powerSymbol(p, c + QPointF(0.0, 0.6), 4.6, QColor(120, 255, 150), 1.8);
    } else {
        powerSymbol(p, c + QPointF(0.0, 0.6), 4.6, QColor(150, 156, 164), 1.8);
    }
    return image;
}

QImage CControlPainter::opsButton(bool on)
{
    QImage image = CPaintKit::transparentImage(52, 28);
    QPainter p(&image);
    beginAntialiased(p);
    // The body spans 1.5 to 50.5 across and 1.5 to 26.5 down. Its shadow copy, shifted 1 down,
    // ends at 27.5, still inside the 28 rows.
    const QRectF body(1.5, 1.5, 49.0, 25.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(body.translated(0.0, 1.0), 4.0, 4.0);
    p.setPen(QPen(QColor(12, 12, 14), 1.0));
    // The pressed state reverses the gradient, dark at the top, so the button reads as pushed in.
    if (on)
        p.setBrush(vertical(1.5, 26.5, QColor(30, 32, 36), QColor(62, 65, 70)));
    else
        p.setBrush(vertical(1.5, 26.5, QColor(92, 96, 102), QColor(42, 44, 48)));
    p.drawRoundedRect(body, 4.0, 4.0);
    // On draws a dark line under the top edge and a glowing amber bar near the bottom. Off draws
    // only a white highlight along the top edge.
    if (on) {
        p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
        p.drawLine(QPointF(5.0, 2.5), QPointF(47.0, 2.5));
        CPaintKit::glow(p, QPointF(26.0, 23.0), 11.0, QColor(255, 160, 40, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 196, 96));
        p.drawRoundedRect(QRectF(17.0, 22.0, 18.0, 2.0), 1.0, 1.0);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 55), 1.0));
        p.drawLine(QPointF(5.0, 2.5), QPointF(47.0, 2.5));
    }
    return image;
}

QImage CControlPainter::outputButton(const QColor* lit)
{
    QImage image = CPaintKit::transparentImage(28, 28);
    QPainter p(&image);
    beginAntialiased(p);
    const QRectF body(2.5, 2.5, 23.0, 23.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRoundedRect(body.translated(0.0, 1.2), 4.0, 4.0);
    QColor top(214, 217, 221), bottom(160, 164, 170);
    // A null pointer keeps the plain grey face. A colour tints both gradient ends towards it with
    // the same 0.24 weight, so the button keeps its shading while taking the hue.
    if (lit) {
        top = CPaintKit::mix(QColor(238, 240, 242), *lit, 0.24);
        bottom = CPaintKit::mix(QColor(184, 188, 192), *lit, 0.24);
    }
    p.setPen(QPen(QColor(22, 22, 24), 1.0));
    p.setBrush(vertical(2.5, 25.5, top, bottom));
    p.drawRoundedRect(body, 4.0, 4.0);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.0));
    p.drawLine(QPointF(6.0, 3.5), QPointF(22.0, 3.5));

    // A small lamp in the upper left corner, clear of the centred digit.
    const QPointF lamp(7.5, 7.5);
    // A lit lamp gets a glow in its colour, plus a darker rim and a lighter fill mixed from that
    // colour. An unlit lamp uses fixed greys.
    if (lit) {
        CPaintKit::glow(p, lamp, 6.5, CPaintKit::withAlpha(*lit, 170));
        p.setPen(QPen(CPaintKit::mix(*lit, Qt::black, 0.4), 0.8));
        p.setBrush(CPaintKit::mix(*lit, Qt::white, 0.3));
    } else {
        p.setPen(QPen(QColor(40, 40, 44), 0.8));
        p.setBrush(QColor(100, 102, 106));
    }
    p.drawEllipse(lamp, 2.3, 2.3);
    return image;
}

QImage CControlPainter::curveButton(const QColor* lit)
{
    QImage image = CPaintKit::transparentImage(28, 14);
    QPainter p(&image);
    beginAntialiased(p);
    const QRectF body(0.5, 0.5, 27.0, 13.0);
    p.setPen(QPen(QColor(10, 10, 12), 1.0));
    p.setBrush(vertical(0.5, 13.5, QColor(74, 78, 84), QColor(34, 36, 40)));
    p.drawRoundedRect(body, 3.0, 3.0);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.drawLine(QPointF(3.5, 1.5), QPointF(24.5, 1.5));
    // The curve mark is a horizontal bar on the vertical middle of the 14 rows.
    const QPointF a(6.5, 7.0), b(21.5, 7.0);
    // Each state strokes the bar twice: first a wide translucent halo (lit) or a dark groove
    // (hidden), then a narrower line on top.
    if (lit) {
        p.setPen(QPen(CPaintKit::withAlpha(*lit, 80), 6.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        p.setPen(QPen(CPaintKit::mix(*lit, Qt::white, 0.25), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
    } else {
        p.setPen(QPen(QColor(20, 20, 22), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        p.setPen(QPen(QColor(92, 96, 102), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
    }
    return image;
}

QImage CControlPainter::roundSwitch(int kind)
{
    QImage image = CPaintKit::transparentImage(22, 22);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(11.0, 11.0);
    // Any kind other than 1 or 2, including negative values, gets the off face.
    if (kind == 1) {
        roundButtonBase(p, c, 10.0, 8.2, QColor(255, 96, 76), QColor(160, 18, 12), QColor(120, 124, 130));
        CPaintKit::glow(p, c, 8.0, QColor(255, 200, 180, 70));
        // A loudspeaker with a cross: the output is silent.
        QPainterPath speaker;
        // The speaker is a box from x 5.6 to 7.6 that widens into a cone out to x 10.4. The cross
        // to its right spans x 12.4 to 15.8.
        speaker.moveTo(5.6, 9.4);
        speaker.lineTo(7.6, 9.4);
        speaker.lineTo(10.4, 6.8);
        speaker.lineTo(10.4, 15.2);
        speaker.lineTo(7.6, 12.6);
        speaker.lineTo(5.6, 12.6);
        speaker.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawPath(speaker);
        p.setPen(QPen(QColor(255, 255, 255, 235), 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.4, 9.0), QPointF(15.8, 12.9));
        p.drawLine(QPointF(12.4, 12.9), QPointF(15.8, 9.0));
    } else if (kind == 2) {
        roundButtonBase(p, c, 10.0, 8.2, QColor(255, 204, 92), QColor(190, 112, 8), QColor(120, 124, 130));
        // The phase symbol: a circle struck through.
        p.setPen(QPen(QColor(58, 30, 0), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 3.6, 3.6);
        // The strike runs from lower left to upper right through the centre: the midpoint of (6.8,
        // 15.2) and (15.2, 6.8) is (11, 11).
        p.drawLine(QPointF(6.8, 15.2), QPointF(15.2, 6.8));
    } else {
        roundButtonBase(p, c, 10.0, 8.2, QColor(80, 84, 90), QColor(30, 32, 36), QColor(120, 124, 130));
        p.setPen(QPen(QColor(0, 0, 0, 160), 0.8));
        p.setBrush(QColor(62, 64, 68));
        // The off state shows only a small dark dot, with no symbol.
        p.drawEllipse(c, 2.4, 2.4);
    }
    return image;
}

QImage CControlPainter::ledSwitch(bool on)
{
    QImage image = CPaintKit::transparentImage(16, 16);
    QPainter p(&image);
    beginAntialiased(p);
    const QPointF c(8.0, 8.0);
    p.setPen(QPen(QColor(8, 8, 10), 1.0));
    p.setBrush(vertical(0.5, 15.5, QColor(96, 100, 106), QColor(32, 34, 38)));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15.0, 15.0), 3.0, 3.0);
    // The gradient centre sits up and left of the LED, which gives the LED a highlight there.
    QRadialGradient led(c + QPointF(-1.0, -1.2), 4.4);
    if (on) {
        // The glow goes down before the LED so the LED body covers it.
        CPaintKit::glow(p, c, 7.5, QColor(255, 170, 40, 190));
        led.setColorAt(0.0, QColor(255, 242, 190));
        led.setColorAt(1.0, QColor(255, 146, 16));
    } else {
        led.setColorAt(0.0, QColor(104, 88, 60));
        led.setColorAt(1.0, QColor(46, 38, 26));
    }
    p.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
    p.setBrush(led);
    p.drawEllipse(c, 3.7, 3.7);
    return image;
}

QImage CControlPainter::progButton(int state)
{
    QImage image = CPaintKit::transparentImage(99, 23);
    QPainter p(&image);
    beginAntialiased(p);
    const QRectF body(0.5, 0.5, 98.0, 22.0);
    // Any state other than 1 or 2 paints the normal face.
    switch (state) {
    case 1:
        p.setPen(QPen(QColor(80, 84, 90), 1.0));
        // The pressed face reverses the normal one: darker at the top, with a dark line under the
        // top edge instead of a white one.
        p.setBrush(vertical(0.5, 22.5, QColor(164, 168, 174), QColor(206, 209, 213)));
        p.drawRoundedRect(body, 4.0, 4.0);
        p.setPen(QPen(QColor(0, 0, 0, 60), 1.0));
        p.drawLine(QPointF(4.0, 1.5), QPointF(95.0, 1.5));
        break;
    case 2:
        // Flat and faded: the label stays black, so the face alone says "not now".
        p.setPen(QPen(QColor(160, 164, 168, 200), 1.0, Qt::DotLine));
        p.setBrush(QColor(214, 218, 221, 150));
        p.drawRoundedRect(body, 4.0, 4.0);
        break;
    default:
        p.setPen(QPen(QColor(88, 92, 98), 1.0));
        p.setBrush(vertical(0.5, 22.5, QColor(246, 248, 250), QColor(184, 188, 194)));
        p.drawRoundedRect(body, 4.0, 4.0);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.0));
        p.drawLine(QPointF(4.0, 1.5), QPointF(95.0, 1.5));
        break;
    }
    return image;
}

QImage CControlPainter::sliderHandle()
{
    // The style sheet shows the first 24 columns; the cap is centred in them.
    QImage image = CPaintKit::transparentImage(26, 42);
    QPainter p(&image);
    beginAntialiased(p);
    // The body spans x 1.5 to 22.5, and its shadow, shifted 0.6 right, ends at 23.1, so both fit
    // the 24 shown columns. In y the body runs 0.5 to 41.0, with its centre at 20.75.
    const QRectF body(1.5, 0.5, 21.0, 40.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 100));
    p.drawRoundedRect(body.translated(0.6, 1.0), 3.0, 3.0);
    QLinearGradient face(0.0, body.top(), 0.0, body.bottom());
    face.setColorAt(0.00, QColor(118, 122, 128));
    face.setColorAt(0.44, QColor(44, 46, 50));
    // The face darkens towards the middle stop (0.5) and lightens towards both ends, like a
    // hollowed cap.
    face.setColorAt(0.50, QColor(26, 27, 30));
    face.setColorAt(0.56, QColor(44, 46, 50));
    face.setColorAt(1.00, QColor(98, 102, 108));
    p.setPen(QPen(QColor(8, 8, 10), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(body, 3.0, 3.0);
    // There are three grip grooves above the centre and three below. Each is a dark line with a
    // faint light line one pixel under it, so it looks engraved.
    for (double y : {6.5, 10.5, 14.5, 26.5, 30.5, 34.5}) {
        p.setPen(QPen(QColor(0, 0, 0, 120), 1.0));
        p.drawLine(QPointF(4.5, y), QPointF(19.5, y));
        p.setPen(QPen(QColor(255, 255, 255, 34), 1.0));
        p.drawLine(QPointF(4.5, y + 1.0), QPointF(19.5, y + 1.0));
    }
    p.setPen(QPen(QColor(240, 240, 236), 1.6));
    // The white index line sits at y 20.75, the centre of the body.
    p.drawLine(QPointF(2.5, 20.75), QPointF(21.5, 20.75));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.drawLine(QPointF(4.0, 1.5), QPointF(20.0, 1.5));
    return image;
}

QImage CControlPainter::sliderGroove()
{
    QImage image = CPaintKit::transparentImage(24, 161);
    QPainter p(&image);
    beginAntialiased(p);
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks run from y 10.5 to 150.5, 14 apart. Ticks i = 0, 5 and 10 are the brighter
        // major marks (alpha 220).
        const double y = 10.5 + i * 14.0;
        p.setPen(QPen(QColor(150, 156, 162, i % 5 ? 130 : 220), 1.0));
        p.drawLine(QPointF(2.0, y), QPointF(7.0, y));
        p.drawLine(QPointF(17.0, y), QPointF(22.0, y));
    }
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    p.setBrush(QColor(6, 6, 8));
    // The groove spans x 9.5 to 14.5, centred on 12 in the 24 columns, and y 3.5 to 157.5. The
    // ticks sit on either side of it.
    p.drawRoundedRect(QRectF(9.5, 3.5, 5.0, 154.0), 2.5, 2.5);
    return image;
}

QImage CControlPainter::tab()
{
    // Only the first 104 columns and the upper 20 or 25 rows are ever shown.
    QImage image = CPaintKit::transparentImage(106, 42);
    QPainter p(&image);
    beginAntialiased(p);
    QPainterPath shape;
    // The outline starts and ends on the bottom edge without being closed. The fill still covers
    // the shape, but the pen draws no bottom border, so the tab joins whatever lies beneath it.
    shape.moveTo(0.5, 42.0);
    shape.lineTo(0.5, 6.5);
    shape.quadTo(0.5, 0.5, 6.5, 0.5);
    shape.lineTo(97.5, 0.5);
    shape.quadTo(103.5, 0.5, 103.5, 6.5);
    shape.lineTo(103.5, 42.0);
    // The gradient is flat from stop 0.58 (about row 24) down, so the colour below that row is
    // uniform.
    QLinearGradient face(0.0, 0.0, 0.0, 42.0);
    face.setColorAt(0.0, QColor(238, 241, 243));
    face.setColorAt(0.58, QColor(187, 193, 197));
    face.setColorAt(1.0, QColor(187, 193, 197));
    p.setPen(QPen(QColor(128, 131, 133), 1.0));
    p.setBrush(face);
    p.drawPath(shape);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.0));
    p.drawLine(QPointF(6.0, 1.5), QPointF(98.0, 1.5));
    return image;
}

QImage CControlPainter::dialogTexture()
{
    // A faint diagonal weave on light steel grey; black text stays easy to read on it.
    QImage image(4, 4, QImage::Format_ARGB32);
    // (x + y) % 4 is constant along each anti-diagonal. Phase 0 lightens by 3, phase 2 darkens by
    // 2 and the others keep the base; for example (1, 1) gives phase 2 and rgb(204, 208, 212).
    // Every pixel is written and opaque. Since the pattern's period equals the 4-pixel size, the
    // stripes continue across tile edges.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int phase = (x + y) % 4;
            const int d = phase == 0 ? 3 : phase == 2 ? -2 : 0;
            image.setPixel(x, y, qRgba(206 + d, 210 + d, 214 + d, 255));
        }
    }
    return image;
}
