#include "RecordingRemoteDevice.h"

#include "device/CLocalDevice.h"
#include "display/ValueCodes.h"
#include "resources/SonvaleResources.h"
#include "ui/CWidgetGraph.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using Call = RecordingRemoteDevice::Call;

constexpr int kZeroDbRow = 47;
// The fixture spreads the bands of every output over these indices (band 3 at 1 kHz) so
// that no two points overlap; all sit at 0 dB.
constexpr int kBandIndices[kEqBandCount] = {80, 160, 238, 300, 360};
constexpr int kDefaultQ = 16;

QPoint centreOf(const CHoverPoint& point)
{
    return QPoint(point.x(), point.y());
}

// The refresh codes the device broadcasts.
struct RefreshLog : IDISPWIDGET
{
    void refresh(int cmd, int, int) override { codes.push_back(cmd); }
    void timeOut() override {}
    std::vector<int> codes;
};

QImage imageOf(const CAudioCurve& curve)
{
    return curve.image() ? curve.image()->copy() : QImage();
}

class GraphPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        panel = std::make_unique<CWidgetGraph>(&device);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        spreadPoints();
    }

    // Bands spread, filters at their ends; then what follows every connect: all curves and
    // points from the model.
    void spreadPoints()
    {
        for (int o = 0; o < kOutputCount; ++o) {
            for (int k = 0; k < kEqBandCount; ++k)
                device.model()->setEQPoint(o, k, kBandIndices[k], kEqGainCodeZeroDb, kDefaultQ);
            device.model()->setHPFFreq(o, 0);
            device.model()->setLPFFreq(o, kFrequencyIndexMax);
        }
        device.refreshObservers(CMD_RECALL_CHAIN, 0, 0);
    }

    QWidget* plot() const { return panel->widgetCurve; }

    // Presses on the point, moves along the path with the button held, releases at the end.
    void drag(const CHoverPoint& point, std::initializer_list<QPoint> path)
    {
        QPoint last = centreOf(point);
        QTest::mousePress(plot(), Qt::LeftButton, {}, last);
        for (const QPoint& pos : path) {
            QTest::mouseMove(plot(), pos);
            last = pos;
        }
        QTest::mouseRelease(plot(), Qt::LeftButton, {}, last);
    }

    void tick() { device.timeOutObservers(); }

    void wheel(const CHoverPoint& point, int delta)
    {
        const QPointF pos = centreOf(point);
        QWheelEvent event(pos, plot()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot(), &event);
    }

    const CHoverPoint& band(int k) const { return panel->bandPoint(k); }

    RecordingRemoteDevice device;
    std::unique_ptr<CWidgetGraph> panel;
};

} // namespace

TEST_F(GraphPanelTest, PointsSitAtTheModelsValuesOfTheCurrentOutput)
{
    // The band at 1 kHz sits at column 271; the high-pass starts at 0, the low-pass at 394.
    for (int k = 0; k < kEqBandCount; ++k)
        EXPECT_EQ(centreOf(band(k)), QPoint(panel->axis().indexToX(kBandIndices[k]), kZeroDbRow)) << "band " << k;
    EXPECT_EQ(centreOf(band(2)), QPoint(271, kZeroDbRow));
    EXPECT_EQ(centreOf(panel->highPassPoint()), QPoint(0, kZeroDbRow));
    EXPECT_EQ(centreOf(panel->lowPassPoint()), QPoint(450, kZeroDbRow));

    device.setEQPoint(1, 3, 119, 240, 16); // 101 Hz, +12 dB on output 2
    device.setHPFFreq(1, 65);
    device.setCurrentBand(3);
    device.setCurrentOutput(1);
    EXPECT_EQ(centreOf(band(3)), QPoint(panel->axis().indexToX(119), panel->axis().dbToY(12.0)));
    EXPECT_EQ(centreOf(band(3)), QPoint(135, 18));
    EXPECT_EQ(centreOf(panel->highPassPoint()), QPoint(74, kZeroDbRow));
    EXPECT_EQ(centreOf(band(0)), QPoint(panel->axis().indexToX(kBandIndices[0]), kZeroDbRow));
}

