#include "ShellTestSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetOutChannel.h"
#include "ui/Startup.h"

#include <QAbstractSlider>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kGenerousMs = 10000;

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override { resetDeviceState(); }
    void TearDown() override { resetDeviceState(); }

    // The window's tick, run by the test: the window's own timer only runs while an event
    // loop turns, which these tests never let happen between an edit and the tick.
    static void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            device()->timeOutObservers();
    }
    // Moves a slider or knob as the arrow keys do, one step per press.
    static void stepTo(QAbstractSlider* control, int value)
    {
        for (int presses = 0; presses < 1000 && control->value() != value; ++presses)
            QTest::keyClick(control, control->value() < value ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(control->value(), value) << control->objectName().toStdString();
    }
};

TEST(WindowPlacement, CentresTheClientAreaOnTheDesktop)
{
    struct Row
    {
        QSize desktop;
        QPoint expected;
    };
    const Row rows[] = {
        {{1280, 1024}, {240, 212}},
        {{1920, 1080}, {560, 240}},
        {{800, 600}, {0, 0}},
        {{799, 600}, {0, 0}},   // (799 - 800) / 2 truncates to 0
        {{700, 500}, {-50, -50}}, // smaller than the window: beyond the top left
        {{801, 603}, {0, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(centredPosition(QSize(800, 600), row.desktop), row.expected)
            << row.desktop.width() << "x" << row.desktop.height();
}

TEST(WindowPlacement, MissingStyleSheetGivesNoText)
{
    EXPECT_TRUE(loadStyleSheet(QStringLiteral(":/stylesheet/missing.txt")).isEmpty());
    EXPECT_FALSE(loadStyleSheet(QStringLiteral(":/stylesheet/stylesheet.txt")).isEmpty());
}

TEST_F(MainWindow, IsAFixedWindowHoldingTheDeviceView)
{
    CMainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sonvale V1.0"));
    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    EXPECT_EQ(window.maximumSize(), QSize(800, 600));
    EXPECT_EQ(window.centralWidget(), window.centralwidget);
    ASSERT_NE(window.widget, nullptr);
    EXPECT_EQ(window.widget->parentWidget(), window.centralwidget);
    EXPECT_EQ(window.widget->size(), QSize(800, 580));
}

// Refresh code 0 reaches every observer before the window is placed, styled and shown, so
// the first picture already shows the device's state.
TEST_F(MainWindow, StartUpRefreshesThenCentresStylesAndShows)
{
    CMainWindow window;
    RecordingObserver observer;
    bool visibleAtRefresh = true;
    bool styledAtRefresh = true;
    bool barStateAtRefresh = false;
    observer.onRefresh = [&](int cmd, int, int) {
        if (cmd != CMD_REFRESH_ALL)
            return;
        visibleAtRefresh = window.isVisible();
        styledAtRefresh = !window.styleSheet().isEmpty();
        // The bar handled the same refresh before this observer (registered earlier).
        CWidgetButtons* bar = window.widget->widgetButtons;
        barStateAtRefresh = bar->btnOut1->isChecked() && !bar->btnConnect->isChecked();
    };

    window.widget->widgetButtons->btnOut1->setChecked(false);
    showMainWindow(&window);

    EXPECT_EQ(observer.count(CMD_REFRESH_ALL), 1);
    EXPECT_FALSE(visibleAtRefresh);
    EXPECT_FALSE(styledAtRefresh);
    EXPECT_TRUE(barStateAtRefresh);

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.styleSheet(), loadStyleSheet(QStringLiteral(":/stylesheet/stylesheet.txt")));
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    EXPECT_EQ(window.geometry().topLeft(), centredPosition(QSize(800, 600), desktop));
    EXPECT_EQ(window.size(), QSize(800, 600));
}

TEST_F(MainWindow, TickReachesObserversAlsoDuringAModalDialog)
{
    CMainWindow window;
    RecordingObserver observer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.ticks >= 2; }, kGenerousMs));

    // A modal dialog runs its own event loop; the ticks go on inside it.
    QDialog dialog(&window);
    const int before = observer.ticks;
    int ticksInside = 0;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (observer.ticks >= before + 2)
        {
            ticksInside = observer.ticks - before;
            dialog.reject();
        }
    });
    watcher.start();
    dialog.exec();
    EXPECT_GE(ticksInside, 2);
}

TEST_F(MainWindow, ClosesAtOnceWhileNotConnected)
{
    CMainWindow window;
    window.show();
    RecordingObserver observer;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(observer.refreshes.empty());
}

// The whole window offline, as a user tries it: thirty drag moves of band 2 (what the graph
// does), a tick, band 3 selected, preset 1 recalled. The ticks that follow keep the preset's
// values of band 2 and send nothing for it.
TEST_F(MainWindow, PresetRecalledAfterADragKeepsItsBandValues)
{
    CMainWindow window;
    window.show();
    device()->setCurrentBand(1);
    for (int i = 0; i < 30; ++i)
        device()->setEQPoint(0, 1, 250 + i, 150 + i, device()->eqQ(0, 1));
    device()->timeOutObservers();
    device()->setCurrentBand(2);
    device()->recallPreset(0, 0, 0);
    const int freq = device()->eqFreq(0, 1);
    const int gain = device()->eqGain(0, 1);
    EXPECT_EQ(gain, 120);
    EXPECT_NE(freq, 279);

    RecordingObserver observer;
    for (int i = 0; i < 40; ++i)
        device()->timeOutObservers();
    EXPECT_EQ(device()->eqFreq(0, 1), freq);
    EXPECT_EQ(device()->eqGain(0, 1), gain);
    EXPECT_EQ(observer.count(CMD_EQ_FREQ) + observer.count(CMD_EQ_GAIN) + observer.count(CMD_EQ_POINT), 0);
}

