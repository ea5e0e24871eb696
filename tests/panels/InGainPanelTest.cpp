/*
 * Drives two input-gain panels, one for input A and one for input B, against the shared device and
 * checks when a gain edit reaches it. Slider moves and confirmed typed values go out once, on the
 * next tick, with the latest value. Refreshes reload the controls without being sent back. The
 * lock type enables the controls and colours the spin box. The fixture builds both panels, loads
 * them with a full refresh, lets three ticks pass and forgets the calls, so every test starts from
 * both inputs at code 80 with nothing counted.
 */
#include "PanelFixture.h"

#include "device/CommandCode.h"
#include "ui/CWidgetInGain.h"

#include <QSignalBlocker>
#include <QTest>

#include <functional>

namespace {

// These are the sheets the panel is expected to put on its spin box for each lock type. They are
// compared as exact strings, spaces included.
const QString kLightSheet = QStringLiteral(" QSpinBox#spbxInGain{ color:rgb(208,208,208); } ");
const QString kHiddenSheet = QStringLiteral(" QSpinBox#spbxInGain{ color:rgb(90,90,90); } ");

class InGainPanel : public CoreFixture
{
protected:
    InGainPanel()
    {
        m_panelA = std::make_unique<CWidgetInGain>();
        m_panelA->setInput(0);
        m_panelB = std::make_unique<CWidgetInGain>();
        m_panelB->setInput(1);
        device()->refreshObservers(CMD_REFRESH_ALL, 0, 0);
        tick(3); // works off what the start-up refresh recorded
        // Calls are forgotten only after the ticks, so calls() in a test counts only what that
        // test causes.
        forgetCalls();
    }

    // Each key click moves the slider one code and emits its change as a user's move would. The
    // slider stops at its range, so twelve Up presses from 80 end at 92.
    void stepSlider(CWidgetInGain& panel, Qt::Key key, int steps)
    {
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(panel.sldrInGain, key);
    }

    std::unique_ptr<CWidgetInGain> m_panelA;
    std::unique_ptr<CWidgetInGain> m_panelB;
};

TEST_F(InGainPanel, StartsAtZeroDecibelsAndRegistersAsObserver)
{
    // This panel is built outside the fixture, so it shows its defaults before any refresh: range
    // 0 to 92 and code 80, shown as 0.0 dB.
    CWidgetInGain panel;
    EXPECT_EQ(panel.sldrInGain->minimum(), 0);
    EXPECT_EQ(panel.sldrInGain->maximum(), 92);
    EXPECT_EQ(panel.spbxInGain->maximum(), 92);
    EXPECT_EQ(panel.sldrInGain->value(), 80);
    EXPECT_EQ(panel.spbxInGain->value(), 80);
    EXPECT_EQ(panel.spbxInGain->text(), QStringLiteral("0.0 dB"));
    EXPECT_EQ(panel.pendingGain().count(), 0);

    // The device setter broadcasts the gain refresh at once, and the registered panel reloads with
    // no tick in between.
    device()->setInputGain(0, 70);
    EXPECT_EQ(panel.sldrInGain->value(), 70) << "a registered panel reloads on code 7";
}

TEST_F(InGainPanel, SliderRunSendsOnceOnTheNextTickWithTheLastValue)
{
    stepSlider(*m_panelA, Qt::Key_Up, 12);
    EXPECT_EQ(m_panelA->sldrInGain->value(), 92);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0) << "nothing goes out before the tick";
    EXPECT_EQ(m_panelA->spbxInGain->value(), 80) << "the spin box follows only the device";

    // The first tick sends the pending 92 once. The device's refresh then moves the spin box,
    // while the unlinked input B keeps 80.
    tick();
    EXPECT_EQ(calls(CMD_IN_GAIN), 1);
    EXPECT_EQ(device()->inputGain(0), 92);
    EXPECT_EQ(m_panelA->spbxInGain->value(), 92);
    EXPECT_EQ(device()->inputGain(1), 80) << "input B is not linked";

    tick(20);
    EXPECT_EQ(calls(CMD_IN_GAIN), 1) << "the quiet ticks only count down";
    // After the quiet ticks the count is back at zero, so no later tick can send anything.
    EXPECT_EQ(m_panelA->pendingGain().count(), 0);
}

TEST_F(InGainPanel, ValueBackAtTheDevicesSendsNothing)
{
    // Three steps up and three down leave the slider at the device's own 80, so the ticks send
    // nothing.
    stepSlider(*m_panelA, Qt::Key_Up, 3);
    stepSlider(*m_panelA, Qt::Key_Down, 3);
    tick(8);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0);
    EXPECT_EQ(device()->inputGain(0), 80);
}