TEST_F(GraphPanelTest, DragsWriteTheMappedValuesIntoTheModelWithoutSending)
{
    struct DragCase
    {
        const char* name;
        int point; // band 0..4, 5 "H", 6 "L"
        QPoint to;
        int freq;  // expected model index
        int gain;  // expected EqGainCode (bands only)
    };
    const DragCase cases[] = {
        {"vertical drag of the 1 kHz point", 2, QPoint(271, 33), 237, 210},
        {"band to the top", 2, QPoint(271, 0), 237, 240},
        {"band to the bottom", 3, QPoint(271, 142), 237, 0},
        {"band along 0 dB", 4, QPoint(300, kZeroDbRow), 262, 120},
        {"band to the left edge", 0, QPoint(0, kZeroDbRow), 35, 120},
        {"band past the right edge", 1, QPoint(470, 60), 394, 36},
        {"high-pass to the right edge", 5, QPoint(450, kZeroDbRow), 382, -1},
        {"high-pass past the left edge", 5, QPoint(-20, 90), 0, -1},
        {"low-pass to the left edge", 6, QPoint(0, kZeroDbRow), 65, -1},
        {"low-pass to 1 kHz", 6, QPoint(271, 10), 237, -1},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        spreadPoints();
        const CHoverPoint& point = c.point < kEqBandCount ? band(c.point)
                                   : c.point == kEqBandCount ? panel->highPassPoint()
                                                             : panel->lowPassPoint();
        drag(point, {c.to});
        if (c.point < kEqBandCount) {
            EXPECT_EQ(device.currentBand(), c.point);
            EXPECT_EQ(device.eqFreq(0, c.point), c.freq);
            EXPECT_EQ(device.eqGain(0, c.point), c.gain);
            EXPECT_EQ(device.eqQ(0, c.point), kDefaultQ); // the Q stays
        } else if (c.point == kEqBandCount) {
            EXPECT_EQ(device.hpfFreq(0), c.freq);
        } else {
            EXPECT_EQ(device.lpfFreq(0), c.freq);
        }
    }
    EXPECT_TRUE(device.sends.empty());
}

TEST_F(GraphPanelTest, DraggedBandPointFollowsTheBandsOwnLevel)
{
    drag(band(1), {QPoint(200, 30)});
    const int freq = device.eqFreq(0, 1);
    const int gain = device.eqGain(0, 1);
    EXPECT_EQ(freq, 175);  // trunc(200 * 394 / 450)
    EXPECT_EQ(gain, 230);  // +11.0 dB
    // The point snaps to the band's frequency and gain, not to the summed curve.
    EXPECT_EQ(centreOf(band(1)), QPoint(panel->axis().indexToX(freq), panel->axis().dbToY(11.0)));
    EXPECT_NEAR(panel->channelSum(0).response(frequencyHz(freq)), 11.0, 1e-9);
}

TEST_F(GraphPanelTest, BandDragSendsOneEqPointPerTick)
{
    QTest::mousePress(plot(), Qt::LeftButton, {}, centreOf(band(1)));
    QTest::mouseMove(plot(), QPoint(250, 40));
    QTest::mouseMove(plot(), QPoint(260, 35));
    QTest::mouseMove(plot(), QPoint(280, 30));
    tick();
    const Call first{CMD_EQ_POINT, 0, 1, device.eqFreq(0, 1), device.eqGain(0, 1)};
    EXPECT_EQ(first, (Call{CMD_EQ_POINT, 0, 1, 245, 230}));
    ASSERT_EQ(device.sends.size(), 1u);
    EXPECT_EQ(device.sends[0], first);

    // The burst keeps the band active for two more ticks, which find nothing new to send.
    tick();
    tick();
    EXPECT_EQ(device.sends.size(), 1u);

    // The drag goes on: the next tick sends the new value once.
    QTest::mouseMove(plot(), QPoint(300, 60));
    QTest::mouseMove(plot(), QPoint(310, 70));
    tick();
    ASSERT_EQ(device.sends.size(), 2u);
    EXPECT_EQ(device.sends[1], (Call{CMD_EQ_POINT, 0, 1, device.eqFreq(0, 1), device.eqGain(0, 1)}));
    QTest::mouseRelease(plot(), Qt::LeftButton, {}, QPoint(310, 70));

    // Moving to the value last sent sends nothing.
    drag(band(1), {QPoint(310, 70)});
    tick();
    tick();
    EXPECT_EQ(device.sends.size(), 2u);
}

