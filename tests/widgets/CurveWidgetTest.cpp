/*
 * Checks CHoverPoint's geometry and painting, and CCurveWidget's hit testing, selection, dragging,
 * wheel handling and the order of its curves and points. Events are sent to a real widget, and the
 * widget's effects are read through signal spies, point state and rendered pixels. RecordingCurve
 * logs each alpha change, render and draw into a vector shared by all curves of a test, so the
 * order of calls across curves can be compared as plain strings. In the lists, the first point is
 * the one in front; the last curve is painted on top.
 */
#include "display/CCurveWidget.h"
#include "display/CHoverPoint.h"
#include "display/IAUDIOCURVE.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A curve that records every call into a shared log and paints its whole area in one colour.
class RecordingCurve : public IAUDIOCURVE
{
public:
    // The log is not owned and must outlive the curve. The default transparent colour leaves the
    // painted area as it was.
    RecordingCurve(std::string name, std::vector<std::string>* log, QColor color = Qt::transparent)
        : m_name(std::move(name)), m_log(log), m_color(color)
    {
    }

    void draw(QPainter* painter) override
    {
        m_log->push_back(m_name + ".draw");
        // A hidden curve still logs its draw, so tests see the call even when nothing is painted.
        if (m_visible)
            painter->fillRect(QRect(0, 0, 1000, 1000), m_color);
    }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }
    void setLineAlpha(double alpha) override
    {
        m_lineAlpha = alpha;
        // std::to_string prints six decimals, for example 0.15 as "0.150000". line() and fill()
        // format the same way, so expected strings match exactly.
        m_log->push_back(m_name + ".line " + std::to_string(alpha));
    }
    void setFillAlpha(double alpha) override
    {
        m_fillAlpha = alpha;
        m_log->push_back(m_name + ".fill " + std::to_string(alpha));
    }
    void render() override { m_log->push_back(m_name + ".render"); }

    // Public so that tests can read the last alpha set; -1 means it was never set.
    double m_lineAlpha = -1.0;
    double m_fillAlpha = -1.0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    QColor m_color;
    bool m_visible = true;
};

std::string line(const char* name, double alpha)
{
    return std::string(name) + ".line " + std::to_string(alpha);
}
std::string fill(const char* name, double alpha)
{
    return std::string(name) + ".fill " + std::to_string(alpha);
}

CHoverPoint* pointOf(const QSignalSpy& spy, int index)
{
    // The first argument of the signal's index-th emission.
    return spy.at(index).at(0).value<CHoverPoint*>();
}

void sendWheel(QWidget* widget, QPoint pos, int deltaY)
{
    // The wheel turn is in angleDelta, with no pixel delta. sendEvent delivers it at once, without
    // the window system.
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Sends a move with the left button held, as a drag delivers it.
void sendDragMove(QWidget* widget, QPoint pos)
{
    // No button changed, but the left one is held, as Qt reports a move during a drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class CurveWidgetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed size keeps every coordinate used below, up to (400, 109), inside the widget.
        // Waiting for exposure lets QTest's mouse events reach a shown window.
        widget.setFixedSize(451, 143);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    // Three points in list order a, b, c; a and b overlap around (205, 55).
    void addThreePoints()
    {
        // The rects are a 190..209 x 40..59, b 200..219 x 50..69 and c 390..409 x 90..109.
        a.setPos(200, 50);
        b.setPos(210, 60);
        c.setPos(400, 100);
        widget.addHoverPoint(&a);
        widget.addHoverPoint(&b);
        widget.addHoverPoint(&c);
    }

    CCurveWidget widget;
    CHoverPoint a;
    CHoverPoint b;
    CHoverPoint c;
};

} // namespace