TEST_F(InGainPanel, TypedValueGoesOutOnlyAfterEnter)
{
    QAbstractSpinBox* box = m_panelB->spbxInGain;
    // Ctrl+A selects the whole text, so the typed 3 replaces it and the suffix stays. 3 dB is six
    // half-decibel codes above 80, hence the 86 expected below.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("3"));
    ASSERT_EQ(box->text(), QStringLiteral("3 dB"));
    tick(2);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0) << "typing alone sends nothing";

    // Return only makes the value pending. It still waits for the next tick, like a slider move.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0);
    tick();
    EXPECT_EQ(calls(CMD_IN_GAIN), 1);
    EXPECT_EQ(device()->inputGain(1), 86);
    EXPECT_EQ(m_panelB->sldrInGain->value(), 86);
}

TEST_F(InGainPanel, LinkedInputsFollowWithoutSendingBack)
{
    // Linking makes one setter call change both inputs. The ticks and forgetCalls clear whatever
    // the link change itself left behind.
    device()->setInputLink(1);
    tick(3);
    forgetCalls();

    // Ten steps down from 80 give 70 on A. The tick sends it once, and the linked device also
    // moves B, whose reload shows 70 on both of B's controls.
    stepSlider(*m_panelA, Qt::Key_Down, 10);
    tick();
    EXPECT_EQ(device()->inputGain(0), 70);
    EXPECT_EQ(device()->inputGain(1), 70);
    EXPECT_EQ(m_panelB->sldrInGain->value(), 70);
    EXPECT_EQ(m_panelB->spbxInGain->value(), 70);
    const int afterFirstTick = calls(CMD_IN_GAIN);
    EXPECT_EQ(afterFirstTick, 2) << "one linked setter call broadcasts for both inputs";
    // B's reload leaves a positive count on B, yet the following ticks send nothing, so a counted
    // reload only runs down.
    EXPECT_GT(m_panelB->pendingGain().count(), 0) << "B counted the reload as a change";

    tick(20);
    EXPECT_EQ(calls(CMD_IN_GAIN), afterFirstTick) << "B's reload is never sent back";
}

TEST_F(InGainPanel, RefreshCodesThatDoNotConcernTheGainChangeNothing)
{
    // The slider is first moved away from the device, then each code that does not concern A's
    // gain is sent, including a gain refresh for input B; each one must leave the slider at 50.
    for (const Broadcast& b : {Broadcast{CMD_OUT_GAIN, 0, 0}, Broadcast{CMD_LEVELS, 0, 0},
                               Broadcast{CMD_CURRENT_OUTPUT, 0, 0}, Broadcast{CMD_IN_GAIN, 1, 0}})
    {
        m_panelA->sldrInGain->setValue(50);
        m_panelA->onRefresh(b.cmd, b.arg1, b.arg2);
        EXPECT_EQ(m_panelA->sldrInGain->value(), 50) << "code " << b.cmd << " for input " << b.arg1;
    }
    // A full refresh, A's own gain refresh and both recall codes reload both controls from the
    // device's 80, even when the box was first set apart from the slider.
    for (int cmd : {CMD_REFRESH_ALL, CMD_IN_GAIN, CMD_RECALL_PRESET, CMD_RECALL_CHAIN})
    {
        m_panelA->sldrInGain->setValue(50);
        m_panelA->spbxInGain->setValue(51);
        // Only code 7 names an input (here A's own); the others reload whatever they carry.
        m_panelA->onRefresh(cmd, cmd == CMD_IN_GAIN ? 0 : 1, 0);
        EXPECT_EQ(m_panelA->sldrInGain->value(), 80) << "code " << cmd;
        EXPECT_EQ(m_panelA->spbxInGain->value(), 80) << "code " << cmd;
    }
    tick(10);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0) << "reloads are not sent back";
}

