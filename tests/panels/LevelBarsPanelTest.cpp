/*
 * Checks the level meter panel. It has six meters, for inputs A and B and outputs 1 to 4, each
 * with a 0 to 7 range and green, yellow and red steps at 5, 6 and 7. The panel signals a level
 * request on every fifth tick, copies the device's levels into the meters only on a level refresh,
 * and zeroes the meters on disconnect.
 */
#include "PanelFixture.h"

#include "device/CommandCode.h"
#include "ui/CWidgetLevelBars.h"

#include <QSignalSpy>

#include <array>

namespace {

class LevelBarsPanel : public CoreFixture
{
protected:
    LevelBarsPanel() : m_panel(std::make_unique<CWidgetLevelBars>()) {}

    // These six are the meters the tests read. The levels stored for outputs 5 and 6 have no place
    // among them.
    std::array<QLevelBar*, 6> meters() const
    {
        return {m_panel->levelBar_in1,  m_panel->levelBar_in2,  m_panel->levelBar_out1,
                m_panel->levelBar_out2, m_panel->levelBar_out3, m_panel->levelBar_out4};
    }

    // Levels of inputs A, B and outputs 1 to 6 as a level reply stores them.
    void storeLevels(const std::array<int, 8>& levels)
    {
        device()->setInputLevel(0, levels[0]);
        device()->setInputLevel(1, levels[1]);
        for (int ch = 0; ch < 6; ++ch)
            device()->setOutputLevel(ch, levels[2 + ch]);
    }

    std::unique_ptr<CWidgetLevelBars> m_panel;
};

TEST_F(LevelBarsPanel, MetersRangeAndColours)
{
    for (QLevelBar* meter : meters())
    {
        EXPECT_EQ(meter->minimum(), 0);
        EXPECT_EQ(meter->maximum(), 7);
        EXPECT_EQ(meter->value(), 0);
        ASSERT_EQ(meter->colors().size(), 3);
        EXPECT_EQ(meter->colors()[0].threshold, 5);
        EXPECT_EQ(meter->colors()[0].color, QColor(Qt::green).rgb());
        EXPECT_EQ(meter->colors()[1].threshold, 6);
        EXPECT_EQ(meter->colors()[1].color, QColor(Qt::yellow).rgb());
        EXPECT_EQ(meter->colors()[2].threshold, 7);
        EXPECT_EQ(meter->colors()[2].color, QColor(Qt::red).rgb());
    }
}

TEST_F(LevelBarsPanel, AsksForLevelsOnEveryFifthTickOnly)
{
    // The spy watches the panel's own request signal rather than device calls, so it sees requests
    // even though no level command goes out.
    QSignalSpy requests(m_panel.get(), &CWidgetLevelBars::notifyTimeOut);
    std::vector<int> requestTicks;
    for (int t = 1; t <= 16; ++t)
    {
        const qsizetype before = requests.count();
        tick();
        // A tick counts as a request tick when the signal count grew during it. Over 16 ticks only
        // ticks 5, 10 and 15 qualify.
        if (requests.count() > before)
            requestTicks.push_back(t);
    }
    EXPECT_EQ(requestTicks, (std::vector<int>{5, 10, 15}));
}

TEST_F(LevelBarsPanel, ShowsTheReportedLevelsClampedToFullScale)
{
    // Output 4's level of 9 lies above the meter maximum and shows as 7, while the levels that fit
    // show unchanged.
    storeLevels({1, 2, 3, 4, 5, 9, 6, 6});
    device()->refreshObservers(CMD_LEVELS, 0, 0);
    std::vector<int> shown;
    for (QLevelBar* meter : meters())
        shown.push_back(meter->value());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 7}));
}

TEST_F(LevelBarsPanel, DisconnectZeroesAndOtherCodesLeaveTheMeters)
{
    storeLevels({4, 4, 4, 4, 4, 4, 4, 4});
    device()->refreshObservers(CMD_LEVELS, 0, 0);
    storeLevels({1, 1, 1, 1, 1, 1, 1, 1});
    // These codes leave the meters at 4 although the device now stores 1, because only a level
    // refresh copies levels in.
    for (int cmd : {CMD_REFRESH_ALL, CMD_IN_GAIN, CMD_CONNECT})
    {
        device()->refreshObservers(cmd, 0, 0);
        for (QLevelBar* meter : meters())
            EXPECT_EQ(meter->value(), 4) << "code " << cmd;
    }
    for (int round = 0; round < 2; ++round) // also when they already are at 0
    {
        device()->refreshObservers(CMD_DISCONNECT, 0, 0);
        for (QLevelBar* meter : meters())
            EXPECT_EQ(meter->value(), 0);
    }
}

TEST_F(LevelBarsPanel, OfflineTicksRequestNothingFromTheDevice)
{
    storeLevels({3, 3, 3, 3, 3, 3, 3, 3});
    // Fifteen ticks include three fifth ticks, yet no level command goes out. With no level
    // refresh, the meters stay at 0 despite the stored 3s.
    tick(15);
    EXPECT_EQ(calls(CMD_LEVELS), 0) << "no level command while disconnected";
    for (QLevelBar* meter : meters())
        EXPECT_EQ(meter->value(), 0);
}

} // namespace
