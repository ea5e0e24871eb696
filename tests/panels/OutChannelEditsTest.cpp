/*
 * Drives an output channel panel from the fixture and checks how its edits reach the device.
 * Continuous controls send their latest value once, on the next tick, in a fixed order. Buttons
 * and combo boxes call at once. Refreshes move controls without calling. A pending edit is dropped
 * when the shown output changes, and is kept for its own band when only the EQ band changes. The
 * tests find output 0 and EQ band 0 selected, with gain 80 and EQ gain 120.
 */
#include "OutChannelFixture.h"

#include <algorithm>
#include <functional>

namespace {

TEST_F(OutChannelPanel, GainSliderRunSendsOncePerTick)
{
    // Twelve steps up from 80 stop at the slider's top, 92.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(m_panel->sldrOutGain, Qt::Key_Up);
    EXPECT_EQ(m_panel->sldrOutGain->value(), 92);
    EXPECT_EQ(calls(CMD_OUT_GAIN), 0);
    tick();
    EXPECT_EQ(calls(CMD_OUT_GAIN), 1);
    EXPECT_EQ(device()->outputGain(0), 92);
    EXPECT_EQ(m_panel->spbxOutGain->value(), 92);
    tick(20);
    EXPECT_EQ(calls(CMD_OUT_GAIN), 1);
}

TEST_F(OutChannelPanel, EveryContinuousControlSendsItsLatestValueOnTheTick)
{
    using Getter = std::function<int()>;
    struct Row
    {
        const char* name;
        QWidget* control; // set as the user would leave it
        int value;
        int cmd;
        Getter get;
    };
    // Band index 2 is selected, so the EQ rows can be checked against band 0, which must keep its
    // 120.
    device()->setCurrentBand(2);
    settle();
    CRemoteDevice* d = device();
    const Row rows[] = {
        {"gain knob", m_panel->sldrOutGain, 70, CMD_OUT_GAIN, [d] { return d->outputGain(0); }},
        {"gain box", m_panel->spbxOutGain, 75, CMD_OUT_GAIN, [d] { return d->outputGain(0); }},
        {"EQ frequency", m_panel->sldrOutEQFreq, 300, CMD_EQ_FREQ, [d] { return d->eqFreq(0, 2); }},
        {"EQ gain", m_panel->sldrOutEQGain, 150, CMD_EQ_GAIN, [d] { return d->eqGain(0, 2); }},
        {"EQ Q", m_panel->sldrOutEQQ, 40, CMD_EQ_Q, [d] { return d->eqQ(0, 2); }},
        {"delay", m_panel->sldrOutDelay, 100, CMD_OUT_DELAY, [d] { return d->outputDelay(0); }},
        {"high-pass", m_panel->sldrOutHPFFreq, 50, CMD_HPF_FREQ, [d] { return d->hpfFreq(0); }},
        {"low-pass", m_panel->spbxOutLPFFreq, 350, CMD_LPF_FREQ, [d] { return d->lpfFreq(0); }},
        {"threshold", m_panel->sldrOutLimitThr, 5, CMD_LIM_THRESHOLD, [d] { return d->limiterThreshold(0); }},
        {"attack", m_panel->sldrOutLimitAtt, 60, CMD_LIM_ATTACK, [d] { return d->limiterAttack(0); }},
        {"hold", m_panel->spbxOutLimitHold, 42, CMD_LIM_HOLD, [d] { return d->limiterHold(0); }},
        {"release", m_panel->sldrOutLimitRel, 90, CMD_LIM_RELEASE, [d] { return d->limiterRelease(0); }},
    };
    for (const Row& row : rows)
    {
        forgetCalls();
        // Setting one below the target first gives a real change to the target even when the
        // control already holds it. It also gives two changes within one tick, and only the last
        // may be sent.
        row.control->setProperty("value", row.value - 1);
        row.control->setProperty("value", row.value);
        EXPECT_EQ(calls(row.cmd), 0) << row.name << ": nothing before the tick";
        tick();
        EXPECT_EQ(calls(row.cmd), 1) << row.name;
        EXPECT_EQ(row.get(), row.value) << row.name;
        tick(10);
        EXPECT_EQ(calls(row.cmd), 1) << row.name << ": once only";
    }
    EXPECT_EQ(device()->eqGain(0, 0), 120) << "EQ edits went to the selected band only";
    EXPECT_EQ(device()->outputGain(1), 80) << "edits went to the current output only";
}

// Every edit of one tick goes out, also those whose parameter shares a refresh group with one
// sent before it (the EQ editor reloads frequency, gain and Q together).
TEST_F(OutChannelPanel, TickSendsEveryPendingEditInItsOrder)
{
    // The controls are set in the reverse of the expected order, so the order of the broadcasts
    // comes from the panel's fixed sequence and not from the order of the edits.
    device()->setCurrentBand(1);
    settle();
    m_panel->sldrOutLimitRel->setValue(20);
    m_panel->sldrOutLimitHold->setValue(20);
    m_panel->sldrOutLimitAtt->setValue(20);
    m_panel->sldrOutLimitThr->setValue(20);
    m_panel->sldrOutLPFFreq->setValue(300);
    m_panel->sldrOutHPFFreq->setValue(20);
    m_panel->sldrOutDelay->setValue(20);
    m_panel->sldrOutEQQ->setValue(20);
    m_panel->sldrOutEQGain->setValue(130);
    m_panel->sldrOutEQFreq->setValue(300);
    m_panel->sldrOutGain->setValue(20);
    tick();
    std::vector<int> order;
    for (const Broadcast& b : m_recorder.broadcasts)
        order.push_back(b.cmd);
    EXPECT_EQ(order, (std::vector<int>{CMD_OUT_GAIN, CMD_EQ_FREQ, CMD_EQ_GAIN, CMD_EQ_Q, CMD_OUT_DELAY,
                                       CMD_HPF_FREQ, CMD_LPF_FREQ, CMD_LIM_THRESHOLD, CMD_LIM_ATTACK,
                                       CMD_LIM_HOLD, CMD_LIM_RELEASE}));
}

TEST_F(OutChannelPanel, TypedValueGoesOutOnlyAfterEnter)
{
    // Ctrl+A replaces the text. 6 dB is twelve half-decibel codes above 80, hence 92 on the device
    // and on the slider.
    QAbstractSpinBox* box = m_panel->spbxOutGain;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("6"));
    ASSERT_EQ(box->text(), QStringLiteral("6 dB"));
    tick(3);
    EXPECT_EQ(calls(CMD_OUT_GAIN), 0);
    // The keypad Enter confirms just as Return does. The value then waits for the tick.
    QTest::keyClick(box, Qt::Key_Enter);
    tick();
    EXPECT_EQ(calls(CMD_OUT_GAIN), 1);
    EXPECT_EQ(device()->outputGain(0), 92);
    EXPECT_EQ(m_panel->sldrOutGain->value(), 92);
}