// Each panel reloads only for its own input, so the tick that sends one input's edit does not
// overwrite the other's edit of the same tick.
TEST_F(InGainPanel, EditsOfBothInputsWithinOneTickBothLand)
{
    // Types a gain in decibels into the panel's spin box and confirms it with Return, leaving the
    // value pending until the next tick.
    const auto typeGain = [](CWidgetInGain& panel, const char* text) {
        QAbstractSpinBox* box = panel.spbxInGain;
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    };
    struct Row
    {
        const char* name;
        std::function<void()> edits;
        int gainA;
        int gainB;
    };
    // At half a decibel or one step per code from 80: up 4 gives 84, down 6 gives 74, -5 dB gives
    // 70, 2 dB gives 84 and -1 dB gives 78.
    const Row rows[] = {
        {"slider A, then slider B",
         [&] {
             stepSlider(*m_panelA, Qt::Key_Up, 4);
             stepSlider(*m_panelB, Qt::Key_Down, 6);
         },
         84, 74},
        {"slider B, then slider A",
         [&] {
             stepSlider(*m_panelB, Qt::Key_Up, 2);
             stepSlider(*m_panelA, Qt::Key_Down, 10);
         },
         70, 82},
        {"typed A, then slider B",
         [&] {
             typeGain(*m_panelA, "-5");
             stepSlider(*m_panelB, Qt::Key_Down, 3);
         },
         70, 77},
        {"typed B, then typed A",
         [&] {
             typeGain(*m_panelB, "2");
             typeGain(*m_panelA, "-1");
         },
         78, 84},
    };
    for (const Row& row : rows)
    {
        // Each row starts from both inputs at 80. The ten ticks let any counts from those reloads
        // run out, and forgetCalls clears them before the edits.
        device()->setInputGain(0, 80);
        device()->setInputGain(1, 80);
        tick(10);
        forgetCalls();
        row.edits();
        tick();
        EXPECT_EQ(device()->inputGain(0), row.gainA) << row.name;
        EXPECT_EQ(device()->inputGain(1), row.gainB) << row.name;
        EXPECT_EQ(calls(CMD_IN_GAIN), 2) << row.name;
        tick(20);
        EXPECT_EQ(calls(CMD_IN_GAIN), 2) << row.name << ": nothing more";
        EXPECT_EQ(m_panelA->sldrInGain->value(), row.gainA) << row.name;
        EXPECT_EQ(m_panelB->spbxInGain->value(), row.gainB) << row.name;
    }
}

TEST_F(InGainPanel, LockEnablesAndHidesByLockType)
{
    struct Row
    {
        int lock;
        bool enabled;
        const QString& sheet;
    };
    // Every nonzero lock type disables both controls. Types 2 and 4 also switch the spin box to
    // the dark sheet, while 1 and 3 keep the light one. Unlocking last restores both controls.
    const Row rows[] = {
        {1, false, kLightSheet}, {2, false, kHiddenSheet}, {3, false, kLightSheet},
        {4, false, kHiddenSheet}, {0, true, kLightSheet},
    };
    for (const Row& row : rows)
    {
        device()->setLocked(row.lock, "1234");
        for (CWidgetInGain* panel : {m_panelA.get(), m_panelB.get()})
        {
            EXPECT_EQ(panel->sldrInGain->isEnabled(), row.enabled) << "lock " << row.lock;
            EXPECT_EQ(panel->spbxInGain->isEnabled(), row.enabled) << "lock " << row.lock;
            EXPECT_EQ(panel->spbxInGain->styleSheet(), row.sheet) << "lock " << row.lock;
        }
    }
}

TEST_F(InGainPanel, ConnectReappliesTheColourButNotTheEnabling)
{
    device()->setLocked(2, "1234");
    m_panelA->spbxInGain->setStyleSheet(QString());
    m_panelA->sldrInGain->setEnabled(true);
    // The connect refresh reapplies the sheet for the current lock type but leaves enabling alone,
    // so the slider enabled by hand stays enabled despite the lock.
    m_panelA->onRefresh(CMD_CONNECT, 0, 0);
    EXPECT_EQ(m_panelA->spbxInGain->styleSheet(), kHiddenSheet);
    EXPECT_TRUE(m_panelA->sldrInGain->isEnabled());
}

TEST_F(InGainPanel, GainTheControlsCannotShowIsNeverSentBack)
{
    {
        // Controls narrower than the device's codes; narrowing them is no edit.
        const QSignalBlocker sliderBlocker(m_panelA->sldrInGain);
        const QSignalBlocker boxBlocker(m_panelA->spbxInGain);
        m_panelA->sldrInGain->setRange(0, 60);
        m_panelA->spbxInGain->setRange(0, 60);
    }
    // The device's 92 lies above the narrowed range, so the reload clamps the controls to 60. That
    // clamp must not count as an edit, or a tick would send 60 over the device's 92.
    device()->setInputGain(0, 92);
    forgetCalls();
    EXPECT_EQ(m_panelA->sldrInGain->value(), 60) << "the nearest value the control has";
    tick(5);
    EXPECT_EQ(calls(CMD_IN_GAIN), 0);
    EXPECT_EQ(device()->inputGain(0), 92);
}

} // namespace
