/*
 * Paints the fixed 800 x 600 backdrop of the application window into a QImage: dark brushed metal,
 * a light aluminium header strip, engraved section frames, titles, captions, scales, screws and
 * slots, all placed at the window positions of the controls drawn over them. paint() lays down the
 * two metal fills first, then one QPainter runs the section helpers from header to channel editor,
 * so later drawing covers earlier. The helpers share only the palette and geometry constants and
 * leave fonts, embossed text, engraving and metal texture to CPaintKit. Every coordinate is
 * hard-coded and has to move together with the layout of the controls.
 */
#include "CBackgroundPainter.h"

#include "CPaintKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <utility>

namespace {

// Shared palette: light grey captions, amber titles and 0 dB fader marks, blue-grey graph scales,
// and one translucent black shadow for all embossed text except the engraved header lettering.
const QColor kCaption(176, 182, 189);
const QColor kTitle(226, 160, 66);
const QColor kShadow(0, 0, 0, 170);
const QColor kScale(128, 148, 150);

// Used both for the height of the header's aluminium fill in paint() and for the dark edge lines
// under it, so the two stay aligned.
constexpr int kHeaderHeight = 46;

// The plot of the response graph in window pixels, and its grid lines in plot pixels.
constexpr int kPlotLeft = 118;
constexpr int kPlotTop = 86;
// Columns follow the graph's logarithmic frequency axis at about 136 pixels per decade (10 at 0,
// 100 at 135, 1k at 271, 10k at 408); 1k is drawn centred at x 118 + 271 + 0.5 = 389.5.
constexpr std::pair<int, const char*> kFrequencyMarks[] = {
    {0, "10"}, {41, "20"}, {95, "50"}, {135, "100"}, {177, "200"}, {230, "500"},
    {271, "1k"}, {312, "2k"}, {367, "5k"}, {408, "10k"}, {450, "20k"}};
// Rows step about 23.6 pixels per 10 dB, putting 0 dB at row 47 and -40 dB at row 142, the last
// row of the 143-pixel plot.
constexpr std::pair<int, const char*> kLevelMarks[] = {
    {0, "+20"}, {23, "+10"}, {47, "0"}, {71, "-10"}, {94, "-20"}, {118, "-30"}, {142, "-40"}};

// Gain codes 0..92 marked beside the faders, with their level in dB.
constexpr std::pair<int, const char*> kFaderMarks[] = {
    {92, "+6"}, {80, "0"}, {60, "-10"}, {40, "-20"}, {20, "-30"}, {0, "-40"}};

// The half-pixel shift puts one-pixel antialiased strokes on pixel centres so they stay sharp;
// width and height are kept as given.
QPainterPath roundedBox(double x, double y, double w, double h, double r = 6.0)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x + 0.5, y + 0.5, w, h), r, r);
    return path;
}

void caption(QPainter& p, const QRectF& box, int flags, const QString& text, int size = 9)
{
    p.setFont(CPaintKit::font(size, true, 0.6));
    CPaintKit::embossedText(p, box, flags, text, kCaption, kShadow);
}

// The box is a fixed 200 x 13 and left-aligned, so every title starts exactly at x and is
// vertically centred on y + 6.5.
void title(QPainter& p, double x, double y, const QString& text)
{
    p.setFont(CPaintKit::font(10, true, 1.2));
    CPaintKit::embossedText(p, QRectF(x, y, 200.0, 13.0), Qt::AlignLeft | Qt::AlignVCenter, text, kTitle, kShadow);
}

// Dark text cut into the aluminium strip, lit from above.
void engravedText(QPainter& p, const QRectF& box, int flags, const QString& text, const QFont& font,
                  const QColor& color)
{
    p.setFont(font);
    // Unlike caption and title, the emboss colour is translucent white rather than kShadow, which
    // suits the light strip instead of the dark panel.
    CPaintKit::embossedText(p, box, flags, text, color, QColor(255, 255, 255, 130));
}