// A knob moved on output 1 and output button 2 clicked before the next tick: the edit goes
// out once, for output 1, and the panel then shows output 2 with its own value.
TEST_F(MainWindow, EditPendingWhenAnotherOutputIsChosenLandsOnceOnItsOwnOutput)
{
    constexpr int band = 1;
    CMainWindow window;
    window.show();
    CWidgetButtons* bar = window.widget->widgetButtons;
    CWidgetOutChannel* panel = window.widget->widgetOut1;
    CRemoteDevice* d = device();

    struct Row
    {
        const char* name;
        QAbstractSlider* knob;
        int base;
        int edited;
        int cmd;
        int arg1; // what the setter's broadcast carries: the output, or the band for EQ codes
        std::function<int(int)> value;
        std::function<void(int, int)> set;
    };
    const Row rows[] = {
        {"output gain", panel->sldrOutGain, 80, 70, CMD_OUT_GAIN, 0, [d](int ch) { return d->outputGain(ch); },
         [d](int ch, int v) { d->setOutputGain(ch, v); }},
        {"EQ gain", panel->sldrOutEQGain, 120, 150, CMD_EQ_GAIN, band,
         [d](int ch) { return d->eqGain(ch, band); }, [d](int ch, int v) { d->setEQGain(ch, band, v); }},
        {"delay", panel->sldrOutDelay, 0, 100, CMD_OUT_DELAY, 0, [d](int ch) { return d->outputDelay(ch); },
         [d](int ch, int v) { d->setOutputDelay(ch, v); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        QTest::mouseClick(bar->btnOut1, Qt::LeftButton);
        d->setCurrentBand(band);
        row.set(0, row.base);
        row.set(1, row.base);
        tick(10);
        ASSERT_EQ(d->currentOutput(), 0);
        ASSERT_EQ(row.knob->value(), row.base);

        RecordingObserver observer;
        stepTo(row.knob, row.edited);
        QTest::mouseClick(bar->btnOut2, Qt::LeftButton);
        tick(20);

        EXPECT_EQ(d->currentOutput(), 1);
        EXPECT_EQ(row.value(0), row.edited) << "output 1 keeps the edit";
        EXPECT_EQ(row.value(1), row.base) << "output 2 is untouched";
        EXPECT_EQ(observer.count(row.cmd), 1) << "sent exactly once";
        EXPECT_TRUE(observer.received(row.cmd, row.arg1, 0));
        EXPECT_EQ(row.knob->value(), row.base) << "the panel shows output 2";
        row.set(0, row.base);
    }
}

// With LINK on, input A moved and then input B (or B, then A) within one tick: both inputs
// take the value moved last, also when that move ends back on the device's value, and the
// value moved first never reaches the device.
TEST_F(MainWindow, LinkedInputsTakeTheValueMovedLast)
{
    CMainWindow window;
    window.show();
    CWidgetDevice* view = window.widget;
    ASSERT_EQ(view->widgetInGain1->input(), 0);
    ASSERT_EQ(view->widgetInGain2->input(), 1);
    QTest::mouseClick(view->widgetButtons->btnInLink, Qt::LeftButton);
    ASSERT_EQ(device()->inputLink(), 1);

    // Both inputs start at kStart. The last input is moved through its values in turn; when it
    // ends back on the device's value, nothing goes out and the first input's move is dropped.
    constexpr int kStart = 80;
    struct Row
    {
        const char* name;
        CWidgetInGain* first;
        int firstValue;
        CWidgetInGain* last;
        std::vector<int> lastMoves;
    };
    const Row rows[] = {
        {"A, then B", view->widgetInGain1, 50, view->widgetInGain2, {62}},
        {"B, then A", view->widgetInGain2, 50, view->widgetInGain1, {62}},
        {"A, then B away and back onto the device's value", view->widgetInGain1, 75, view->widgetInGain2, {81, kStart}},
        {"B, then A away and back onto the device's value", view->widgetInGain2, 75, view->widgetInGain1, {81, kStart}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        device()->setInputGain(0, kStart);
        tick(10);
        ASSERT_EQ(device()->inputGain(1), kStart);

        RecordingObserver observer;
        std::vector<std::pair<int, int>> gainsSeen;
        observer.onRefresh = [&](int cmd, int, int) {
            if (cmd == CMD_IN_GAIN)
                gainsSeen.emplace_back(device()->inputGain(0), device()->inputGain(1));
        };
        stepTo(row.first->sldrInGain, row.firstValue);
        for (int value : row.lastMoves)
            stepTo(row.last->sldrInGain, value);
        tick(20);

        const int lastValue = row.lastMoves.back();
        EXPECT_EQ(device()->inputGain(0), lastValue);
        EXPECT_EQ(device()->inputGain(1), lastValue);
        for (CWidgetInGain* panel : {row.first, row.last})
        {
            EXPECT_EQ(panel->sldrInGain->value(), lastValue) << "input " << panel->input();
            EXPECT_EQ(panel->spbxInGain->value(), lastValue) << "input " << panel->input();
        }
        if (lastValue == kStart)
            EXPECT_EQ(observer.count(CMD_IN_GAIN), 0) << "a gain went out, though the input moved last is at the device's value";
        else
            EXPECT_EQ(observer.count(CMD_IN_GAIN), 2) << "one linked call, broadcast for both inputs";
        for (const std::pair<int, int>& gains : gainsSeen)
        {
            EXPECT_NE(gains.first, row.firstValue) << "the value moved first was sent";
            EXPECT_NE(gains.second, row.firstValue) << "the value moved first was sent";
        }
    }
}

} // namespace