TEST(HoverPoint, DefaultsAndRect)
{
    CHoverPoint point;
    EXPECT_EQ(point.x(), 0);
    EXPECT_EQ(point.y(), 0);
    // The rect spans half the size on either side of the position: 100 - 10 = 90 and 50 - 10 = 40.
    EXPECT_EQ(point.width(), 20);
    EXPECT_EQ(point.height(), 20);
    EXPECT_TRUE(point.isVisible());
    EXPECT_FALSE(point.isSelected());
    EXPECT_EQ(point.textColor(), QColor(Qt::black));
    EXPECT_EQ(point.activeImage(), nullptr);

    point.setPos(100, 50);
    EXPECT_EQ(point.rect(), QRect(90, 40, 20, 20)); // columns 90..109, rows 40..59
    // Both offsets use half the height.
    point.setSize(30, 10);
    EXPECT_EQ(point.rect(), QRect(95, 45, 30, 10));
    point.setSize(7, 7);
    // 7 / 2 is 3 in integer division, giving 97 and 47.
    EXPECT_EQ(point.rect(), QRect(97, 47, 7, 7));
}

TEST_F(CurveWidgetFixture, PressHitAreaIncludesEdges)
{
    struct Row { QPoint at; bool hit; };
    // Both edges count: columns 90 and 109 hit, while 89 and 110 miss.
    const Row rows[] = {
        {{90, 40}, true},  {{109, 59}, true}, {{100, 50}, true}, {{109, 40}, true}, {{90, 59}, true},
        {{89, 50}, false}, {{110, 50}, false}, {{100, 39}, false}, {{100, 60}, false},
    };
    CHoverPoint point;
    point.setPos(100, 50);
    widget.addHoverPoint(&point);
    for (const Row& r : rows) {
        // Reset on every row, so a hit does not carry its selection into the next row.
        point.setSelected(false);
        QSignalSpy activated(&widget, &CCurveWidget::hoverActived);
        QTest::mousePress(&widget, Qt::LeftButton, {}, r.at);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, r.at);
        EXPECT_EQ(activated.count(), r.hit ? 1 : 0) << r.at.x() << "," << r.at.y();
        EXPECT_EQ(point.isSelected(), r.hit) << r.at.x() << "," << r.at.y();
        // The guard keeps pointOf from reading an empty spy.
        if (r.hit && activated.count() == 1) {
            EXPECT_EQ(pointOf(activated, 0), &point);
        }
    }
}

TEST_F(CurveWidgetFixture, WideFlatPointHitsByItsRect)
{
    CHoverPoint point;
    point.setPos(100, 50);
    point.setSize(30, 10);
    widget.addHoverPoint(&point);
    QSignalSpy activated(&widget, &CCurveWidget::hoverActived);
    // (124, 54) is the bottom-right corner of 95..124 x 45..54. (94, 50) lies just left of the
    // rect, though a default 20x20 point at the same position would contain it.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(124, 54));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(124, 54));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(94, 50));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(94, 50));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(CurveWidgetFixture, FrontPointWinsWhereTheyOverlap)
{
    addThreePoints();
    const QPoint overlap(205, 55);
    QSignalSpy activated(&widget, &CCurveWidget::hoverActived);
    QTest::mousePress(&widget, Qt::LeftButton, {}, overlap);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, overlap);
    ASSERT_EQ(activated.count(), 1);
    // a comes first in the list, so it wins at the overlap.
    EXPECT_EQ(pointOf(activated, 0), &a);

    // Moves b to the front, making the list b, a, c.
    widget.setActivePoint(&b);
    QTest::mousePress(&widget, Qt::LeftButton, {}, overlap);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, overlap);
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(pointOf(activated, 1), &b);
    // A press does not reorder the list.
    EXPECT_EQ(widget.points(), (QList<CHoverPoint*>{&b, &a, &c}));
}