TEST_F(OutChannelPanel, ButtonsCallAtOnceOnEveryClick)
{
    struct Row
    {
        const char* name;
        QAbstractButton* button;
        int cmd;
        std::function<int()> get;
    };
    CRemoteDevice* d = device();
    const Row rows[] = {
        {"mute", m_panel->btnOutMute, CMD_OUT_MUTE, [d] { return d->outputMute(0); }},
        {"phase", m_panel->btnOutPhase, CMD_OUT_PHASE, [d] { return d->outputPhase(0); }},
        {"bypass", m_panel->btnOutEQBypass, CMD_EQ_BYPASS, [d] { return d->eqBypass(0, 0); }},
    };
    for (const Row& row : rows)
    {
        // Each click calls the device at once, with no tick. Two clicks toggle the value to 1 and
        // back to 0 with one call each.
        QTest::mouseClick(row.button, Qt::LeftButton);
        EXPECT_EQ(calls(row.cmd), 1) << row.name;
        EXPECT_EQ(row.get(), 1) << row.name;
        QTest::mouseClick(row.button, Qt::LeftButton);
        EXPECT_EQ(calls(row.cmd), 2) << row.name;
        EXPECT_EQ(row.get(), 0) << row.name;
    }
    // The device's state is not compared: a click that agrees with it still calls.
    device()->setOutputMute(0, 1);
    // The button is unchecked while the device already mutes, so the click checks it into
    // agreement with the device, and the call still happens.
    m_panel->btnOutMute->setChecked(false);
    forgetCalls();
    QTest::mouseClick(m_panel->btnOutMute, Qt::LeftButton);
    EXPECT_EQ(calls(CMD_OUT_MUTE), 1);
}

