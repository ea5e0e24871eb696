#include "JourneyFixture.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "display/QLevelBar.h"
#include "ui/CDialogMessage.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetGraph.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetLevelBars.h"
#include "ui/CWidgetOutChannel.h"

#include <QAction>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <array>
#include <set>

namespace {

using M = CSimulatedMemory;

// Band frequencies of output 1 spread over the graph, so no two points overlap.
constexpr int kSpreadBands[5] = {60, 120, 180, 240, 360};

// One edited parameter: where it travels, where the device keeps it and the value the user
// ended with (as the model holds it).
struct Edit
{
    const char* name;
    int cmd;
    Bytes target;
    M::Field field;
    int output;
    int band;
    int value;
    bool twoBytes; // codes that always travel as a high and a low byte
};

Bytes encoded(const Edit& edit)
{
    Bytes data = edit.target;
    if (edit.twoBytes)
    {
        data.push_back(std::uint8_t(edit.value / 128));
        data.push_back(std::uint8_t(edit.value % 128));
    }
    else
    {
        data.push_back(std::uint8_t(edit.value));
    }
    return data;
}

std::array<QLevelBar*, 6> meterBars(CWidgetLevelBars& meters)
{
    return {meters.levelBar_in1,  meters.levelBar_in2,  meters.levelBar_out1,
            meters.levelBar_out2, meters.levelBar_out3, meters.levelBar_out4};
}

class LiveJourney : public Journey
{
protected:
    // Every edit arrives in the device once, with the value the user ended with; nothing else
    // but level requests went on the line since `since`.
    void expectSentOnce(const std::vector<Edit>& edits, std::size_t since)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(edits.begin(), edits.end(), [&](const Edit& e) {
                    return deviceField(e.field, e.output, e.band) == e.value;
                });
            },
            kGenerousMs));
        waitTicks(3); // a send one tick late would show now
        std::set<int> commands{CMD_LEVELS};
        for (const Edit& e : edits)
        {
            commands.insert(e.cmd);
            const std::vector<Bytes> sent = sends(e.cmd, e.target, since);
            ASSERT_EQ(sent.size(), 1u) << e.name;
            const Bytes expected = encoded(e);
            ASSERT_GE(sent[0].size(), expected.size()) << e.name;
            EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + long(expected.size())), expected) << e.name;
            EXPECT_EQ(deviceField(e.field, e.output, e.band), e.value) << e.name;
        }
        const std::vector<FrameRecord> received = sim().receivedFrames();
        for (std::size_t i = since; i < received.size(); ++i)
            EXPECT_EQ(commands.count(received[i].bytes[4]), 1u) << "unexpected command " << int(received[i].bytes[4]);
    }

    void expectMetersShowTheModel()
    {
        const auto bars = meterBars(meters());
        const int levels[6] = {device()->inputLevel(0),  device()->inputLevel(1),  device()->outputLevel(0),
                               device()->outputLevel(1), device()->outputLevel(2), device()->outputLevel(3)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bars[std::size_t(i)]->value(), std::clamp(levels[i], 0, 7)) << "meter " << i;
        EXPECT_EQ(outPanel().widgetOutLevel->value(), std::clamp(device()->outputLevel(device()->currentOutput()), 0, 7));
    }
};