TEST_F(GraphPanelTest, FilterDragsSendOncePerTickWithTheLastIndex)
{
    QTest::mousePress(plot(), Qt::LeftButton, {}, centreOf(panel->highPassPoint()));
    for (int x : {20, 40, 60, 80, 100})
        QTest::mouseMove(plot(), QPoint(x, 50));
    QTest::mouseRelease(plot(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(device.locals.size(), 5u);
    tick();
    ASSERT_EQ(device.sends.size(), 1u);
    EXPECT_EQ(device.sends[0], (Call{CMD_HPF_FREQ, 0, -1, 87, -1})); // trunc(100 * 394 / 450)
    tick();
    EXPECT_EQ(device.sends.size(), 1u);

    drag(panel->lowPassPoint(), {QPoint(400, 50), QPoint(420, 50)});
    tick();
    ASSERT_EQ(device.sends.size(), 2u);
    EXPECT_EQ(device.sends[1], (Call{CMD_LPF_FREQ, 0, -1, 367, -1}));
}

TEST_F(GraphPanelTest, WheelOverABandPointChangesNothing)
{
    drag(band(2), {QPoint(200, 40)});
    tick();
    const std::size_t sends = device.sends.size();
    ASSERT_TRUE(band(2).isSelected());
    wheel(band(2), 120);
    wheel(band(2), -120);
    tick();
    EXPECT_EQ(device.eqQ(0, 2), kDefaultQ);
    EXPECT_EQ(device.sends.size(), sends);
}

TEST_F(GraphPanelTest, PressOnABandPointSelectsTheBand)
{
    QTest::mouseClick(plot(), Qt::LeftButton, {}, centreOf(band(3)));
    EXPECT_EQ(device.currentBand(), 3);
    EXPECT_TRUE(band(3).isSelected());
    EXPECT_EQ(panel->widgetCurve->points().first(), &band(3));

    // A band chosen elsewhere becomes the active point.
    device.setCurrentBand(1);
    EXPECT_TRUE(band(1).isSelected());
    EXPECT_FALSE(band(3).isSelected());
    EXPECT_EQ(panel->widgetCurve->points().first(), &band(1));

    // "H" and "L" choose no band.
    QTest::mouseClick(plot(), Qt::LeftButton, {}, centreOf(panel->highPassPoint()));
    EXPECT_EQ(device.currentBand(), 1);
}

TEST_F(GraphPanelTest, HidingLocksHideCurvesAndPointsAndUnlockingRestoresThem)
{
    QTest::mouseClick(panel->btnCh3, Qt::LeftButton);
    ASSERT_FALSE(panel->channelCurve(2).isVisible());

    struct LockCase
    {
        int lock;
        bool hidden;
    };
    const LockCase cases[] = {{1, false}, {2, true}, {3, false}, {4, true}};
    QPushButton* const buttons[] = {panel->btnCh1, panel->btnCh2, panel->btnCh3, panel->btnCh4};
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock);
        device.setLocked(c.lock, "ABCD");
        EXPECT_FALSE(panel->isEnabled());
        EXPECT_FALSE(plot()->isEnabled());
        for (int o = 0; o < CWidgetGraph::kCurveCount; ++o) {
            const bool visible = !c.hidden && o != 2;
            EXPECT_EQ(panel->channelCurve(o).isVisible(), visible) << "curve " << o;
            EXPECT_EQ(buttons[o]->isChecked(), visible) << "button " << o;
        }
        for (int k = 0; k < kEqBandCount; ++k)
            EXPECT_EQ(band(k).isVisible(), !c.hidden);
        EXPECT_EQ(panel->highPassPoint().isVisible(), !c.hidden);
        EXPECT_EQ(panel->lowPassPoint().isVisible(), !c.hidden);

        device.setLocked(0, "ABCD");
        EXPECT_TRUE(panel->isEnabled());
        EXPECT_TRUE(plot()->isEnabled());
        for (int o = 0; o < CWidgetGraph::kCurveCount; ++o) {
            EXPECT_EQ(panel->channelCurve(o).isVisible(), o != 2) << "curve " << o;
            EXPECT_EQ(buttons[o]->isChecked(), o != 2) << "button " << o;
        }
        EXPECT_TRUE(band(0).isVisible());
        EXPECT_TRUE(panel->lowPassPoint().isVisible());
    }
}

