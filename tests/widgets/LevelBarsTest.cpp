/*
 * Renders the level bars into images prefilled with magenta and checks them pixel by pixel,
 * alongside plain getter checks on the base QLevelBar. Each fixture sizes a bar, gives it range
 * 0..7 and its colour stops, and shows it before any test paints. The paint helper draws only the
 * widget's own output, so unlit segments (black), lit ones and untouched gaps can all be told
 * apart. The gradual bar is checked as two-row segments under a gradient. The segmented bar is
 * checked as seven segments: segment i lights when i is below the value and takes the first stop
 * whose threshold is at least i + 1.
 */
#include "display/QGradualLevelBar.h"
#include "display/QSegmentedLevelBar.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels are compared as exact QRgb values, so each expected colour here must equal the opaque
// colour a bar paints, with no blending.
const QRgb kBackground = qRgb(255, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Paints the widget over a magenta background, so gaps and margins show magenta.
QImage paintOverBackground(QWidget& widget)
{
    // ARGB32 keeps the exact 8-bit channels that the QRgb comparisons read back.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kBackground);
    // Only DrawChildren is passed, leaving out DrawWindowBackground, so the widget's background is
    // not drawn and any pixel the bar leaves unpainted stays magenta. The zero offset and empty
    // region render the whole widget at the image's origin.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void showAndWait(QWidget& widget)
{
    widget.show();
    // Waiting for exposure lets the show and the fixed size take effect before a test reads
    // geometry such as segmentCount or segmentHeight. ASSERT_TRUE returns from this helper only,
    // so a failed wait is reported but the caller still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

// The output panel's meter: 9 x 96, range 0..7, green at 3, yellow at 6, red at 7.
class GradualBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.setFixedSize(9, 96);
        bar.setRange(0, 7);
        bar.addColor(3, Qt::green);
        bar.addColor(6, Qt::yellow);
        bar.addColor(7, Qt::red);
        showAndWait(bar);
    }

    // Segments are two rows with a one-row gap, starting at row 1: rows 1-2, 4-5, up to 91-92.
    // That gives 30 full periods plus rows 91-92, so 31 segments; row 0 and rows 93-95 carry no
    // segment.
    static bool isSegmentRow(int y) { return y >= 1 && y <= 92 && (y - 1) % 3 != 2; }

    QGradualLevelBar bar;
};

// The level-meter panel's bar: 10 x 54, range 0..7, green at 5, yellow at 6, red at 7.
class SegmentedBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.setRange(0, 7);
        bar.addColor(5, Qt::green);
        bar.addColor(6, Qt::yellow);
        bar.addColor(7, Qt::red);
        // The size is set last because segmentHeight is worked out on a resize (see
        // SegmentHeightFollowsOnlyTheNextResize), so the 7-segment range must already be in place.
        // 54 / 7 gives 7 rows per segment, 5 lit plus 2 of spacing.
        bar.setFixedSize(10, 54);
        showAndWait(bar);
    }

    // Checks every pixel of the bar: segment i (from the bottom) in colors[i], the rest background.
    void expectSegments(const QImage& image, const QRgb (&colors)[7])
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QRgb expected = kBackground;
                const int fromTop = (y - 1) / 7;
                // Row 0 is margin, and each 7-row pitch starts at row 1 with 5 segment rows. The y
                // >= 1 check is needed because for y = 0, (y - 1) / 7 truncates to 0 and (y - 1) %
                // 7 is -1, which would pass as the top segment. Example: y = 43 gives fromTop 6
                // and colors[0], the bottom segment; rows 48..53 are gap or margin.
                if (x >= 1 && x <= 8 && y >= 1 && (y - 1) % 7 < 5 && fromTop < 7)
                    expected = colors[6 - fromTop];
                ASSERT_EQ(image.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }

    QSegmentedLevelBar bar;
};

} // namespace

TEST(LevelBar, DefaultsAndSetters)
{
    // The base class defaults are range 0..99, two-row segments one row apart, and no colour
    // stops.
    QLevelBar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 99);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.segmentHeight(), 2);
    EXPECT_EQ(bar.spacing(), 1);
    EXPECT_TRUE(bar.colors().isEmpty());

    // A negative spacing is stored as 0.
    bar.setSpacing(-3);
    EXPECT_EQ(bar.spacing(), 0);
    // Only the second argument is checked here; barWidth below follows the widget width, 12 - 2 =
    // 10, not the 40.
    bar.setSegmentSize(40, 5);
    EXPECT_EQ(bar.segmentHeight(), 5);
    bar.resize(12, 30);
    EXPECT_EQ(bar.barWidth(), 10);

    // The segmented bar has its own defaults: range 0..10, spacing 2 and a segmentTotal of 10.
    QSegmentedLevelBar segmented;
    EXPECT_EQ(segmented.minimum(), 0);
    EXPECT_EQ(segmented.maximum(), 10);
    EXPECT_EQ(segmented.spacing(), 2);
    EXPECT_EQ(segmented.segmentHeight(), 2);
    EXPECT_EQ(segmented.segmentTotal(), 10);
}