// Search, connect, edit live from every panel and the graph, choose output 3, link the
// inputs, watch the meters, disconnect and quit.
TEST_F(LiveJourney, EditsFromEveryPanelReachTheDeviceOncePerTick)
{
    seedProgram(0, [](M& m) {
        m.setField(0, M::FIELD_OUT_GAIN, 0, 0, 70);
        for (int band = 0; band < 5; ++band)
            m.setField(0, M::FIELD_EQ_FREQ, 0, band, kSpreadBands[band]);
        m.setField(0, M::FIELD_EQ_GAIN, 0, 1, 130);
        m.setField(0, M::FIELD_OUT_GAIN, 2, 0, 50);
        m.setField(0, M::FIELD_OUT_DELAY, 2, 0, 120);
        m.setField(0, M::FIELD_IN_GAIN, 0, 0, 60);
        m.setField(0, M::FIELD_IN_GAIN, 1, 0, 64);
    });

    // Search: the status line follows it and input is blocked while it runs.
    search();
    EXPECT_TRUE(statusTexts().contains(QStringLiteral("Search Device on Port 1......")));
    ASSERT_FALSE(m_watch->inputs.empty());
    EXPECT_FALSE(m_watch->inputs.front());
    EXPECT_TRUE(m_watch->inputs.back());

    // Connect: the panels show the device's working program.
    clickConnect();
    ASSERT_EQ(m_pilot->messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")});
    EXPECT_EQ(m_pilot->messages[0].kind, MSG_OK);
    EXPECT_TRUE(bar().btnConnect->isChecked());
    EXPECT_FALSE(bar().searchAction()->isEnabled());
    EXPECT_TRUE(statusTexts().contains(QStringLiteral("Device Connected!")));
    EXPECT_EQ(outPanel().sldrOutGain->value(), 70);
    EXPECT_EQ(outPanel().spbxOutGain->text(), QStringLiteral("-5.0 dB"));
    EXPECT_EQ(outPanel().EQTable->item(1, 3)->text(), QStringLiteral("1 dB"));
    EXPECT_EQ(inGainA().sldrInGain->value(), 60);
    EXPECT_EQ(inGainB().sldrInGain->value(), 64);
    EXPECT_EQ(inGainB().spbxInGain->text(), QStringLiteral("-8.0 dB"));

    // Meters: the device's levels, polled on the ticks, light the bars.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto bars = meterBars(meters());
            return std::any_of(bars.begin(), bars.end(), [](QLevelBar* bar) { return bar->value() > 0; });
        },
        kGenerousMs));
    expectMetersShowTheModel();

    // Round 1, within one tick: every choice, button and continuous control of the output
    // panel, and input A. The choices and buttons go first: each reloads the panel from the
    // device at once, which takes back what a knob turned before it had recorded.
    std::size_t since = framesReceived();
    CWidgetOutChannel& out = outPanel();
    clickEqRow(out, 0);
    ASSERT_TRUE(out.cbxOutEQType->isEnabled()) << "band 1 sits at 0 dB";
    QTest::keyClick(out.cbxOutEQType, Qt::Key_Up); // PEQ -> Low-Shelf
    clickEqRow(out, 3);
    ASSERT_EQ(device()->currentBand(), 3);
    const int source = device()->outputSource(0);
    QTest::keyClick(out.cbxOutSource, source < 3 ? Qt::Key_Down : Qt::Key_Up);
    const int hpfSlope = device()->hpfSlope(0);
    const int lpfSlope = device()->lpfSlope(0);
    QTest::keyClick(out.cbxHPFSlope, Qt::Key_Down);
    QTest::keyClick(out.cbxLPFSlope, Qt::Key_Up);
    const int name = device()->outputName(0);
    QTest::keyClick(out.cbxChannelName, Qt::Key_Down);
    QTest::mouseClick(out.btnOutMute, Qt::LeftButton);
    QTest::mouseClick(out.btnOutPhase, Qt::LeftButton);
    QTest::mouseClick(out.btnOutEQBypass, Qt::LeftButton);
    QTest::keyClick(out.cbxOutDelayUnit, Qt::Key_Down); // ms -> m, shown only

    const int threshold = device()->limiterThreshold(0);
    const int attack = device()->limiterAttack(0);
    const int release = device()->limiterRelease(0);
    const int q = device()->eqQ(0, 3);
    pressKeys(out.sldrOutGain, Qt::Key_Up, 6);
    turnKnob(out.sldrOutDelay, 30);
    turnKnob(out.sldrOutHPFFreq, 40);
    turnKnob(out.sldrOutLPFFreq, -100);
    turnKnob(out.sldrOutLimitThr, -5);
    turnKnob(out.sldrOutLimitAtt, 10);
    turnKnob(out.sldrOutLimitHold, 7);
    turnKnob(out.sldrOutLimitRel, -3);
    turnKnob(out.sldrOutEQFreq, 12);
    turnKnob(out.sldrOutEQGain, 25);
    turnKnob(out.sldrOutEQQ, 4);
    pressKeys(inGainA().sldrInGain, Qt::Key_Up, 3);

    const std::vector<Edit> round1 = {
        {"EQ type", CMD_EQ_TYPE, {0, 0}, M::FIELD_EQ_TYPE, 0, 0, 1, false},
        {"gain", CMD_OUT_GAIN, {0}, M::FIELD_OUT_GAIN, 0, 0, 76, false},
        {"delay", CMD_OUT_DELAY, {0}, M::FIELD_OUT_DELAY, 0, 0, 30, true},
        {"high-pass", CMD_HPF_FREQ, {0}, M::FIELD_HPF_FREQ, 0, 0, 40, true},
        {"low-pass", CMD_LPF_FREQ, {0}, M::FIELD_LPF_FREQ, 0, 0, 294, true},
        {"threshold", CMD_LIM_THRESHOLD, {0}, M::FIELD_LIM_THRESHOLD, 0, 0, threshold - 5, false},
        {"attack", CMD_LIM_ATTACK, {0}, M::FIELD_LIM_ATTACK, 0, 0, attack + 10, false},
        {"hold", CMD_LIM_HOLD, {0}, M::FIELD_LIM_HOLD, 0, 0, 7, false},
        {"release", CMD_LIM_RELEASE, {0}, M::FIELD_LIM_RELEASE, 0, 0, release - 3, false},
        {"EQ frequency", CMD_EQ_FREQ, {0, 3}, M::FIELD_EQ_FREQ, 0, 3, kSpreadBands[3] + 12, true},
        {"EQ gain", CMD_EQ_GAIN, {0, 3}, M::FIELD_EQ_GAIN, 0, 3, 145, true},
        {"EQ Q", CMD_EQ_Q, {0, 3}, M::FIELD_EQ_Q, 0, 3, q + 4, false},
        {"EQ bypass", CMD_EQ_BYPASS, {0, 3}, M::FIELD_EQ_BYPASS, 0, 3, 1, false},
        {"source", CMD_OUT_SOURCE, {0}, M::FIELD_OUT_SOURCE, 0, 0, source < 3 ? source + 1 : source - 1, false},
        {"high-pass slope", CMD_HPF_SLOPE, {0}, M::FIELD_HPF_SLOPE, 0, 0, hpfSlope + 1, false},
        {"low-pass slope", CMD_LPF_SLOPE, {0}, M::FIELD_LPF_SLOPE, 0, 0, lpfSlope - 1, false},
        {"channel name", CMD_OUT_NAME, {0}, M::FIELD_OUT_NAME, 0, 0, name + 1, false},
        {"mute", CMD_OUT_MUTE, {0}, M::FIELD_OUT_MUTE, 0, 0, 1, false},
        {"phase", CMD_OUT_PHASE, {0}, M::FIELD_OUT_PHASE, 0, 0, 1, false},
        {"input A", CMD_IN_GAIN, {0}, M::FIELD_IN_GAIN, 0, 0, 63, false},
    };
    waitTicks(2);
    EXPECT_EQ(device()->limiterHold(0), 7);
    EXPECT_EQ(device()->eqType(0, 0), 1);
    EXPECT_EQ(device()->eqGain(0, 3), 145);
    EXPECT_EQ(device()->eqBypass(0, 3), 1);
    EXPECT_EQ(device()->outputName(0), name + 1);
    EXPECT_EQ(device()->outputGain(0), 76);
    EXPECT_EQ(device()->inputGain(0), 63);
    expectSentOnce(round1, since);
    EXPECT_EQ(device()->delayUnit(), 1);
    EXPECT_TRUE(out.spbxOutDelay->text().endsWith(QLatin1String(" m"))) << out.spbxOutDelay->text().toStdString();
    EXPECT_EQ(out.EQTable->item(3, 1)->text(), QStringLiteral("BYPASS"));
    EXPECT_EQ(out.EQTable->item(0, 1)->text(), QStringLiteral("Low-Shelf"));
    EXPECT_EQ(out.EQTable->item(0, 4)->text(), QStringLiteral("-"));

    // Round 2, within one tick: the graph's band point, "H" and "L" of output 1, and input B.
    since = framesReceived();
    pressKeys(inGainB().sldrInGain, Qt::Key_Down, 2);
    dragPoint(graph(), graph().bandPoint(4), {QPoint(405, 60), QPoint(410, 70)});
    dragPoint(graph(), graph().highPassPoint(), {QPoint(60, 47), QPoint(70, 47)});
    dragPoint(graph(), graph().lowPassPoint(), {QPoint(320, 47), QPoint(300, 47)});
    EXPECT_EQ(device()->currentBand(), 4) << "pressing a band point selects the band";
    EXPECT_EQ(out.sldrOutEQFreq->value(), 358) << "the output panel follows the drag";
    const std::vector<Edit> round2 = {
        {"band point frequency", CMD_EQ_POINT, {0, 4}, M::FIELD_EQ_FREQ, 0, 4, 358, true},
        {"high-pass point", CMD_HPF_FREQ, {0}, M::FIELD_HPF_FREQ, 0, 0, 61, true},
        {"low-pass point", CMD_LPF_FREQ, {0}, M::FIELD_LPF_FREQ, 0, 0, 262, true},
        {"input B", CMD_IN_GAIN, {1}, M::FIELD_IN_GAIN, 1, 0, 62, false},
    };
    expectSentOnce(round2, since);
    EXPECT_EQ(deviceField(M::FIELD_EQ_GAIN, 0, 4), 0) << "dragged down to -12 dB";
    ASSERT_EQ(sends(CMD_EQ_POINT, {0, 4}, since).size(), 1u);
    EXPECT_EQ(sends(CMD_EQ_POINT, {0, 4}, since)[0], (Bytes{0, 4, 2, 102, 0, 0}));
    EXPECT_EQ(out.sldrOutHPFFreq->value(), 61);
    EXPECT_EQ(out.sldrOutLPFFreq->value(), 262);

    // Round 3, one step per tick: each tick sends its own value.
    since = framesReceived();
    for (int step = 0; step < 3; ++step)
    {
        QTest::keyClick(out.sldrOutGain, Qt::Key_Up);
        waitTicks(1);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_OUT_GAIN, 0) == 79; }, kGenerousMs));
    EXPECT_EQ(sends(CMD_OUT_GAIN, {0}, since), (std::vector<Bytes>{{0, 77}, {0, 78}, {0, 79}}));

    // Output 3: the buttons, both output panels and the graph follow; edits go to output 3.
    // The delay of output 1, turned just before the click, still goes out for output 1.
    since = framesReceived();
    pressKeys(out.sldrOutDelay, Qt::Key_Up, 10);
    QTest::mouseClick(bar().btnOut3, Qt::LeftButton);
    EXPECT_EQ(device()->currentOutput(), 2);
    EXPECT_TRUE(bar().btnOut3->isChecked());
    for (QPushButton* other : {bar().btnOut1, bar().btnOut2, bar().btnOut4})
        EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(out.channel(), 2);
    EXPECT_EQ(view().widgetOut2->channel(), 2);
    EXPECT_EQ(out.sldrOutGain->value(), 50);
    EXPECT_EQ(out.sldrOutDelay->value(), 120);
    EXPECT_EQ(graph().highPassPoint().x(), 0) << "output 3's high-pass sits at its lowest frequency";
    expectSentOnce({{"output 1 delay turned before the click", CMD_OUT_DELAY, {0}, M::FIELD_OUT_DELAY, 0, 0, 40, true}},
                   since);
    EXPECT_EQ(deviceField(M::FIELD_OUT_DELAY, 2), 120) << "output 3 keeps its delay";
    since = framesReceived();
    pressKeys(out.sldrOutGain, Qt::Key_Up, 2);
    expectSentOnce({{"output 3 gain", CMD_OUT_GAIN, {2}, M::FIELD_OUT_GAIN, 2, 0, 52, false}}, since);
    EXPECT_EQ(deviceField(M::FIELD_OUT_GAIN, 0), 79) << "output 1 stays";

    // Link the inputs: the device links them, and input A's edit moves B with one frame.
    since = framesReceived();
    QTest::mouseClick(bar().btnInLink, Qt::LeftButton);
    EXPECT_TRUE(bar().btnInLink->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_INPUT_LINK) == 1; }, kGenerousMs));
    EXPECT_EQ(sends(CMD_INPUT_LINK, {}, since), (std::vector<Bytes>{{1}}));
    since = framesReceived();
    pressKeys(inGainA().sldrInGain, Qt::Key_Up, 2);
    expectSentOnce({{"linked input A", CMD_IN_GAIN, {0}, M::FIELD_IN_GAIN, 0, 0, 65, false}}, since);
    EXPECT_EQ(deviceField(M::FIELD_IN_GAIN, 1), 65) << "the device moves input B too";
    EXPECT_EQ(device()->inputGain(1), 65);
    EXPECT_EQ(inGainB().sldrInGain->value(), 65);

    // Linked, input B moved and then input A within one tick: A's value goes out, B's never.
    since = framesReceived();
    pressKeys(inGainB().sldrInGain, Qt::Key_Down, 5);
    pressKeys(inGainA().sldrInGain, Qt::Key_Up, 2);
    expectSentOnce({{"linked input A, moved last", CMD_IN_GAIN, {0}, M::FIELD_IN_GAIN, 0, 0, 67, false}}, since);
    EXPECT_TRUE(sends(CMD_IN_GAIN, {1}, since).empty()) << "input B's earlier value went out";
    EXPECT_EQ(deviceField(M::FIELD_IN_GAIN, 1), 67);
    EXPECT_EQ(device()->inputGain(1), 67);
    EXPECT_EQ(inGainB().sldrInGain->value(), 67);

    expectMetersShowTheModel();
    for (const FrameRecord& frame : sim().receivedFrames())
        EXPECT_EQ(frame.fate, FrameFate::Answered) << "command " << int(frame.bytes[4]);

    // Disconnect: the port closes, the meters drop, Search comes back; no message.
    disconnectDevice();
    EXPECT_TRUE(statusTexts().contains(QStringLiteral("Disconnected!")));
    EXPECT_FALSE(sim().isConnected());
    EXPECT_TRUE(bar().searchAction()->isEnabled());
    for (QLevelBar* bar : meterBars(meters()))
        EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(out.widgetOutLevel->value(), 0);

    // Offline again: edits stay in the image.
    const std::size_t framesBefore = framesReceived();
    pressKeys(out.sldrOutGain, Qt::Key_Up, 2);
    waitTicks(6);
    EXPECT_EQ(device()->outputGain(2), 54);
    EXPECT_EQ(framesReceived(), framesBefore);

    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(m_pilot->messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")});
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
}

} // namespace