TEST_F(GraphPanelTest, CurveButtonHidesOnlyItsCurve)
{
    for (int o = 0; o < CWidgetGraph::kCurveCount; ++o)
        ASSERT_TRUE(panel->channelCurve(o).isVisible());
    QTest::mouseClick(panel->btnCh3, Qt::LeftButton);
    EXPECT_FALSE(panel->btnCh3->isChecked());
    for (int o = 0; o < CWidgetGraph::kCurveCount; ++o)
        EXPECT_EQ(panel->channelCurve(o).isVisible(), o != 2) << "curve " << o;
    EXPECT_TRUE(band(0).isVisible());
    EXPECT_TRUE(panel->highPassPoint().isVisible());

    // Refreshes keep the user's choice.
    device.refreshObservers(CMD_REFRESH_ALL, 0, 0);
    device.setCurrentOutput(2);
    EXPECT_FALSE(panel->channelCurve(2).isVisible());
    EXPECT_FALSE(panel->btnCh3->isChecked());

    QTest::mouseClick(panel->btnCh3, Qt::LeftButton);
    EXPECT_TRUE(panel->channelCurve(2).isVisible());
    EXPECT_TRUE(panel->btnCh3->isChecked());
}

TEST_F(GraphPanelTest, ChannelCopyRerendersTheTargetCurveAndMovesPointsOnlyForTheCurrentOutput)
{
    device.setEQPoint(0, 2, 200, 200, 16); // +8 dB at index 200 on output 1
    device.setCurrentOutput(0);
    const QPoint bandBefore = centreOf(band(2));
    QImage before[CWidgetGraph::kCurveCount];
    for (int o = 0; o < CWidgetGraph::kCurveCount; ++o)
        before[o] = imageOf(panel->channelCurve(o));

    device.copyOutput(0, 2); // to output 3, not the current one
    EXPECT_NEAR(panel->channelSum(2).response(frequencyHz(200)), 8.0, 1e-9);
    EXPECT_NE(imageOf(panel->channelCurve(2)), before[2]);
    EXPECT_EQ(imageOf(panel->channelCurve(1)), before[1]);
    EXPECT_EQ(imageOf(panel->channelCurve(3)), before[3]);
    EXPECT_EQ(centreOf(band(2)), bandBefore);

    // A copy onto the current output moves its points.
    device.setEQPoint(1, 2, 100, 60, 16); // -6 dB at index 100 on output 2
    device.copyOutput(1, 0);
    EXPECT_EQ(centreOf(band(2)), QPoint(panel->axis().indexToX(100), panel->axis().dbToY(-6.0)));
    EXPECT_NEAR(panel->channelSum(0).response(frequencyHz(100)), -6.0, 1e-9);
}