TEST_F(CurveWidgetFixture, PressDeselectsTheLastPoint)
{
    addThreePoints();
    a.setSelected(true);
    c.setSelected(true);
    QSignalSpy activated(&widget, &CCurveWidget::hoverActived);
    // Only c, the last point in the list, is deselected, as the checks below show.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(20, 20)); // empty space
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(activated.count(), 0);
    EXPECT_TRUE(a.isSelected());
    EXPECT_FALSE(c.isSelected());
    EXPECT_EQ(widget.draggedPoint(), nullptr);

    c.setSelected(true);
    // (210, 66) misses a, whose rows end at 59, and hits only b. A right press also selects and
    // drags.
    QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(210, 66)); // only b
    EXPECT_TRUE(b.isSelected());
    EXPECT_FALSE(c.isSelected());
    EXPECT_EQ(widget.draggedPoint(), &b);
    QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(210, 66));
    // The dragged point lasts only until the release.
    EXPECT_EQ(widget.draggedPoint(), nullptr);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(pointOf(activated, 0), &b);
}

TEST(CurveWidget, PressWithoutPointsDoesNothing)
{
    CCurveWidget widget;
    widget.resize(100, 100);
    QSignalSpy activated(&widget, &CCurveWidget::hoverActived);
    // There are no points at all.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(CurveWidgetFixture, DragFollowsTheMouseOutsideTheWidget)
{
    addThreePoints();
    QSignalSpy moved(&widget, &CCurveWidget::hoverMoved);
    // Row 105 lies inside c's rows 90..109 only.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(400, 105));
    const QPoint path[] = {{420, 90}, {460, 30}, {500, -20}, {-15, 200}};
    int count = 0;
    for (const QPoint& p : path) {
        QTest::mouseMove(&widget, p);
        ++count;
        // The point follows the mouse exactly, also to negative coordinates outside the widget.
        EXPECT_EQ(QPoint(c.x(), c.y()), p);
        // Exactly one hoverMoved per move.
        ASSERT_EQ(moved.count(), count);
        EXPECT_EQ(pointOf(moved, count - 1), &c);
    }
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(-15, 200));

    // After the release a move, even with a button held, moves nothing.
    sendDragMove(&widget, QPoint(50, 50));
    EXPECT_EQ(QPoint(c.x(), c.y()), QPoint(-15, 200));
    EXPECT_EQ(moved.count(), count);
}

TEST_F(CurveWidgetFixture, DragAfterPressOnEmptySpaceMovesNothing)
{
    addThreePoints();
    QSignalSpy moved(&widget, &CCurveWidget::hoverMoved);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(20, 20));
    // A press on empty space sets no dragged point, so this move reaches none.
    QTest::mouseMove(&widget, QPoint(200, 50));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(200, 50));
    EXPECT_EQ(moved.count(), 0);
    // The zero move count is what shows that no point was dragged.
    EXPECT_EQ(QPoint(a.x(), a.y()), QPoint(200, 50));
}

TEST_F(CurveWidgetFixture, WheelOnlyOverTheSelectedPoint)
{
    addThreePoints();
    QSignalSpy up(&widget, &CCurveWidget::hoverWheelUp);
    QSignalSpy down(&widget, &CCurveWidget::hoverWheelDown);

    struct Row { QPoint at; int delta; CHoverPoint* up; CHoverPoint* down; };
    b.setSelected(true); // a is in front of b at the overlap, and not selected
    const Row rows[] = {
        {{210, 66}, 120, &b, nullptr},       // only b
        {{210, 66}, -120, nullptr, &b},
        {{210, 66}, 0, nullptr, &b},         // a zero delta counts as down
        {{205, 55}, 120, nullptr, nullptr},  // a is in front there and not selected
        {{400, 100}, 120, nullptr, nullptr}, // c not selected
        {{20, 20}, 120, nullptr, nullptr},   // empty space
    };
    for (const Row& r : rows) {
        // Cleared per row, so each row's counts stand alone.
        up.clear();
        down.clear();
        sendWheel(&widget, r.at, r.delta);
        // ASSERT ends the test at the first row with a wrong count.
        ASSERT_EQ(up.count(), r.up ? 1 : 0) << r.at.x() << "," << r.at.y() << " delta " << r.delta;
        ASSERT_EQ(down.count(), r.down ? 1 : 0) << r.at.x() << "," << r.at.y() << " delta " << r.delta;
        if (r.up) {
            EXPECT_EQ(pointOf(up, 0), r.up);
        }
        if (r.down) {
            EXPECT_EQ(pointOf(down, 0), r.down);
        }
    }
}

