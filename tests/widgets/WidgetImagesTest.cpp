/*
 * Checks pixel by pixel that the rotary knob and the curve widget paint their resource images,
 * curves and labels in the expected places. Each test renders a widget over a flat background with
 * paintOver. It then either compares the result with a reference drawn by hand with QPainter from
 * the same images, or probes single pixels. CurveScene wires calculators, curves and hover points
 * into a CCurveWidget in a fixed order: first calculator sizes and dB range, then curve rendering,
 * then point placement and selection. The screenshot test also saves what it painted to a folder
 * so it can be inspected.
 */
#include "display/CAudioCurve.h"
#include "display/CChannelCalculator.h"
#include "display/CCoordinateCalculator.h"
#include "display/CCoordinateCurve.h"
#include "display/CCurveWidget.h"
#include "display/CHoverPoint.h"
#include "display/CPEQCalculator.h"
#include "display/CXoverCalculator.h"
#include "display/QRotarySlider.h"
#include "display/ValueCodes.h"
#include "resources/SonvaleResources.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

const char* const kShadowPath = ":/sliders/images/slider_handlershadow.png";
const char* const kPointerPath = ":/sliders/images/ratio.png";
const char* const kActivePointPath = ":/graph/images/hoverPoint_active.png";
const char* const kInactivePointPath = ":/graph/images/hoverPoint_inactive.png";
// The widget image and every reference start from this opaque colour, so translucent pixels blend
// the same way on both sides of a comparison.
const QRgb kBackground = qRgb(24, 28, 32);

// Renders the widget's own painting and its children but not its window background, so the fill
// shows through wherever the widget paints nothing.
QImage paintOver(QWidget& widget, QRgb background)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class WithImages : public ::testing::Test
{
protected:
    // Runs before each test so that the ":/" image paths above can be loaded.
    void SetUp() override { initSonvaleResources(); }
};

} // namespace

using RotarySliderImages = WithImages;

TEST_F(RotarySliderImages, ShadowUprightAndPointerTurnedAboutTheCentre)
{
    const QPixmap shadow(kShadowPath);
    const QPixmap pointer(kPointerPath);
    // The reference geometry below depends on these sizes: the pointer is drawn at -11, half of
    // 22, so that it is centred on its turning point.
    ASSERT_EQ(shadow.size(), QSize(48, 48));
    ASSERT_EQ(pointer.size(), QSize(22, 22));

    // The shadow's top-left corner and the pointer's turning centre for each knob size of
    // the output panel; the images keep their size, so smaller knobs cut the shadow off.
    struct Row { int size; QPoint shadowAt; QPoint centre; };
    // In each row the shadow corner is (size - 48) / 2 and the centre is size / 2: a 46 knob gives
    // -1 and 23, a 40 knob gives -4 and 20.
    const Row rows[] = {{50, {1, 1}, {25, 25}}, {46, {-1, -1}, {23, 23}}, {40, {-4, -4}, {20, 20}}};
    struct Setting { int minimum; int maximum; int value; double angle; };
    // The expected angle is 270 degrees times the value's share of the range: 50 of 0..100 gives
    // 135, and 7 of 0..35 is 0.2 of 270, that is 54.
    const Setting settings[] = {{0, 100, 0, 0.0}, {0, 100, 50, 135.0}, {0, 100, 100, 270.0}, {0, 35, 7, 54.0}};

    for (const Row& r : rows) {
        for (const Setting& s : settings) {
            // A new knob is made for every row and setting, so no size or value carries over
            // between cases.
            QRotarySlider knob;
            knob.setFixedSize(r.size, r.size);
            knob.setRange(s.minimum, s.maximum);
            knob.setValue(s.value);
            const QImage shown = paintOver(knob, kBackground);

            QImage expected(r.size, r.size, QImage::Format_ARGB32);
            expected.fill(kBackground);
            QPainter painter(&expected);
            // The comparison is exact, so the reference must smooth the rotated pointer the same
            // way the knob does.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawPixmap(r.shadowAt, shadow);
            painter.translate(r.centre);
            painter.rotate(s.angle);
            painter.drawPixmap(QPoint(-11, -11), pointer);
            painter.end();
            EXPECT_EQ(shown, expected) << "knob " << r.size << " value " << s.value;
        }
    }
}

TEST_F(RotarySliderImages, PointerMovesWithTheValue)
{
    QRotarySlider knob;
    knob.setFixedSize(50, 50);
    knob.setRange(0, 100);
    knob.setValue(0);
    const QImage atMinimum = paintOver(knob, kBackground);
    knob.setValue(100);
    const QImage atMaximum = paintOver(knob, kBackground);
    EXPECT_NE(atMinimum, atMaximum);
    // The shadow's corner, outside the pointer's reach, does not move.
    EXPECT_EQ(atMinimum.pixel(3, 3), atMaximum.pixel(3, 3));
}