TEST_F(GraphPanelTest, LinkedEditRerendersBothCurvesAndMovesOnlyTheCurrentOutputsPoint)
{
    device.setOutputLink(1); // layout 0: outputs 1 and 3 are partners
    ASSERT_EQ(device.pairedOutput(0), 2);
    device.setCurrentBand(1);
    QImage before[CWidgetGraph::kCurveCount];
    for (int o = 0; o < CWidgetGraph::kCurveCount; ++o)
        before[o] = imageOf(panel->channelCurve(o));

    device.setEQGain(0, 1, 180); // +6 dB, mirrored to output 3
    EXPECT_EQ(device.eqGain(2, 1), 180);
    EXPECT_NE(imageOf(panel->channelCurve(0)), before[0]);
    EXPECT_NE(imageOf(panel->channelCurve(2)), before[2]);
    EXPECT_EQ(imageOf(panel->channelCurve(1)), before[1]);
    EXPECT_EQ(imageOf(panel->channelCurve(3)), before[3]);
    EXPECT_NEAR(panel->channelSum(2).response(frequencyHz(kBandIndices[1])), 6.0, 1e-9);
    EXPECT_EQ(centreOf(band(1)), QPoint(panel->axis().indexToX(kBandIndices[1]), panel->axis().dbToY(6.0)));

    // The same for a drag and for the high-pass.
    drag(band(1), {QPoint(150, 40)});
    EXPECT_EQ(device.eqFreq(2, 1), device.eqFreq(0, 1));
    EXPECT_DOUBLE_EQ(panel->channelSum(2).response(frequencyHz(device.eqFreq(0, 1))),
                     panel->channelSum(0).response(frequencyHz(device.eqFreq(0, 1))));
    drag(panel->highPassPoint(), {QPoint(100, kZeroDbRow)});
    EXPECT_EQ(device.hpfFreq(2), 87);
    EXPECT_DOUBLE_EQ(panel->channelSum(2).response(20.0), panel->channelSum(0).response(20.0));
    EXPECT_LT(panel->channelSum(2).response(20.0), -3.0);
    // Only the current output is sent; the device mirrors on its own.
    tick();
    for (const Call& call : device.sends)
        EXPECT_EQ(call.ch, 0);
}

TEST_F(GraphPanelTest, CurrentOutputChangeActivatesItsCurveAndMovesThePoints)
{
    device.setEQPoint(3, 4, 300, 150, 16);
    device.setLPFFreq(3, 330);
    device.setCurrentOutput(3);
    EXPECT_EQ(panel->widgetCurve->curves().last(), static_cast<const IAUDIOCURVE*>(&panel->channelCurve(3)));
    EXPECT_DOUBLE_EQ(panel->channelCurve(3).fillAlpha(), 0.5);
    EXPECT_DOUBLE_EQ(panel->channelCurve(0).fillAlpha(), 0.1);
    EXPECT_EQ(centreOf(band(4)), QPoint(panel->axis().indexToX(300), panel->axis().dbToY(3.0)));
    EXPECT_EQ(centreOf(panel->lowPassPoint()), QPoint(panel->axis().indexToX(330), kZeroDbRow));
    EXPECT_EQ(panel->widgetCurve->points().first(), &panel->lowPassPoint());
}

// A drag back to the value last sent for a band is sent again when something else (another
// output, another panel) moved the band in between.
TEST_F(GraphPanelTest, DragBackToALastSentPointIsSentAfterAnotherRoadChangedTheBand)
{
    const QPoint target(200, 30);
    drag(band(1), {target});
    tick();
    ASSERT_EQ(device.sends.size(), 1u);
    const Call sent = device.sends[0];

    // The output panel changes the band; the graph then drags it back to the same point.
    device.setEQFreq(0, 1, 300);
    drag(band(1), {target});
    tick();
    ASSERT_EQ(device.sends.size(), 2u);
    EXPECT_EQ(device.sends[1], sent);

    // The same point on another output goes to that output.
    device.setCurrentOutput(1);
    drag(band(1), {target});
    tick();
    ASSERT_EQ(device.sends.size(), 3u);
    EXPECT_EQ(device.sends[2], (Call{CMD_EQ_POINT, 1, 1, sent.index, sent.code}));

    // Back on output 1, whose band still holds what was sent: nothing new.
    device.setCurrentOutput(0);
    drag(band(1), {target});
    tick();
    EXPECT_EQ(device.sends.size(), 3u);
}