TEST_F(OutChannelPanel, ComboBoxChoicesCallAtOnce)
{
    // Each choice calls its setter at once. The EQ type goes to band index 4, the band selected on
    // the device, while band 0 keeps its type 2.
    m_panel->cbxOutSource->setCurrentIndex(2);
    EXPECT_EQ(device()->outputSource(0), 2);
    m_panel->cbxChannelName->setCurrentIndex(21);
    EXPECT_EQ(device()->outputName(0), 21);
    m_panel->cbxHPFSlope->setCurrentIndex(3);
    EXPECT_EQ(device()->hpfSlope(0), 3);
    m_panel->cbxLPFSlope->setCurrentIndex(27);
    EXPECT_EQ(device()->lpfSlope(0), 27);
    device()->setCurrentBand(4);
    m_panel->cbxOutEQType->setCurrentIndex(1);
    EXPECT_EQ(device()->eqType(0, 4), 1);
    EXPECT_EQ(device()->eqType(0, 0), 2);
    // A sum of five for five choices means each choice made exactly one call.
    EXPECT_EQ(calls(CMD_OUT_SOURCE) + calls(CMD_OUT_NAME) + calls(CMD_HPF_SLOPE)
                  + calls(CMD_LPF_SLOPE) + calls(CMD_EQ_TYPE),
              5);
}

TEST_F(OutChannelPanel, DelayUnitChangesEveryOutputsDisplay)
{
    // This second panel shows that the unit is shared: its suffix follows the device's unit while
    // its own unit box stays at index 0.
    CWidgetOutChannel second;
    struct Row
    {
        int unit;
        const char* suffix;
    };
    // Index 1 shows metres, 2 feet and 0 milliseconds. The last row restores index 0.
    for (const Row& row : {Row{1, " m"}, Row{2, " ft"}, Row{0, " ms"}})
    {
        m_panel->cbxOutDelayUnit->setCurrentIndex(row.unit);
        EXPECT_EQ(device()->delayUnit(), row.unit);
        for (CWidgetOutChannel* panel : {m_panel.get(), &second})
            EXPECT_EQ(panel->spbxOutDelay->suffix(), QString::fromLatin1(row.suffix)) << row.unit;
        EXPECT_EQ(second.cbxOutDelayUnit->currentIndex(), 0) << "a refresh never sets the unit box";
    }
}

TEST_F(OutChannelPanel, RefreshesMovingControlsCallNothing)
{
    // These setters change the device and refresh. forgetCalls then drops those calls, so the
    // checks below count only what the refreshes themselves cause.
    device()->setHPFSlope(0, 3);
    device()->setOutputSource(0, 1);
    device()->setOutputName(0, 5);
    device()->setOutputGain(0, 40);
    device()->setEQGain(0, 0, 200);
    device()->setLimiterRelease(0, 50);
    forgetCalls();
    // These codes reload combo boxes and sliders from the device. Moving a control this way must
    // neither call nor leave anything for the ticks to send, so the recorder ends with only these
    // four broadcasts.
    for (int cmd : {CMD_HPF_SLOPE, CMD_RECALL_PRESET, CMD_COPY_OUTPUT, CMD_RECALL_CHAIN})
        device()->refreshObservers(cmd, 0, 0);
    EXPECT_EQ(m_panel->cbxHPFSlope->currentIndex(), 3);
    EXPECT_EQ(m_panel->cbxOutSource->currentIndex(), 1);
    EXPECT_EQ(m_panel->cbxChannelName->currentIndex(), 5);
    EXPECT_EQ(m_panel->sldrOutGain->value(), 40);
    tick(10);
    EXPECT_EQ(m_recorder.broadcasts.size(), 4u) << "only the test's own broadcasts";

    // Clicking the EQ row of the band already selected calls nothing, while another row selects
    // its band with one call.
    clickEqRow(0);
    EXPECT_EQ(calls(CMD_CURRENT_BAND), 0) << "the band already selected";
    clickEqRow(2);
    EXPECT_EQ(calls(CMD_CURRENT_BAND), 1);
    EXPECT_EQ(device()->currentBand(), 2);
}

TEST_F(OutChannelPanel, AdjustedHighPassBecomesThePendingValue)
{
    // With the low-pass at 200, a high-pass of 300 ends at 200 on both the device and the slider
    // after a single call in twenty ticks, so the adjustment produces no second send.
    device()->setLPFFreq(0, 200);
    settle();
    m_panel->sldrOutHPFFreq->setValue(300);
    tick(20);
    EXPECT_EQ(calls(CMD_HPF_FREQ), 1);
    EXPECT_EQ(device()->hpfFreq(0), 200);
    EXPECT_EQ(m_panel->sldrOutHPFFreq->value(), 200);
}

TEST_F(OutChannelPanel, EditPendingWhenTheOutputChangesIsNotSent)
{
    device()->setOutputGain(1, 70);
    settle();
    // The gain edit is still pending when the shown output switches to 1. It is dropped, so
    // neither output takes 90.
    m_panel->sldrOutGain->setValue(90);
    device()->setCurrentOutput(1);
    tick(5);
    EXPECT_EQ(device()->outputGain(0), 80);
    EXPECT_EQ(device()->outputGain(1), 70);
    EXPECT_EQ(calls(CMD_OUT_GAIN), 0);
}