namespace {

// The response graph as the graph panel builds it, with one bright and one dimmed channel.
class CurveScene
{
public:
    static constexpr int kPlotWidth = 450;
    static constexpr int kPlotHeight = 142;

    CurveScene()
    {
        // Each calculator listed by calculators() gets the same size and the -40..20 dB range, so
        // a frequency and a gain map to the same pixel for the axis, the sums and the points.
        for (CCoordinateCalculator* c : calculators()) {
            c->setSize(kPlotWidth, kPlotHeight);
            c->setDbRange(-40.0, 20.0);
        }
        grid.setCalculator(&axis);
        grid.setLineColor(QColor(91, 103, 103));

        struct Band { int type; double hz; double db; double q; };
        // These five equaliser bands belong to the red channel; their frequency and gain also
        // place hover points 1 to 5 below.
        const Band bands[5] = {
            {EQ_TYPE_PEQ, 101.0, 6.0, 2.0},   {EQ_TYPE_PEQ, 500.0, -4.0, 3.0}, {EQ_TYPE_PEQ, 1000.0, 0.0, 1.0},
            {EQ_TYPE_PEQ, 3000.0, 3.0, 1.0}, {EQ_TYPE_HIGH_SHELF, 10100.0, -6.0, 1.0},
        };
        for (int k = 0; k < 5; ++k) {
            bandCalcs[k].setBypass(false);
            bandCalcs[k].setType(bands[k].type);
            bandCalcs[k].setParams(bands[k].hz, bands[k].db, bands[k].q);
            redSum.addCalculator(&bandCalcs[k]);
        }
        // The red channel also carries a high-pass at 40.1 Hz and a low-pass at 16 kHz, which the
        // points "H" and "L" mark.
        highPass.setHighPass(40.1, 7);
        lowPass.setLowPass(16000.0, 4);
        redSum.addCalculator(&highPass);
        redSum.addCalculator(&lowPass);
        // The green channel has only its two crossovers and no equaliser bands.
        greenHighPass.setHighPass(200.0, 2);
        greenLowPass.setLowPass(2000.0, 2);
        greenSum.addCalculator(&greenHighPass);
        greenSum.addCalculator(&greenLowPass);

        // Both curves start with the dimmed alphas; the test expects setActiveCurve to raise the
        // red one to 1.0 and 0.5.
        setUpCurve(red, &redSum, Qt::red);
        setUpCurve(green, &greenSum, Qt::green);

        widget.setFixedSize(451, 143);
        widget.addCurve(&grid);
        widget.addCurve(&red);
        widget.addCurve(&green);
        // The test expects the active curve to end up last in curves(), so that it is painted on
        // top.
        widget.setActiveCurve(&red);

        const char* const labels[7] = {"1", "2", "3", "4", "5", "H", "L"};
        for (int k = 0; k < 7; ++k) {
            points[k].setActiveImage(kActivePointPath);
            points[k].setInactiveImage(kInactivePointPath);
            points[k].setTextColor(Qt::white);
            points[k].setText(labels[k]);
            widget.addHoverPoint(&points[k]);
        }
        for (int k = 0; k < 5; ++k)
            points[k].setPos(axis.freqToX(bands[k].hz), axis.dbToY(bands[k].db));
        // "H" and "L" sit on the 0 dB line at their cut frequencies.
        points[5].setPos(axis.freqToX(40.1), axis.dbToY(0.0));
        points[6].setPos(axis.freqToX(16000.0), axis.dbToY(0.0));
        // As after an output change and a band selection: "H", then "L", then band 1.
        widget.setActivePoint(&points[5]);
        widget.setActivePoint(&points[6]);
        widget.setActivePoint(&points[0]);
    }

    std::array<CCoordinateCalculator*, 11> calculators()
    {
        return {&axis, &redSum, &greenSum, &bandCalcs[0], &bandCalcs[1], &bandCalcs[2], &bandCalcs[3],
                &bandCalcs[4], &highPass, &lowPass, &greenHighPass};
    }

    CCoordinateCalculator axis;
    CCoordinateCurve grid;
    CChannelCalculator redSum;
    CChannelCalculator greenSum;
    CPEQCalculator bandCalcs[5];
    CXoverCalculator highPass;
    CXoverCalculator lowPass;
    CXoverCalculator greenHighPass;
    CXoverCalculator greenLowPass;
    CAudioCurve red;
    CAudioCurve green;
    CHoverPoint points[7];
    CCurveWidget widget;

private:
    void setUpCurve(CAudioCurve& curve, CChannelCalculator* sum, Qt::GlobalColor color)
    {
        curve.setCalculator(sum);
        curve.setLineColor(color);
        curve.setLineAlpha(0.15);
        curve.setLineWidth(2);
        curve.setFilled(true);
        curve.setFillColor(color);
        curve.setFillAlpha(0.1);
        curve.render();
    }
};

} // namespace