TEST(LevelBar, SetValueClampsIntoRangeAndSetRangeLeavesValue)
{
    QLevelBar bar;
    bar.setRange(0, 7);
    struct Row { int set; int stored; };
    // Each row stores the clamped value: 9 and -1 fall outside 0..7 and land on 7 and 0, while the
    // ends and 3 pass unchanged.
    const Row rows[] = {{9, 7}, {-1, 0}, {7, 7}, {0, 0}, {3, 3}};
    for (const Row& r : rows) {
        bar.setValue(r.set);
        EXPECT_EQ(bar.value(), r.stored) << "setValue " << r.set;
    }
    // Narrowing the range does not re-clamp: the 3 from the last row stays although the maximum is
    // now 2.
    bar.setRange(0, 2);
    EXPECT_EQ(bar.value(), 3);
}

TEST(LevelBar, AddColorKeepsThresholdsAscendingEqualAfterExisting)
{
    QLevelBar bar;
    bar.addColor(7, Qt::red);
    bar.addColor(5, Qt::green);
    // Equal thresholds keep insertion order, so blue goes after the earlier green; 6 lands between
    // 5 and 7 although it was added last.
    bar.addColor(5, Qt::blue);
    bar.addColor(6, QColor(10, 20, 30, 40));
    const QList<QLevelBar::ColorEntry>& colors = bar.colors();
    ASSERT_EQ(colors.size(), 4);
    const int thresholds[] = {5, 5, 6, 7};
    const QRgb rgbs[] = {kGreen, qRgb(0, 0, 255), qRgb(10, 20, 30), kRed};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colors[i].threshold, thresholds[i]) << "entry " << i;
        EXPECT_EQ(colors[i].color, rgbs[i]) << "entry " << i; // stored opaque
    }
}

