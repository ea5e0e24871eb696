#include "ShellTestSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/Startup.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kGenerousMs = 10000;

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override { resetDeviceState(); }
    void TearDown() override { resetDeviceState(); }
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

} // namespace