// turn is the angle in degrees of the cross slot; the header gives each screw a different angle so
// the pair does not look stamped.
void screw(QPainter& p, const QPointF& c, double turn)
{
    // The shadow is offset 0.8 down so the head seems to stand on the panel under light from
    // above.
    CPaintKit::discShadow(p, c + QPointF(0.0, 0.8), 4.8, 1.5, 120);
    // The focal point up and to the left of the centre puts the highlight on the upper left of the
    // head.
    QRadialGradient head(c, 5.0, c + QPointF(-1.5, -2.0));
    head.setColorAt(0.0, QColor(236, 238, 240));
    head.setColorAt(1.0, QColor(120, 124, 130));
    p.setPen(QPen(QColor(70, 72, 76), 0.8));
    p.setBrush(head);
    p.drawEllipse(c, 4.8, 4.8);
    // save and restore keep the translation and rotation from leaking into later drawing with the
    // same painter.
    p.save();
    p.translate(c);
    p.rotate(turn);
    p.setPen(QPen(QColor(60, 62, 66), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-2.8, 0.0), QPointF(2.8, 0.0));
    p.drawLine(QPointF(0.0, -2.8), QPointF(0.0, 2.8));
    p.restore();
}

// A black slot with a faint lower lip, like a cut in the panel.
void slot(QPainter& p, const QRectF& r, double radius)
{
    // The lip is drawn first, one pixel lower; the black body drawn over it leaves only its lower
    // edge showing, so this order matters.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.translated(0.0, 1.0), radius, radius);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    p.setBrush(QColor(8, 9, 10));
    p.drawRoundedRect(r, radius, radius);
}

// The fader slot and its dB scale for a QSlider of 24 x 130 at (x, y). The handle is
// 42 high, so its centre travels from y + 21 (code 92) to y + 109 (code 0).
void faderScale(QPainter& p, int x, int y, double labelRight)
{
    // Centre of the 24-pixel-wide slider; the slot is 5 wide around it.
    const double cx = x + 12.0;
    slot(p, QRectF(cx - 2.5, y + 11.5, 5.0, 107.0), 2.5);
    p.setFont(CPaintKit::font(8, false));
    for (const auto& [code, text] : kFaderMarks) {
        // Maps the gain code linearly onto the 88-pixel handle travel: code 92 gives y + 21, code
        // 0 gives y + 109, and code 80 (0 dB) gives y + 21 + 12 * 88 / 92 ≈ y + 32.5.
        const double cy = y + 21.0 + (92 - code) * 88.0 / 92.0;
        const bool zero = code == 80;
        p.setPen(QPen(zero ? QColor(226, 160, 66) : QColor(150, 156, 162), 1.0));
        p.drawLine(QPointF(x - 5.0, cy), QPointF(x - 1.0, cy));
        // Labels are right-aligned against labelRight, so each caller chooses how far left of the
        // slider the numbers end.
        CPaintKit::embossedText(p, QRectF(labelRight - 30.0, cy - 6.0, 30.0, 12.0), Qt::AlignRight | Qt::AlignVCenter,
                                QString::fromLatin1(text), zero ? kTitle : kCaption, kShadow);
    }
}