TEST_F(OutChannelPanel, EqEditPendingWhenTheBandChangesGoesToItsOwnBand)
{
    device()->setCurrentBand(1);
    settle();
    m_panel->sldrOutEQGain->setValue(150);
    // Switching band with an EQ gain pending reloads the editor with band index 2's 120, yet the
    // tick sends 150 for band index 1, where the edit was made.
    clickEqRow(2);
    ASSERT_EQ(device()->currentBand(), 2);
    EXPECT_EQ(m_panel->sldrOutEQGain->value(), 120) << "the editor shows band 3";
    tick(5);
    EXPECT_EQ(device()->eqGain(0, 1), 150) << "sent for the band it was made on";
    EXPECT_EQ(device()->eqGain(0, 2), 120);
    EXPECT_EQ(calls(CMD_EQ_GAIN), 1);
}

TEST_F(OutChannelPanel, EqEditPendingWhenBandAndOutputChangeIsDropped)
{
    device()->setCurrentBand(1);
    settle();
    m_panel->sldrOutEQGain->setValue(150);
    // With both the band and the output changed, the pending edit is dropped: every band of both
    // outputs keeps 120 and nothing is sent.
    device()->setCurrentBand(2);
    device()->setCurrentOutput(1);
    tick(5);
    for (int ch : {0, 1})
        for (int band = 0; band < 5; ++band)
            EXPECT_EQ(device()->eqGain(ch, band), 120) << "output " << ch << " band " << band;
    EXPECT_EQ(calls(CMD_EQ_GAIN), 0);
}

// A graph drag of band 2 leaves pending counts on that band (every move reloads the EQ editor).
// A refresh that brings new band values from outside, arriving while another band is
// selected, must leave nothing of the drag to be sent back over them.
TEST_F(OutChannelPanel, RefreshFromOutsideLeavesNoStaleEqEditOnAnyBand)
{
    char name[16];
    // Copies exactly 16 characters into the fixed-size name and leaves out the literal's closing
    // zero.
    std::copy_n("Stored          ", 16, name);
    // The program is stored while the device holds its defaults, so recalling it later brings
    // values that differ from the drag's.
    device()->storeProgram(3, name); // defaults, to recall later
    struct Row
    {
        const char* name;
        std::function<void(CRemoteDevice&)> refresh;
    };
    const Row rows[] = {
        {"preset recall", [](CRemoteDevice& d) { d.recallPreset(0, 0, 0); }},
        {"copy onto the shown output", [](CRemoteDevice& d) { d.copyOutput(1, 0); }},
        {"program recall", [](CRemoteDevice& d) { d.recallProgram(3); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        device()->setCurrentBand(1);
        settle();
        // Thirty point changes made on the device for band index 1 each reload the editor. They
        // end at frequency 279 and gain 179 and leave counts pending on that band.
        for (int i = 0; i < 30; ++i)
            device()->setEQPoint(0, 1, 250 + i, 150 + i, device()->eqQ(0, 1));
        tick();
        // The refresh arrives while band index 2 is shown, so band index 1's values are replaced
        // from outside while its counts may still remain.
        device()->setCurrentBand(2);
        row.refresh(*device());
        const int freq = device()->eqFreq(0, 1);
        const int gain = device()->eqGain(0, 1);
        // These checks make sure the refresh really replaced the drag's last values; otherwise a
        // send back of those values would go unnoticed.
        ASSERT_NE(freq, 279);
        ASSERT_NE(gain, 179);
        forgetCalls();
        // Forty ticks give any leftover count time to run out. The band must still hold the
        // refreshed values, and no EQ call may go out.
        tick(40);
        EXPECT_EQ(device()->eqFreq(0, 1), freq);
        EXPECT_EQ(device()->eqGain(0, 1), gain);
        EXPECT_EQ(calls(CMD_EQ_FREQ) + calls(CMD_EQ_GAIN) + calls(CMD_EQ_Q), 0);

        // An edit made after the refresh still goes out, once, for its own band.
        clickEqRow(1);
        // The edit is made on band index 1 and is still pending when band index 2 is selected
        // again. It must reach band index 1 once and leave band index 2 at 120.
        m_panel->sldrOutEQGain->setValue(gain + 10);
        clickEqRow(2);
        forgetCalls();
        tick(40);
        EXPECT_EQ(device()->eqGain(0, 1), gain + 10);
        EXPECT_EQ(device()->eqGain(0, 2), 120);
        EXPECT_EQ(calls(CMD_EQ_GAIN), 1);
        EXPECT_EQ(calls(CMD_EQ_FREQ) + calls(CMD_EQ_Q), 0);
    }
}

} // namespace