TEST(CurveWidget, ActiveCurveDimsThePreviousAndBrightensTheNew)
{
    std::vector<std::string> log;
    RecordingCurve grid("grid", &log), one("one", &log), two("two", &log);
    CCurveWidget widget;
    widget.addCurve(&grid);
    widget.addCurve(&one);
    widget.addCurve(&two);

    // The previous top curve is dimmed and rendered, then `one` is brightened, rendered and moved
    // to the end; grid is left alone.
    widget.setActiveCurve(&one);
    const std::vector<std::string> expected = {
        fill("two", 0.1), line("two", 0.15), "two.render", fill("one", 0.5), line("one", 1.0), "one.render",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(widget.curves(), (QList<IAUDIOCURVE*>{&grid, &two, &one}));

    // Already on top: no alpha changes, no render.
    log.clear();
    widget.setActiveCurve(&one);
    EXPECT_TRUE(log.empty());

    // Now two is on top, and one gets the dimmed alphas.
    widget.setActiveCurve(&two);
    EXPECT_DOUBLE_EQ(one.m_fillAlpha, 0.1);
    EXPECT_DOUBLE_EQ(one.m_lineAlpha, 0.15);
    EXPECT_DOUBLE_EQ(two.m_fillAlpha, 0.5);
    EXPECT_DOUBLE_EQ(two.m_lineAlpha, 1.0);
    EXPECT_EQ(widget.curves(), (QList<IAUDIOCURVE*>{&grid, &one, &two}));
}

TEST(CurveWidget, ActiveCurveOnAnEmptyListOnlyAppends)
{
    std::vector<std::string> log;
    RecordingCurve one("one", &log);
    CCurveWidget widget;
    // With no previous top curve, only the new curve's three calls appear.
    widget.setActiveCurve(&one);
    const std::vector<std::string> expected = {fill("one", 0.5), line("one", 1.0), "one.render"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(widget.curves(), QList<IAUDIOCURVE*>{&one});
}

TEST(CurveWidget, RemoveAndLowerCurveTakeEveryOccurrence)
{
    std::vector<std::string> log;
    RecordingCurve one("one", &log), two("two", &log), three("three", &log);
    CCurveWidget widget;
    widget.addCurve(&one);
    widget.addCurve(&two);
    // The same curve may be in the list twice.
    widget.addCurve(&one);
    widget.addCurve(&three);
    // lowerCurve moves the curve to the front of the list, which is painted first.
    widget.lowerCurve(&three);
    EXPECT_EQ(widget.curves(), (QList<IAUDIOCURVE*>{&three, &one, &two, &one}));
    // Both occurrences of `one` are removed.
    widget.removeCurve(&one);
    EXPECT_EQ(widget.curves(), (QList<IAUDIOCURVE*>{&three, &two}));
    widget.lowerCurve(&two);
    EXPECT_EQ(widget.curves(), (QList<IAUDIOCURVE*>{&two, &three}));
    // None of these list changes calls into the curves.
    EXPECT_TRUE(log.empty());
}

TEST(CurveWidget, ActivePointMovesToTheFrontAndTakesTheSelection)
{
    CCurveWidget widget;
    CHoverPoint a, b, c;
    // On an empty list the point is inserted and selected.
    widget.setActivePoint(&a); // empty list: only inserted
    EXPECT_TRUE(a.isSelected());
    widget.addHoverPoint(&b);
    widget.addHoverPoint(&c);

    // c leaves the end and goes to the front, taking the selection from a; b was never selected.
    widget.setActivePoint(&c);
    EXPECT_FALSE(a.isSelected());
    EXPECT_TRUE(c.isSelected());
    EXPECT_EQ(widget.points(), (QList<CHoverPoint*>{&c, &a, &b}));

    // Already in front: the selection stays as it is.
    c.setSelected(false);
    b.setSelected(true);
    // Already in front, so neither the selection nor the list changes.
    widget.setActivePoint(&c);
    EXPECT_FALSE(c.isSelected());
    EXPECT_TRUE(b.isSelected());
    EXPECT_EQ(widget.points(), (QList<CHoverPoint*>{&c, &a, &b}));
}

TEST(CurveWidget, PaintsCurvesInOrderAndPointsBackToFront)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a lambda that returns a value.
    auto solidImage = [&dir](const char* name, QColor color) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString blue = solidImage("blue.png", Qt::blue);
    const QString cyan = solidImage("cyan.png", Qt::cyan);
    const QString green = solidImage("green.png", Qt::green);

    std::vector<std::string> log;
    RecordingCurve under("under", &log, Qt::red), over("over", &log, Qt::darkRed);
    CCurveWidget widget;
    widget.resize(451, 143);
    widget.addCurve(&under);
    widget.addCurve(&over);

    CHoverPoint front, back;
    for (CHoverPoint* p : {&front, &back}) {
        p->setInactiveImage(blue);
        p->setActiveImage(cyan);
    }
    // Back's inactive image becomes green, so back can be told from front where they do not
    // overlap.
    back.setInactiveImage(green);
    // Front covers 90..109 x 40..59 and back covers 100..119 x 50..69. (105, 55) lies in both,
    // (115, 65) only in back and (5, 5) in neither.
    front.setPos(100, 50);
    back.setPos(110, 60);
    widget.addHoverPoint(&front);
    // front is added first, so it is in front of the list.
    widget.addHoverPoint(&back);

    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(log, (std::vector<std::string>{"under.draw", "over.draw"}));
    // Both curves fill the whole area, and over is drawn last.
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::darkRed).rgb());     // the last curve on top
    // Points are painted back to front, so front lands on top with its inactive blue image.
    EXPECT_EQ(image.pixel(105, 55), QColor(Qt::blue).rgb());     // overlap: the front point
    EXPECT_EQ(image.pixel(115, 65), QColor(Qt::green).rgb());    // the back point alone
    // The image starts at the rect's top-left corner, (90, 40).
    EXPECT_EQ(image.pixel(91, 41), QColor(Qt::blue).rgb());      // top-left of the front image

    front.setSelected(true);
    back.setVisible(false);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // A selected point uses its active image.
    EXPECT_EQ(image.pixel(105, 55), QColor(Qt::cyan).rgb());
    EXPECT_EQ(image.pixel(115, 65), QColor(Qt::darkRed).rgb()); // hidden point paints nothing
}

TEST(HoverPoint, MissingImageAndLabel)
{
    CHoverPoint point;
    point.setActiveImage(":/no/such/image.png");
    point.setInactiveImage("/no/such/file.png");
    // The pointer is set even though the file is missing; the image it holds is null.
    ASSERT_NE(point.activeImage(), nullptr);
    EXPECT_TRUE(point.activeImage()->isNull());
    point.setPos(30, 30);
    point.setText("H");
    point.setTextColor(Qt::white);

    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // The painter ends at the closing brace, before the pixels are read.
        point.paint(&painter); // no image: only the label
    }
    int lit = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            // White text over black gives red above 128. Every such pixel must lie in the point's
            // rect, 20..39 x 20..39.
            if (qRed(image.pixel(x, y)) > 128) {
                ++lit;
                EXPECT_TRUE(point.rect().contains(x, y)) << "label pixel outside the point at " << x << "," << y;
            }
        }
    }
    // More than 5 lit pixels shows that the label was painted at all.
    EXPECT_GT(lit, 5);
}