void header(QPainter& p)
{
    // A bright line on the top row and a dark line plus a softer shadow on either side of the
    // strip's lower edge make the aluminium look raised above the dark panel.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.drawLine(QPointF(0.0, 0.5), QPointF(800.0, 0.5));
    p.setPen(QPen(QColor(12, 12, 14), 1.0));
    p.drawLine(QPointF(0.0, kHeaderHeight - 0.5), QPointF(800.0, kHeaderHeight - 0.5));
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    p.drawLine(QPointF(0.0, kHeaderHeight + 0.5), QPointF(800.0, kHeaderHeight + 0.5));

    screw(p, QPointF(12.0, 23.0), 20.0);
    screw(p, QPointF(788.0, 23.0), 65.0);

    // Connect button at 30, 10 (28 x 28), its caption to the right of it.
    engravedText(p, QRectF(62.0, 17.0, 56.0, 13.0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CONNECT"),
                 CPaintKit::font(9, true, 0.8), QColor(46, 49, 54));

    // The flat menu buttons File, Device and Help (120..300, 12..35) sit on the bare strip;
    // thin cuts part them.
    for (double x : {180.5, 240.5}) {
        // Each cut is a dark line with a light line one pixel to its right, the same cut-and-lip
        // effect as slot().
        p.setPen(QPen(QColor(0, 0, 0, 70), 1.0));
        p.drawLine(QPointF(x, 16.0), QPointF(x, 31.0));
        p.setPen(QPen(QColor(255, 255, 255, 120), 1.0));
        p.drawLine(QPointF(x + 1.0, 16.0), QPointF(x + 1.0, 31.0));
    }

    // Display window behind the status line (310, 20, 251 x 16).
    const QRectF window(304.5, 14.5, 263.0, 27.0);
    // As in slot(), a light lip drawn one pixel lower is then covered by the glass, leaving only
    // its bottom edge visible.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(window.translated(0.0, 1.0), 4.0, 4.0);
    QLinearGradient glass(0.0, window.top(), 0.0, window.bottom());
    glass.setColorAt(0.0, QColor(6, 8, 9));
    glass.setColorAt(1.0, QColor(24, 27, 29));
    p.setPen(QPen(QColor(28, 28, 30), 1.0));
    p.setBrush(glass);
    p.drawRoundedRect(window, 4.0, 4.0);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    // A dark line just inside the top edge gives the glass an inner shadow, as if it were set
    // below the strip.
    p.drawLine(QPointF(window.left() + 3.0, window.top() + 1.0), QPointF(window.right() - 3.0, window.top() + 1.0));

    // The maker's mark on the right of the strip.
    engravedText(p, QRectF(572.0, 5.0, 202.0, 24.0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("SONVALE"),
                 CPaintKit::font(21, true, 4.0), QColor(44, 47, 52));
    // The subtitle box ends two pixels short of the maker's mark box so the smaller lettering
    // lines up visually under the wider-spaced mark.
    engravedText(p, QRectF(572.0, 29.0, 200.0, 11.0), Qt::AlignRight | Qt::AlignVCenter,
                 QStringLiteral("DIGITAL LOUDSPEAKER PROCESSOR"), CPaintKit::font(7, true, 0.9), QColor(70, 74, 80));
}

void graphSection(QPainter& p)
{
    // The frame encloses the curve buttons, the screen and both scales.
    CPaintKit::engrave(p, roundedBox(50.0, 52.0, 556.0, 206.0));
    title(p, 112.0, 59.0, QStringLiteral("FREQUENCY RESPONSE"));

    // Curve buttons btnCh1..4 at 68, 94 / 113 / 132 / 151 (28 x 14).
    caption(p, QRectF(54.0, 79.0, 48.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SHOW"));
    // Labels 1 to 4 sit left of the buttons, at the same 19-pixel step as their y positions.
    for (int i = 0; i < 4; ++i) {
        const double y = 94.0 + 19.0 * i;
        caption(p, QRectF(54.0, y, 11.0, 14.0), Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    }

    // The screen: black glass under the plot (118, 86, 451 x 143) and its scales.
    const QRectF screen(108.5, 76.5, 491.0, 172.0);
    // The screen is drawn in three layers: a faint light lip one pixel lower, the dark vertical
    // gradient glass, and a translucent sheen over the top.
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(screen.translated(0.0, 1.0), 4.0, 4.0);
    QLinearGradient glass(0.0, screen.top(), 0.0, screen.bottom());
    glass.setColorAt(0.0, QColor(22, 28, 30));
    glass.setColorAt(1.0, QColor(8, 10, 12));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(glass);
    p.drawRoundedRect(screen, 4.0, 4.0);
    QLinearGradient sheen(0.0, screen.top(), 0.0, screen.top() + 60.0);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 14));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    // The sheen shape covers only the top 72 pixels of the screen, and its gradient fades to
    // nothing after 60, so only the upper glass catches the light.
    p.drawRoundedRect(screen.adjusted(1.0, 1.0, -1.0, -100.0), 3.0, 3.0);

    p.setFont(CPaintKit::font(8, false));
    p.setPen(kScale);
    for (const auto& [column, text] : kFrequencyMarks) {
        const double x = kPlotLeft + column + 0.5;
        // Frequency labels go just below the plot, whose bottom is at 86 + 143 = 229.
        p.drawText(QRectF(x - 15.0, 231.0, 30.0, 11.0), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(text));
    }
    for (const auto& [row, text] : kLevelMarks) {
        const double y = kPlotTop + row + 0.5;
        // Level labels go to the right of the plot, whose right edge is at 118 + 451 = 569.
        p.drawText(QRectF(573.0, y - 6.0, 26.0, 12.0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text));
    }
}

void inputSection(QPainter& p)
{
    CPaintKit::engrave(p, roundedBox(612.0, 52.0, 180.0, 178.0));
    title(p, 620.0, 57.0, QStringLiteral("INPUT"));

    // Input panels at 664 and 724 (60 x 170): gain box at +0, +23, fader at +10, +36.
    caption(p, QRectF(664.0, 66.0, 51.0, 13.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("A"), 10);
    caption(p, QRectF(724.0, 66.0, 51.0, 13.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("B"), 10);
    // The faders sit 10 pixels right of each panel, at 674 and 734, and their scale numbers end 7
    // pixels left of each slider.
    faderScale(p, 674, 93, 667.0);
    faderScale(p, 734, 93, 727.0);

    // Link button at 640, 77 (16 x 16).
    caption(p, QRectF(628.0, 95.0, 40.0, 11.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("LINK"), 8);
}

void meterSection(QPainter& p)
{
    CPaintKit::engrave(p, roundedBox(612.0, 234.0, 180.0, 74.0));
    p.save();
    // Rotating by -90 degrees about this point makes LEVEL read upwards along the left edge of the
    // frame, centred on (626, 271).
    p.translate(626.0, 271.0);
    p.rotate(-90.0);
    p.setFont(CPaintKit::font(9, true, 1.0));
    CPaintKit::embossedText(p, QRectF(-30.0, -6.0, 60.0, 12.0), Qt::AlignCenter, QStringLiteral("LEVEL"), kTitle, kShadow);
    p.restore();

    // Meters of 10 x 54 at y 239, from x 640 on; labels below them.
    constexpr std::pair<int, const char*> meters[] = {
        {640, "A"}, {661, "B"}, {682, "1"}, {703, "2"}, {724, "3"}, {746, "4"}};
    for (const auto& [x, text] : meters) {
        // Each slot is 1.5 pixels larger than its 10 x 54 meter on every side, so the meter sits
        // inside a dark rim.
        slot(p, QRectF(x - 1.5, 237.5, 12.0, 57.0), 1.5);
        caption(p, QRectF(x - 5.0, 295.0, 20.0, 11.0), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(text), 8);
    }
    // A cut with a light lip at x 676.5 divides the input meters A and B from the output meters 1
    // to 4.
    p.setPen(QPen(QColor(0, 0, 0, 120), 1.0));
    p.drawLine(QPointF(676.5, 242.0), QPointF(676.5, 302.0));
    p.setPen(QPen(QColor(255, 255, 255, 24), 1.0));
    p.drawLine(QPointF(677.5, 242.0), QPointF(677.5, 302.0));
}

void commandRow(QPainter& p)
{
    // Output buttons 1..4 from 36, 282; LOCK, PROG and CH COPY from 380, 280.
    caption(p, QRectF(36.0, 266.0, 140.0, 12.0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OUTPUT SELECT"));
    caption(p, QRectF(380.0, 266.0, 172.0, 12.0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DEVICE"));

    // The editor of one output fills the lower part of the window from y 310.
    p.setPen(QPen(QColor(0, 0, 0, 170), 1.0));
    // The dark line with a faint light line below it forms the top edge of the channel editor
    // area.
    p.drawLine(QPointF(8.0, 313.5), QPointF(792.0, 313.5));
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    p.drawLine(QPointF(8.0, 314.5), QPointF(792.0, 314.5));
}

// The output-channel editor sits at 9, 310 in the window; the positions below are window
// pixels, the editor's own widget positions plus that offset.
void channelEditor(QPainter& p)
{
    caption(p, QRectF(30.0, 319.0, 76.0, 14.0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("CHANNEL"));

    // Routing, gain, meter, mute and phase.
    CPaintKit::engrave(p, roundedBox(22.0, 340.0, 98.0, 246.0));
    caption(p, QRectF(39.0, 354.0, 69.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SOURCE"));
    // Editor position (41, 96) plus the (9, 310) offset; the gain numbers end at 44, just left of
    // the slider.
    faderScale(p, 50, 406, 44.0);
    // The empty slot to the right of the fader takes the output level meter.
    slot(p, QRectF(90.5, 418.5, 12.0, 99.0), 1.5);
    caption(p, QRectF(30.0, 569.0, 40.0, 11.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("MUTE"), 8);
    caption(p, QRectF(70.0, 569.0, 40.0, 11.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("PHASE"), 8);

    // Equaliser: its band table reaches right over the delay block.
    QPainterPath eq = roundedBox(158.0, 340.0, 416.0, 60.0).united(roundedBox(158.0, 340.0, 240.0, 144.0));
    // simplified() merges the two overlapping boxes into one outline, so the engraving follows the
    // L shape and does not trace the seam where the boxes overlap.
    CPaintKit::engrave(p, eq.simplified());
    title(p, 166.0, 345.0, QStringLiteral("EQUALIZER"));
    caption(p, QRectF(169.0, 362.0, 91.0, 12.0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TYPE"));
    caption(p, QRectF(262.0, 362.0, 50.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("BYPASS"));
    // The dark slot sits behind the band table at the right of the equaliser's upper row.
    slot(p, QRectF(324.5, 347.5, 243.0, 49.0), 2.0);
    caption(p, QRectF(170.0, 399.0, 61.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("FREQ"));
    caption(p, QRectF(254.0, 399.0, 61.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("GAIN"));
    caption(p, QRectF(334.0, 399.0, 51.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Q"));

    // Delay.
    CPaintKit::engrave(p, roundedBox(404.0, 404.0, 170.0, 80.0));
    title(p, 412.0, 410.0, QStringLiteral("DELAY"));
    caption(p, QRectF(424.0, 446.0, 71.0, 12.0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("UNIT"));

    // Limiter: value boxes at y 505, knobs below them.
    CPaintKit::engrave(p, roundedBox(158.0, 488.0, 416.0, 98.0));
    title(p, 168.0, 493.0, QStringLiteral("LIMITER"));
    constexpr std::pair<double, const char*> limiter[] = {
        {287.5, "THRESHOLD"}, {361.5, "ATTACK"}, {443.5, "HOLD"}, {523.5, "RELEASE"}};
    // Each limiter caption is centred on its knob column within an 80-pixel box.
    for (const auto& [cx, text] : limiter)
        caption(p, QRectF(cx - 40.0, 492.0, 80.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(text));

    // Crossover: high-pass above, low-pass below.
    CPaintKit::engrave(p, roundedBox(596.0, 340.0, 192.0, 246.0));
    title(p, 604.0, 348.0, QStringLiteral("HIGH PASS"));
    caption(p, QRectF(699.0, 428.0, 71.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("FREQ"));
    // A dark line with a light lip below it separates the high-pass half of the crossover frame
    // from the low-pass half.
    p.setPen(QPen(QColor(0, 0, 0, 140), 1.0));
    p.drawLine(QPointF(604.0, 463.5), QPointF(780.0, 463.5));
    p.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    p.drawLine(QPointF(604.0, 464.5), QPointF(780.0, 464.5));
    title(p, 604.0, 469.0, QStringLiteral("LOW PASS"));
    caption(p, QRectF(699.0, 527.0, 71.0, 12.0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("FREQ"));
}

} // namespace

QImage CBackgroundPainter::paint()
{
    // RGB32 has no alpha channel, so the image is fully opaque once the whole-window metal fill
    // covers every pixel.
    QImage image(800, 600, QImage::Format_RGB32);
    CPaintKit::brushMetal(image, QRect(0, 0, 800, 600), QColor(56, 59, 63), QColor(36, 38, 42), 2.4, 17);
    // The header fill goes after the whole-window fill and replaces its top 46 rows with the
    // lighter aluminium.
    CPaintKit::brushMetal(image, QRect(0, 0, 800, kHeaderHeight), QColor(204, 207, 211), QColor(160, 164, 170), 5.0, 29);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The helpers run in this order on one painter, so any overlap is decided by which one comes
    // later.
    header(p);
    graphSection(p);
    inputSection(p);
    meterSection(p);
    commandRow(p);
    channelEditor(p);
    // The painter is ended before the image is returned, so all of its drawing is finished in the
    // returned copy.
    p.end();
    return image;
}
