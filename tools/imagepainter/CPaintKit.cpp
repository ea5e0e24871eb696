/*
 * Stateless painting helpers built on QPainter and direct pixel writes. Brushed metal comes from a
 * private xorshift generator whose values are box-averaged into streaks and added to a row-by-row
 * gradient, so a seed fixes every pixel. Each helper that takes a painter saves and restores it,
 * leaving the caller's pen, brush and hints as they were.
 */
#include "CPaintKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A small deterministic generator, so every build paints the same pixels.
class Noise
{
public:
    // A zero state would stay zero under the xor-shifts below, so a zero seed is replaced by a
    // fixed non-zero one.
    explicit Noise(quint32 seed) : m_state(seed ? seed : 0x9e3779b9u) {}

    // Uniform in [-1, 1].
    double next()
    {
        // Three xor-shift steps on the 32-bit state; a non-zero state never becomes zero, so the
        // quotient below lies in (0, 1].
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state / 4294967295.0) * 2.0 - 1.0;
    }

private:
    quint32 m_state;
};

// Box-averaged noise of unit spread: streaks about `length` pixels long.
std::vector<double> streaks(Noise& noise, int count, int length)
{
    // The extra length values let each of the count outputs average a full window.
    std::vector<double> raw(count + length);
    for (double& v : raw)
        v = noise.next();
    std::vector<double> out(count);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += raw[i];
    // Each uniform value has variance 1/3, so a sum of length of them has variance length/3 and
    // this factor brings it back to 1: length 48 gives 0.25, length 5 about 0.775.
    const double scale = std::sqrt(3.0 / length);
    for (int i = 0; i < count; ++i) {
        // Sliding window: out[i] sums raw[i] .. raw[i + length - 1], updated by adding the value
        // entering and dropping the one leaving.
        out[i] = sum * scale;
        sum += raw[i + length] - raw[i];
    }
    return out;
}

int clampByte(double v)
{
    // Rounds to nearest before clamping, so 254.6 gives 255 and -0.4 gives 0.
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

} // namespace

QImage CPaintKit::transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void CPaintKit::brushMetal(QImage& image, const QRect& area, const QColor& top, const QColor& bottom,
                           double grain, quint32 seed)
{
    // Clipping to the image keeps the scanline writes inside it; an area wholly outside paints
    // nothing.
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return;
    Noise noise(seed);
    double rowDrift = 0.0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // t runs from 0 on the first row to 1 on the last; a one-row area takes the top colour
        // alone instead of dividing by zero.
        const double t = r.height() > 1 ? double(y - r.top()) / (r.height() - 1) : 0.0;
        const QColor base = mix(top, bottom, t);
        // Each row keeps 60 % of the previous row's offset, so neighbouring rows shift together
        // into soft bands.
        rowDrift = rowDrift * 0.6 + noise.next() * 0.4;
        // Every row draws from the same generator in a fixed order; changing the number or order
        // of next() calls changes every later pixel for a seed.
        const std::vector<double> longGrain = streaks(noise, r.width(), 48);
        const std::vector<double> fineGrain = streaks(noise, r.width(), 5);
        // Writes raw 32-bit pixels, so the image must have a 32-bit format like the one
        // transparentImage gives; with alpha 255 premultiplied and straight values are equal.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            // E.g. grain 6 with long streak 1, fine streak 0 and drift 0 gives d = 3.3, which
            // lifts each channel by 3 after rounding.
            const double d = grain * (0.55 * longGrain[x] + 0.3 * fineGrain[x] + 0.5 * rowDrift);
            line[r.left() + x] = qRgba(clampByte(base.red() + d), clampByte(base.green() + d),
                                       clampByte(base.blue() + d), 255);
        }
    }
}

void CPaintKit::engrave(QPainter& painter, const QPainterPath& path, int darkening)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 0, darkening));
    painter.setPen(Qt::NoPen);
    painter.drawPath(path);
    painter.setBrush(Qt::NoBrush);
    // The light outline sits one pixel lower and the dark one is drawn over the original path
    // afterwards, so only the part below the edge shows as a highlight.
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    painter.drawPath(path.translated(0.0, 1.0));
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.0));
    painter.drawPath(path);
    painter.restore();
}

void CPaintKit::glow(QPainter& painter, const QPointF& centre, double radius, const QColor& color)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0.0, color);
    // Alpha falls to two fifths by 45 % of the radius: a colour alpha of 200 gives 80 there, then
    // 0 at the rim.
    g.setColorAt(0.45, withAlpha(color, color.alpha() * 2 / 5));
    g.setColorAt(1.0, withAlpha(color, 0));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(g);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void CPaintKit::discShadow(QPainter& painter, const QPointF& centre, double radius, double spread, int alpha)
{
    const double outer = radius + spread;
    QRadialGradient g(centre, outer);
    g.setColorAt(0.0, QColor(0, 0, 0, alpha));
    // Full alpha reaches the disc's own edge and fades only across the spread; radius 20 with
    // spread 10 puts this stop at 0.667.
    g.setColorAt(radius / outer, QColor(0, 0, 0, alpha));
    g.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(g);
    painter.drawEllipse(centre, outer, outer);
    painter.restore();
}

QFont CPaintKit::font(int pixelSize, bool bold, double letterSpacing)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

void CPaintKit::embossedText(QPainter& painter, const QRectF& box, int flags, const QString& text,
                             const QColor& color, const QColor& relief)
{
    painter.save();
    painter.setPen(relief);
    painter.drawText(box.translated(0.0, 1.0), flags, text);
    painter.setPen(color);
    painter.drawText(box, flags, text);
    painter.restore();
}

QColor CPaintKit::mix(const QColor& a, const QColor& b, double t)
{
    // Each channel, alpha included, is blended and rounded: 0 and 255 at t = 0.5 give 127.5, hence
    // 128; t outside 0..1 extrapolates and is then clamped.
    auto lerp = [t](int u, int v) { return clampByte(u + (v - u) * t); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor CPaintKit::withAlpha(const QColor& color, int alpha)
{
    QColor c(color);
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}