using CurveWidgetImages = WithImages;

TEST_F(CurveWidgetImages, GridChannelCurvesAndPointsScreenshot)
{
    CurveScene scene;
    // The gaps between the curve lines are as the grid panel shows them: dark background.
    const QImage shown = paintOver(scene.widget, kBackground);
    const QString folder = QString::fromUtf8(SONVALE_WIDGETS_OUTPUT_DIR);
    // mkpath also succeeds when the folder already exists, so reruns overwrite the same file.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shown.save(folder + "/curve_widget.png"));

    // Active curve on top with the bright alphas, the other dimmed.
    EXPECT_EQ(scene.widget.curves().last(), &scene.red);
    EXPECT_DOUBLE_EQ(scene.red.lineAlpha(), 1.0);
    EXPECT_DOUBLE_EQ(scene.red.fillAlpha(), 0.5);
    EXPECT_DOUBLE_EQ(scene.green.lineAlpha(), 0.15);
    EXPECT_DOUBLE_EQ(scene.green.fillAlpha(), 0.1);

    // Vertical grid lines above every curve: 1 kHz at column 271, 10 kHz at 395.
    for (int column : {271, 395}) {
        // Row 3 lies above all curves, so only the grid colour can be there; the pixel two columns
        // to the right must be background, so the line does not spread that far.
        EXPECT_EQ(shown.pixel(column, 3), qRgb(91, 103, 103)) << "grid column " << column;
        EXPECT_EQ(shown.pixel(column + 2, 3), kBackground) << "beside grid column " << column;
    }

    // The bright red line passes through its response at table indices away from the points.
    for (int index : {40, 160, 270, 330}) {
        // indexToX and frequencyHz both work from the same table index, so y is the red response
        // in pixels at that column.
        const int x = scene.axis.indexToX(index);
        const int y = scene.axis.dbToY(scene.redSum.response(frequencyHz(index)));
        // Keeps the probe inside the plot, so y + 10 stays at or below 140.
        ASSERT_GE(y, 1);
        ASSERT_LE(y, 130);
        const QColor onLine = shown.pixelColor(x, y);
        // A strong red with little green rules out the green curve or its fill showing at this
        // pixel.
        EXPECT_GT(onLine.red(), 200) << "index " << index;
        EXPECT_LT(onLine.green(), 90) << "index " << index;
        // Half-opaque red fill below the line, nothing but background far above it.
        const QColor below = shown.pixelColor(x, std::min(y + 10, 141));
        // A red fill at alpha 0.5 over the background gives about 0.5 * 255 + 0.5 * 24, near 140,
        // so these bounds tell the fill apart from the bright line and from bare background.
        EXPECT_GT(below.red(), 120) << "index " << index;
        EXPECT_LT(below.red(), 200) << "index " << index;
    }

    // Each point shows the image of its state with its label, front point on top. Reference:
    // the scene without points, and the images and labels painted where they belong.
    const QImage active(kActivePointPath);
    const QImage inactive(kInactivePointPath);
    // The images and labels are centred by subtracting 10 from the point's position, which works
    // only for 20 by 20 images.
    ASSERT_EQ(active.size(), QSize(20, 20));
    ASSERT_EQ(inactive.size(), QSize(20, 20));
    EXPECT_EQ(scene.widget.points().first(), &scene.points[0]);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(scene.points[k].isSelected(), k == 0) << "point " << k;
    // Hiding the points gives the same scene without them as the base of the reference; they are
    // shown again before the reference is painted over.
    for (CHoverPoint& point : scene.points)
        point.setVisible(false);
    QImage expected = paintOver(scene.widget, kBackground);
    for (CHoverPoint& point : scene.points)
        point.setVisible(true);
    QPainter painter(&expected);
    const QList<CHoverPoint*>& points = scene.widget.points();
    // Painting from the back of points() to the front leaves the first point on top, as the widget
    // is expected to do.
    for (auto it = points.crbegin(); it != points.crend(); ++it) {
        const CHoverPoint* point = *it;
        const QPoint corner(point->x() - 10, point->y() - 10);
        painter.drawImage(corner, point->isSelected() ? active : inactive);
        painter.setPen(Qt::white);
        painter.drawText(QRect(corner, QSize(20, 20)), Qt::AlignCenter, point->text());
    }
    painter.end();
    EXPECT_EQ(shown, expected);
}