TEST_F(GradualBarFixture, SegmentsAndCoverAtValueThree)
{
    // The 31 segments match the two-row bands of isSegmentRow.
    EXPECT_EQ(bar.segmentCount(), 31);
    bar.setValue(3);
    const QImage image = paintOverBackground(bar);
    for (int y = 0; y < 96; ++y) {
        // Columns 0 and 8 are side margins; the bar itself fills columns 1..7.
        EXPECT_EQ(image.pixel(0, y), kBackground) << "left margin row " << y;
        EXPECT_EQ(image.pixel(8, y), kBackground) << "right margin row " << y;
        for (int x = 1; x <= 7; ++x) {
            QRgb expected = kBackground;
            // Value 3 of 0..7 covers 3/7 of the 96 rows, about 41.1. Row 54 is a gap row and row
            // 55 starts a segment, so the lit cover begins on a segment boundary.
            if (isSegmentRow(y))
                expected = y < 55 ? kBlack : kGreen; // the bottom 41 rows are lit, all below the green stop
            ASSERT_EQ(image.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(GradualBarFixture, FullScaleShowsTheGradientFromRedToGreen)
{
    bar.setValue(7);
    const QImage image = paintOverBackground(bar);
    // Top segment: red with a touch of the way to yellow.
    const QColor top = image.pixelColor(4, 1);
    EXPECT_EQ(top.red(), 255);
    EXPECT_LT(top.green(), 40);
    EXPECT_EQ(top.blue(), 0);
    // The yellow stop sits at 1/7 of the height (row 13.7).
    const QColor nearYellow = image.pixelColor(4, 13);
    EXPECT_GT(nearYellow.red(), 240);
    EXPECT_GT(nearYellow.green(), 240);
    // Between yellow and green the red part falls as the rows go down.
    EXPECT_GT(image.pixelColor(4, 25).red(), image.pixelColor(4, 43).red());
    // Row 91 lies below the green stop at 4/7 of the height, row 54.9, so it is pure green.
    EXPECT_EQ(image.pixel(4, 91), kGreen);
    EXPECT_EQ(image.pixel(4, 3), kBackground); // gap between segments
    for (int y = 1; y < 96; ++y) {
        if (isSegmentRow(y)) {
            // At full scale every segment row is lit, so no row may show the unlit black.
            ASSERT_NE(image.pixel(4, y), kBlack) << "row " << y;
        }
    }
}

TEST_F(GradualBarFixture, ValueZeroAndClampedValues)
{
    bar.setValue(0);
    QImage image = paintOverBackground(bar);
    // At value 0 every segment row shows the unlit black and the gaps stay magenta.
    for (int y = 0; y < 96; ++y)
        ASSERT_EQ(image.pixel(4, y), isSegmentRow(y) ? kBlack : kBackground) << "row " << y;

    bar.setValue(7);
    const QImage full = paintOverBackground(bar);
    bar.setValue(9);
    EXPECT_EQ(bar.value(), 7);
    // An out-of-range value must paint exactly as its clamped value, compared as whole images.
    EXPECT_EQ(paintOverBackground(bar), full);
    bar.setValue(-1);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(paintOverBackground(bar), image);
}

TEST_F(SegmentedBarFixture, SegmentGeometryAndColours)
{
    // Seven rows per segment, minus 2 of spacing, gives 5; barWidth is 10 - 2.
    EXPECT_EQ(bar.segmentHeight(), 5);
    EXPECT_EQ(bar.barWidth(), 8);

    struct Row { int value; QRgb colors[7]; };
    // Colours are listed from the bottom segment up. Value 6 lights segments 0..5, and index 5 is
    // yellow because the first stop at or above 6 is yellow; index 6 stays black.
    const Row rows[] = {
        {0, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
        {3, {kGreen, kGreen, kGreen, kBlack, kBlack, kBlack, kBlack}},
        {6, {kGreen, kGreen, kGreen, kGreen, kGreen, kYellow, kBlack}},
        {7, {kGreen, kGreen, kGreen, kGreen, kGreen, kYellow, kRed}},
        {12, {kGreen, kGreen, kGreen, kGreen, kGreen, kYellow, kRed}}, // clamped to 7
    };
    for (const Row& r : rows) {
        // ASSERT_EQ in expectSegments returns from that helper only, so every row is still
        // checked, and the trace names the value that failed.
        SCOPED_TRACE(r.value);
        bar.setValue(r.value);
        expectSegments(paintOverBackground(bar), r.colors);
    }
}

TEST(SegmentedLevelBar, EmptyColourListLightsWhite)
{
    QSegmentedLevelBar bar;
    bar.setRange(0, 7);
    bar.setFixedSize(10, 54);
    showAndWait(bar);
    // With no stops set, value 2 lights segments 0 and 1 in white, and segment 2 stays black. The
    // sampled rows are the first row of each segment at pitch 7 from row 1.
    bar.setValue(2);
    const QImage image = paintOverBackground(bar);
    EXPECT_EQ(image.pixel(4, 6 * 7 + 1), qRgb(255, 255, 255)); // segment 0
    EXPECT_EQ(image.pixel(4, 5 * 7 + 1), qRgb(255, 255, 255)); // segment 1
    EXPECT_EQ(image.pixel(4, 4 * 7 + 1), kBlack);              // segment 2
}

TEST_F(SegmentedBarFixture, SegmentHeightFollowsOnlyTheNextResize)
{
    // Changing the range alone leaves segmentHeight at the 5 computed for 7 segments.
    bar.setRange(0, 10);
    EXPECT_EQ(bar.segmentHeight(), 5);
    bar.setFixedSize(10, 64);
    // The wait covers a resize that a shown top-level window may apply later.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar.height() == 64; }, 5000));
    EXPECT_EQ(bar.segmentHeight(), (2 + 64 - 2) / 10 - 2);
}

TEST(SegmentedLevelBar, EmptyRangePaintsNoSegments)
{
    QSegmentedLevelBar bar;
    // With the empty range 3..3 nothing is painted, not even unlit segments, so every pixel must
    // remain magenta.
    bar.setRange(3, 3);
    bar.setFixedSize(10, 54);
    showAndWait(bar);
    bar.setValue(3);
    const QImage image = paintOverBackground(bar);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), kBackground);

    QGradualLevelBar gradual;
    gradual.setRange(5, 5);
    // A zero and a negative size, together with range 5..5, must still give zero segments and a
    // blank bar.
    gradual.setSegmentSize(0, -1);
    gradual.setFixedSize(9, 96);
    showAndWait(gradual);
    EXPECT_EQ(gradual.segmentCount(), 0);
    const QImage empty = paintOverBackground(gradual);
    EXPECT_EQ(empty.pixel(4, 1), kBackground);
}
