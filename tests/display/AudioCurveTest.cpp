/*
 * Checks the two layers the graph paints: CAudioCurve, which turns its calculator's response into
 * a line and an optional fill inside its own image during render(), and CCoordinateCurve, which
 * paints a grid. For CAudioCurve, draw() only shows what the last render produced, so alpha
 * changes appear only after the next render. CCoordinateCurve keeps no image and paints straight
 * onto the painter at draw time, so render() plays no part for it. The helpers paint into a
 * transparent target and count pixels with nonzero alpha, which turns "what did draw add" into a
 * simple count.
 */
#include "display/CAudioCurve.h"
#include "display/CChannelCalculator.h"
#include "display/CCoordinateCalculator.h"
#include "display/CCoordinateCurve.h"
#include "display/CPEQCalculator.h"
#include "display/CXoverCalculator.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

// The target is made the same size as the curve's own image, so pixel positions line up one to one
// between them.
constexpr int kWidth = CAudioCurve::kImageWidth;
constexpr int kHeight = CAudioCurve::kImageHeight;
// This is the 0 dB row for a 142-pixel span of the calculator's default -40..20 dB range: 20/60 of
// 142 is 47.33, which truncates to 47.
constexpr int kZeroDbRow = 47;

// Returns the same level at every frequency, so a curve built on it is a horizontal line on the
// row dbToY gives for that level. It also feeds infinite and NaN levels to curves.
class ConstantCalculator : public CCoordinateCalculator
{
public:
    explicit ConstantCalculator(double db) : m_db(db) {}
    double response(double) const override { return m_db; }

private:
    double m_db;
};

// A widget-sized target that draw paints into.
QImage paintedBy(IAUDIOCURVE& curve, QRgb background = 0)
{
    // The default background of 0 is fully transparent in ARGB32, so any pixel that has alpha
    // afterwards came from draw().
    QImage target(kWidth, kHeight, QImage::Format_ARGB32);
    target.fill(background);
    QPainter painter(&target);
    curve.draw(&painter);
    // The painter must end before the image is returned, so that it is no longer attached to the
    // target being copied.
    painter.end();
    return target;
}

