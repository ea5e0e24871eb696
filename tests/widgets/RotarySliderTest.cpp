/*
 * Drives the rotary knob with mouse events on a shown 50 x 50 widget and checks the value, the
 * slider-down state and the signals it emits. Only vertical movement counts: each pixel up adds
 * one unit and each pixel down takes one away. Each step is measured from the last position and
 * clamped into range. dragValue does that arithmetic without storing a value, and angle maps the
 * value onto a 270-degree sweep.
 */
#include "display/QRotarySlider.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

class RotarySliderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        knob.setFixedSize(50, 50);
        knob.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&knob));
    }

    QRotarySlider knob;
};

} // namespace

TEST_F(RotarySliderFixture, Defaults)
{
    EXPECT_EQ(knob.focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(knob.hasTracking());
    EXPECT_STREQ(knob.metaObject()->className(), "QRotarySlider");
}

TEST_F(RotarySliderFixture, VerticalDragOneUnitPerPixel)
{
    // Press at the first point, move through the others, release at the last one.
    struct Row { int minimum; int maximum; int start; std::vector<QPoint> path; std::vector<int> valuesAfterMoves; };
    // Trace of the second row: 5 minus 30 pixels down clamps to 0, then 2 up gives 2, not -23,
    // because each move starts from the clamped value. In the third row, 30 + 38 clamps to 35,
    // then 18 down gives 17.
    const Row rows[] = {
        {0, 394, 100, {{25, 25}, {25, 15}}, {110}},
        {0, 35, 5, {{25, 10}, {25, 40}, {25, 38}}, {0, 2}}, // reverses at once at the bottom of the range
        {0, 35, 30, {{25, 40}, {25, 2}, {25, 20}}, {35, 17}},
        {0, 100, 50, {{25, 25}, {30, 26}, {40, 24}}, {49, 51}}, // only the vertical part counts
    };
    for (const Row& r : rows) {
        knob.setRange(r.minimum, r.maximum);
        knob.setValue(r.start);
        // The press only sets the slider down; the value first moves on a move event.
        QTest::mousePress(&knob, Qt::LeftButton, {}, r.path.front());
        EXPECT_TRUE(knob.isSliderDown());
        EXPECT_EQ(knob.value(), r.start);
        for (size_t i = 1; i < r.path.size(); ++i) {
            QTest::mouseMove(&knob, r.path[i]);
            EXPECT_EQ(knob.value(), r.valuesAfterMoves[i - 1]) << "start " << r.start << " move " << i;
        }
        // The release is at the last move's point, so it adds no movement.
        QTest::mouseRelease(&knob, Qt::LeftButton, {}, r.path.back());
        EXPECT_FALSE(knob.isSliderDown());
        EXPECT_EQ(knob.value(), r.valuesAfterMoves.back()) << "start " << r.start;
    }
}

TEST_F(RotarySliderFixture, PressAndReleaseWithoutMovingChangesNothing)
{
    knob.setRange(0, 100);
    knob.setValue(40);
    QSignalSpy changed(&knob, &QAbstractSlider::valueChanged);
    QTest::mousePress(&knob, Qt::RightButton, {}, QPoint(20, 20));
    // With no movement between press and release there is no change and no signal.
    QTest::mouseRelease(&knob, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(knob.value(), 40);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(RotarySliderFixture, HorizontalDragChangesNothing)
{
    knob.setRange(0, 100);
    knob.setValue(40);
    QSignalSpy changed(&knob, &QAbstractSlider::valueChanged);
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(5, 25));
    // y stays 25 throughout, so 44 pixels of sideways drag add nothing.
    QTest::mouseMove(&knob, QPoint(30, 25));
    QTest::mouseMove(&knob, QPoint(49, 25));
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(49, 25));
    EXPECT_EQ(knob.value(), 40);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(RotarySliderFixture, MovesEmitAtOnceAndReleaseTakesTheLastMovement)
{
    knob.setRange(0, 100);
    knob.setValue(50);
    QSignalSpy changed(&knob, &QAbstractSlider::valueChanged);
    QSignalSpy released(&knob, &QAbstractSlider::sliderReleased);
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(25, 25));
    QTest::mouseMove(&knob, QPoint(25, 20));
    ASSERT_EQ(changed.count(), 1);
    // Tracking is on by default, so the five-pixel move up emits 55 at once, before any release.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 55);
    // Released three pixels higher than the last move: the release applies those too.
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(25, 17));
    EXPECT_EQ(knob.value(), 58);
    EXPECT_EQ(released.count(), 1);
}

TEST(RotarySlider, DragValueRemembersThePosition)
{
    QRotarySlider knob;
    knob.setRange(0, 100);
    knob.setValue(50);
    // dragValue adds the vertical distance from the point it last saw to value(), then remembers
    // the new point.
    EXPECT_EQ(knob.dragValue(QPoint(0, 0)), 50);   // the start position: unchanged
    EXPECT_EQ(knob.dragValue(QPoint(3, -10)), 60); // ten up
    EXPECT_EQ(knob.value(), 50);                   // dragValue only computes
    EXPECT_EQ(knob.dragValue(QPoint(3, -10)), 50); // the same position again
    // The base is value(), still 50, not the 60 returned before: 50 - 6 = 44.
    EXPECT_EQ(knob.dragValue(QPoint(7, -4)), 44);  // six down from the remembered one
}

TEST(RotarySlider, AngleFollowsTheValue)
{
    struct Row { int minimum; int maximum; int value; double angle; };
    // The rows fit 270 x (value - minimum) / (maximum - minimum). For example, 0 of -10..10 is
    // halfway, 135 degrees, and 65 of 65..394 is the minimum, 0 degrees.
    const Row rows[] = {
        {0, 100, 0, 0.0}, {0, 100, 100, 270.0}, {0, 100, 50, 135.0},
        {0, 35, 35, 270.0}, {65, 394, 65, 0.0}, {-10, 10, 0, 135.0},
        {5, 5, 5, 0.0}, // an empty range draws the pointer at its stored position
    };
    for (const Row& r : rows) {
        QRotarySlider knob;
        knob.setRange(r.minimum, r.maximum);
        knob.setValue(r.value);
        EXPECT_DOUBLE_EQ(knob.angle(), r.angle) << r.minimum << ".." << r.maximum << " at " << r.value;
    }
}

TEST(RotarySlider, PaintsNothingWithoutItsImages)
{
    // This test program has no image resources: the knob paints nothing and does not fail.
    QRotarySlider knob;
    knob.setFixedSize(50, 50);
    knob.setRange(5, 5);
    QImage image(knob.size(), QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    // Only DrawChildren is passed, so the background is not drawn and any change to the fill would
    // come from the knob's own painting.
    knob.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(1, 2, 3));
}