TEST_F(GraphPanelTest, DragPendingWhenTheOutputChangesIsSentForTheDraggedOutput)
{
    drag(band(3), {QPoint(350, 20)});
    drag(panel->highPassPoint(), {QPoint(60, kZeroDbRow)});
    drag(panel->lowPassPoint(), {QPoint(420, kZeroDbRow)});
    const Call bandCall{CMD_EQ_POINT, 0, 3, device.eqFreq(0, 3), device.eqGain(0, 3)};
    const Call highCall{CMD_HPF_FREQ, 0, -1, device.hpfFreq(0), -1};
    const Call lowCall{CMD_LPF_FREQ, 0, -1, device.lpfFreq(0), -1};
    device.setCurrentOutput(1);
    tick();
    ASSERT_EQ(device.sends.size(), 3u);
    EXPECT_EQ(device.sends[0], bandCall);
    EXPECT_EQ(device.sends[1], lowCall);
    EXPECT_EQ(device.sends[2], highCall);
    EXPECT_EQ(device.eqFreq(1, 3), kBandIndices[3]); // output 2 untouched
    tick();
    EXPECT_EQ(device.sends.size(), 3u);
}

// Drag moves the tick has not worked off yet are forgotten when new values arrive from
// outside: the tick then sends nothing over the recalled or copied values.
TEST_F(GraphPanelTest, PendingDragsAreNotSentOverValuesFromOutside)
{
    char name[16];
    std::copy_n("Stored          ", 16, name);
    device.storeProgram(2, name);
    struct Row
    {
        const char* name;
        std::function<void(CRemoteDevice&)> refresh;
    };
    const Row rows[] = {
        {"preset recall", [](CRemoteDevice& d) { d.recallPreset(1, 0, 0); }},
        {"program recall", [](CRemoteDevice& d) { d.recallProgram(2); }},
        {"copy onto the shown output", [](CRemoteDevice& d) { d.copyOutput(2, 0); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        spreadPoints();
        device.setEQPoint(2, 1, 300, 200, kDefaultQ); // the copy's source differs from output 1
        device.setCurrentBand(1);
        drag(band(1), {QPoint(200, 30), QPoint(210, 25), QPoint(220, 20)});
        tick();
        drag(panel->highPassPoint(), {QPoint(60, kZeroDbRow)});
        drag(panel->lowPassPoint(), {QPoint(420, kZeroDbRow)});
        device.sends.clear();
        row.refresh(device);
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_TRUE(device.sends.empty()) << device.sends.size() << " sends, first " << device.sends.front();
    }
}

// Pressing the point of the band already selected selects nothing anew: no refresh 44, which
// would reload the output panel's EQ editor over an edit not yet sent.
TEST_F(GraphPanelTest, PressOnTheSelectedBandsPointCallsNothing)
{
    device.setCurrentBand(3);
    device.setCurrentOutput(0); // "L" becomes the active point
    RefreshLog log;
    device.addObserver(&log);
    QTest::mouseClick(plot(), Qt::LeftButton, {}, centreOf(band(3)));
    device.removeObserver(&log);
    EXPECT_TRUE(log.codes.empty()) << "first code " << log.codes.front();
    EXPECT_EQ(device.currentBand(), 3);
    EXPECT_TRUE(band(3).isSelected());
    EXPECT_EQ(panel->widgetCurve->points().first(), &band(3)) << "the pressed point is the active one";
}