int paintedPixels(const QImage& image)
{
    // Counts pixels with nonzero alpha, so on a transparent image it measures exactly what was
    // painted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

// The graph's plot size and a curve over it.
struct CurveOnGraph : ::testing::Test
{
    // The plain calculator answers 0 dB at every frequency, so after render() the curve is one
    // horizontal line on kZeroDbRow.
    CurveOnGraph()
    {
        flat.setSize(450, 142);
        curve.setCalculator(&flat);
    }
    // Declared before curve, so it is built first and destroyed after the curve that was given its
    // address.
    CCoordinateCalculator flat;
    CAudioCurve curve;
};

TEST_F(CurveOnGraph, StartsVisibleUnfilledBlackOnWhiteWithoutImage)
{
    EXPECT_TRUE(curve.isVisible());
    EXPECT_FALSE(curve.isFilled());
    EXPECT_EQ(curve.lineColor(), QColor(Qt::black));
    EXPECT_EQ(curve.fillColor(), QColor(Qt::white));
    EXPECT_EQ(curve.lineWidth(), 1);
    EXPECT_EQ(curve.lineAlpha(), 1.0);
    EXPECT_EQ(curve.fillAlpha(), 1.0);
    EXPECT_EQ(curve.freqLow(), 10.0);
    EXPECT_EQ(curve.freqHigh(), 20200.0);
    EXPECT_EQ(curve.image(), nullptr);
}

TEST_F(CurveOnGraph, DrawBeforeRenderPaintsNothing)
{
    // No curve colour matches this opaque background, and nothing has been rendered yet, so every
    // pixel must come back unchanged.
    const QRgb background = qRgba(10, 20, 30, 255);
    const QImage target = paintedBy(curve, background);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(target.pixel(x, y), background) << x << "," << y;
}

TEST(AudioCurve, RenderWithoutCalculatorCreatesNothing)
{
    // With no calculator, render() has no response to draw, so it leaves the image null and draw()
    // adds nothing.
    CAudioCurve curve;
    curve.render();
    EXPECT_EQ(curve.image(), nullptr);
    EXPECT_EQ(paintedPixels(paintedBy(curve)), 0);
}

TEST_F(CurveOnGraph, FlatCurveLiesOnTheZeroDbRow)
{
    curve.render();
    const QImage* image = curve.image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(image->format(), CAudioCurve::kImageFormat);
    // Columns 0 through 450 are the 450-pixel span plus its end column, so the line must reach
    // both edges.
    for (int x = 0; x <= 450; ++x)
        EXPECT_EQ(image->pixel(x, kZeroDbRow), qRgba(0, 0, 0, 255)) << "column " << x;
    EXPECT_EQ(paintedPixels(*image), kWidth); // nothing but that row

    // Drawn onto a transparent target, the image comes across unchanged: the same row, and one
    // row's worth of painted pixels.
    const QImage target = paintedBy(curve);
    EXPECT_EQ(target.pixel(0, kZeroDbRow), qRgba(0, 0, 0, 255));
    EXPECT_EQ(target.pixel(450, kZeroDbRow), qRgba(0, 0, 0, 255));
    EXPECT_EQ(paintedPixels(target), kWidth);
}

TEST_F(CurveOnGraph, CurveFollowsTheResponse)
{
    CPEQCalculator band;
    band.setSize(450, 142);
    band.setParams(1000.0, 12.0, 3.0);
    curve.setCalculator(&band);
    curve.render();
    // The centre, index 238, lies at column 271 on the row of +12 dB.
    EXPECT_EQ(qAlpha(curve.image()->pixel(271, band.dbToY(12.0))), 255);
    // The centre column is empty on the 0 dB row, so the curve follows the band's response rather
    // than drawing a flat line.
    EXPECT_EQ(qAlpha(curve.image()->pixel(271, kZeroDbRow)), 0);
}

TEST_F(CurveOnGraph, FillCoversTheAreaBelowTheLineAtTheFillAlpha)
{
    // A blue line over a red fill lets the two layers be told apart by colour channel.
    curve.setFilled(true);
    curve.setLineColor(Qt::blue);
    curve.setFillColor(Qt::red);
    curve.setFillAlpha(0.1);
    curve.render();
    const QImage& image = *curve.image();

    // The sample points run from just under the line (row 48) down to the far corners at column
    // 450 and row 142.
    for (QPoint p : {QPoint(0, 48), QPoint(200, 100), QPoint(450, 142), QPoint(0, 142), QPoint(300, 60)}) {
        const QColor pixel = image.pixelColor(p);
        // 0.1 x 255 = 25.5, so alpha may be 25 or 26. pixelColor reports unpremultiplied colour,
        // so red stays near 255 even at this alpha.
        EXPECT_NEAR(pixel.alpha(), 0.1 * 255, 1.0) << p.x() << "," << p.y();
        EXPECT_GE(pixel.red(), 240) << p.x() << "," << p.y();
        EXPECT_LE(pixel.green(), 15);
        EXPECT_LE(pixel.blue(), 15);
    }
    // The line is drawn over the fill on its own row, so that row reads blue, not red.
    EXPECT_EQ(qBlue(image.pixel(200, kZeroDbRow)), 255);
    // The fill goes only below the line: every row above 47 in this column stays transparent.
    for (int y = 0; y < kZeroDbRow; ++y)
        EXPECT_EQ(qAlpha(image.pixel(200, y)), 0) << "row " << y;
}

TEST_F(CurveOnGraph, UnfilledCurvePaintsNothingBelowTheLine)
{
    // The fill colour and alpha are set, but filled stays false, so they must have no effect below
    // the line.
    curve.setFillColor(Qt::red);
    curve.setFillAlpha(0.1);
    curve.render();
    for (int y = kZeroDbRow + 1; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(qAlpha(curve.image()->pixel(x, y)), 0) << x << "," << y;
}

TEST_F(CurveOnGraph, HidingSkipsDrawAndShowingBringsTheSameImageBack)
{
    curve.render();
    const QImage* image = curve.image();
    // Hiding affects only draw(). The rendered image is kept, and the same object is returned
    // again once the curve is shown.
    curve.setVisible(false);
    EXPECT_FALSE(curve.isVisible());
    EXPECT_EQ(paintedPixels(paintedBy(curve)), 0);

    curve.setVisible(true);
    EXPECT_EQ(curve.image(), image);
    EXPECT_EQ(paintedBy(curve).pixel(100, kZeroDbRow), qRgba(0, 0, 0, 255));
}

TEST_F(CurveOnGraph, HiddenCurvesStillRender)
{
    // render() ignores visibility, so a hidden curve still has its line ready for when it is
    // shown.
    curve.setVisible(false);
    curve.render();
    ASSERT_NE(curve.image(), nullptr);
    EXPECT_EQ(paintedPixels(*curve.image()), kWidth);
}

TEST_F(CurveOnGraph, AlphaChangesShowOnlyAfterTheNextRender)
{
    curve.render();
    curve.setLineAlpha(0.5);
    // The stored pixel is still opaque because the new alpha is not applied yet. The next render
    // writes 0.5 x 255 = 127.5, which is about 128.
    EXPECT_EQ(qAlpha(curve.image()->pixel(100, kZeroDbRow)), 255);
    curve.render();
    EXPECT_NEAR(qAlpha(curve.image()->pixel(100, kZeroDbRow)), 128, 1);
}

TEST_F(CurveOnGraph, RenderReusesAndClearsTheImage)
{
    // At +12 dB the line sits on row 18: (20 - 12)/60 x 142 = 18.93, truncated.
    ConstantCalculator high(12.0);
    high.setSize(450, 142);
    curve.setCalculator(&high);
    curve.render();
    const QImage* image = curve.image();
    EXPECT_EQ(qAlpha(image->pixel(100, 18)), 255);

    // Switching back to the flat calculator renders into the same image object, and row 18 must be
    // cleared rather than left over from the earlier line.
    curve.setCalculator(&flat);
    curve.render();
    EXPECT_EQ(curve.image(), image);
    EXPECT_EQ(qAlpha(image->pixel(100, 18)), 0);
    EXPECT_EQ(paintedPixels(*image), kWidth);
}

TEST_F(CurveOnGraph, WideLineCoversTheZeroDbRow)
{
    // A 2-pixel line covers two whole rows, one of them the 0 dB row, so the painted count is
    // exactly twice the row width.
    curve.setLineWidth(2);
    curve.render();
    EXPECT_EQ(qAlpha(curve.image()->pixel(200, kZeroDbRow)), 255);
    EXPECT_EQ(paintedPixels(*curve.image()) % kWidth, 0); // whole rows only
    EXPECT_EQ(paintedPixels(*curve.image()) / kWidth, 2);
}

TEST(AudioCurve, SettersClampAlphasAndWidthAndKeepOnlyProperRanges)
{
    CAudioCurve curve;
    struct Row
    {
        double in;
        double stored;
    };
    // Alphas are clamped into 0..1 and NaN becomes 0. Each row sets both alphas and reads both
    // back.
    const Row rows[] = {{0.25, 0.25}, {-1.0, 0.0}, {7.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Row& r : rows) {
        curve.setLineAlpha(r.in);
        curve.setFillAlpha(r.in);
        EXPECT_EQ(curve.lineAlpha(), r.stored);
        EXPECT_EQ(curve.fillAlpha(), r.stored);
    }
    curve.setLineWidth(-3);
    EXPECT_EQ(curve.lineWidth(), 0);

    // A reversed frequency range and an empty dB range are both ignored, leaving the earlier
    // values. The proper ranges set next are kept as given.
    curve.setFreqRange(500.0, 100.0);
    curve.setDbRange(5.0, 5.0);
    EXPECT_EQ(curve.freqLow(), 10.0);
    EXPECT_EQ(curve.freqHigh(), 20200.0);
    curve.setFreqRange(100.0, 500.0);
    curve.setDbRange(-10.0, 10.0);
    EXPECT_EQ(curve.freqLow(), 100.0);
    EXPECT_EQ(curve.freqHigh(), 500.0);
    EXPECT_EQ(curve.dbLow(), -10.0);
    EXPECT_EQ(curve.dbHigh(), 10.0);
}

TEST(AudioCurve, CurvesFromOutOfRangeInputsRenderSafely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Five bands with parameters far outside any real setting: indices off the table, huge gain
    // codes, NaN, infinities and an unknown type.
    CPEQCalculator bands[5];
    bands[0].setParams(bands[0].indexToFreq(-50), bands[0].gainCodeToDb(100000), qValue(1000));
    bands[1].setParams(bands[1].indexToFreq(1000), bands[1].gainCodeToDb(-100000), qValue(-5));
    bands[2].setParams(nan, nan, nan);
    bands[3].setParams(inf, inf, inf);
    bands[4].setType(-9);
    bands[4].setParams(-inf, -inf, 0.0);
    CXoverCalculator highPass;
    highPass.setHighPass(highPass.indexToFreq(-1), 1000);
    CXoverCalculator lowPass;
    lowPass.setLowPass(lowPass.indexToFreq(0), 27);

    // The channel sums every band and crossover, and the same lowPass object is also tried on its
    // own in the list below.
    CChannelCalculator channel;
    for (CPEQCalculator& b : bands)
        channel.addCalculator(&b);
    channel.addCalculator(&highPass);
    channel.addCalculator(&lowPass);

    ConstantCalculator infinite(inf);
    ConstantCalculator notANumber(nan);
    // Each calculator is tried at the graph size, at zero and negative sizes, and at 2^30 on each
    // side. The size is set on the shared calculator before its curves are built.
    CCoordinateCalculator* calculators[] = {&channel, &infinite, &notANumber, &lowPass};
    for (CCoordinateCalculator* calc : calculators) {
        for (QSize size : {QSize(450, 142), QSize(0, 0), QSize(-5, -7), QSize(1 << 30, 1 << 30)}) {
            calc->setSize(size.width(), size.height());
            for (bool filled : {false, true}) {
                CAudioCurve curve;
                curve.setCalculator(calc);
                curve.setFilled(filled);
                curve.setLineWidth(2);
                // Each case passes if render() leaves an image and neither render() nor draw()
                // fails. No pixel values are checked.
                curve.render();
                ASSERT_NE(curve.image(), nullptr);
                paintedBy(curve);
            }
        }
    }
}

// The grid over the graph's axis calculator.
struct GridOnGraph : ::testing::Test
{
    GridOnGraph()
    {
        axis.setSize(450, 142);
        grid.setCalculator(&axis);
        grid.setLineColor(QColor(91, 103, 103));
    }
    CCoordinateCalculator axis;
    CCoordinateCurve grid;
};

// Expected column of each grid frequency at width 450. Values repeat (freqToX clamps at the right
// edge), and the sets below fold the duplicates.
const int kGridColumns[CCoordinateCurve::kGridFrequencyCount] = {
    0,   41,  65,  82,  95,  106, 115, 123, 130, 135, 177, 201, 218, 230, 242, 251,
    259, 266, 271, 312, 336, 354, 367, 379, 388, 395, 403, 408, 450, 450, 0,
};
// Seven rows split 142 into six steps of about 23.67, each truncated, from the bottom row 142 up
// to row 0.
const int kGridRows[CCoordinateCurve::kGridLevelCount] = {142, 118, 94, 71, 47, 23, 0};

TEST_F(GridOnGraph, LinesFallOnTheTableColumnsAndLevelRows)
{
    // The tables are checked against the calculator itself, so the pixel test below cannot pass
    // against wrong expectations.
    for (int k = 0; k < CCoordinateCurve::kGridFrequencyCount; ++k)
        EXPECT_EQ(axis.freqToX(CCoordinateCurve::kGridFrequencies[k]), kGridColumns[k]) << k;
    for (int k = 0; k < CCoordinateCurve::kGridLevelCount; ++k)
        EXPECT_EQ(axis.dbToY(CCoordinateCurve::kGridLevels[k]), kGridRows[k]) << k;
}

TEST_F(GridOnGraph, PaintsItsColumnsAndRowsDirectly)
{
    const QImage target = paintedBy(grid);
    const QRgb line = qRgba(91, 103, 103, 255);
    const std::set<int> columns(std::begin(kGridColumns), std::end(kGridColumns));
    const std::set<int> rows(std::begin(kGridRows), std::end(kGridRows));

    // Every pixel is checked. Grid columns and rows must be exactly the opaque line colour and all
    // other pixels transparent, so the lines are one pixel wide with no antialiasing.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool onGrid = columns.count(x) != 0 || rows.count(y) != 0;
            ASSERT_EQ(target.pixel(x, y), onGrid ? line : QRgb(0)) << x << "," << y;
        }
    }
    EXPECT_EQ(grid.image(), nullptr); // no image: drawn straight onto the painter
}

TEST_F(GridOnGraph, AlphaAppliesAtDrawWithoutRender)
{
    // Unlike CAudioCurve, the grid applies its alpha when drawing, so 0.5 shows at once as about
    // 128 on grid column 41.
    grid.setLineAlpha(0.5);
    EXPECT_EQ(grid.lineAlpha(), 0.5);
    EXPECT_NEAR(qAlpha(paintedBy(grid).pixel(41, 100)), 128, 1);
    grid.setFillAlpha(0.3);
    EXPECT_EQ(grid.fillAlpha(), 0.3);
}

TEST_F(GridOnGraph, DrawsNothingWithoutCalculatorOrWhileHidden)
{
    // A grid with no calculator has nothing to place its lines with, so it paints nothing.
    CCoordinateCurve bare;
    EXPECT_EQ(paintedPixels(paintedBy(bare)), 0);
    grid.setVisible(false);
    EXPECT_EQ(paintedPixels(paintedBy(grid)), 0);
    grid.setVisible(true);
    EXPECT_GT(paintedPixels(paintedBy(grid)), 0);
}

TEST_F(GridOnGraph, RenderPlaysNoPart)
{
    // render() must not affect the grid: draw() still paints column 41 in the full line colour.
    grid.render();
    EXPECT_EQ(paintedBy(grid).pixel(41, 100), qRgba(91, 103, 103, 255));
}

} // namespace
