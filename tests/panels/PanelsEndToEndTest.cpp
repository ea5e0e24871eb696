/*
 * Runs the real panels on a core connected to a simulated device and checks the outcome on the
 * device's side: the frames it received, the fate of each, and parameters of its working program
 * decoded with the simulator's own memory layout. The fixture registers a broadcast recorder,
 * builds the output panel and both input panels before connecting so they take the connection's
 * refreshes, and drives the main window's tick by hand. The tests cover one coalesced gain frame,
 * linked inputs, the level meters, every output parameter, and every pairing of a pending slider
 * edit with an immediate control within one tick.
 */
#include "CoreOnSimulatedDevice.h"
#include "PanelFixture.h"

#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "display/ValueCodes.h"
#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetLevelBars.h"
#include "ui/CWidgetGraph.h"
#include "ui/CWidgetOutChannel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Field = CSimulatedMemory::Field;

constexpr int kPort = 7;

// The panels on a core connected to the simulated device's line (COM7). Ticks are the test's
// own; every refresh of the device is recorded.
class PanelsOnSimulatedDevice : public CoreOnSimulatedDevice
{
protected:
    PanelsOnSimulatedDevice() : CoreOnSimulatedDevice(kPort, true) {}

    // Returns early when the base SetUp hit a fatal failure, so no panel is built on a core that
    // did not come up.
    void SetUp() override
    {
        CoreOnSimulatedDevice::SetUp();
        if (HasFatalFailure())
            return;
        // Added before the panels and the connection so the connection's broadcasts are recorded
        // as well.
        device()->addObserver(&m_recorder);
        // Built before connectDevice so each panel already observes the device when the
        // connection's refreshes arrive.
        m_out = std::make_unique<CWidgetOutChannel>();
        m_inA = std::make_unique<CWidgetInGain>();
        m_inA->setInput(0);
        m_inB = std::make_unique<CWidgetInGain>();
        m_inB->setInput(1);

        ASSERT_TRUE(connectDevice());
        tick(40); // works off what the connection's refreshes recorded
    }

    void TearDown() override
    {
        // Panels observe the core's device, so they go before the base TearDown destroys the core.
        m_levels.reset();
        m_out.reset();
        m_inA.reset();
        m_inB.reset();
        if (device())
            device()->removeObserver(&m_recorder);
        CoreOnSimulatedDevice::TearDown();
    }

    // The main window's tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            device()->timeOutObservers();
    }
    int calls(int cmd) const { return m_recorder.count(cmd); }
    void forgetCalls() { m_recorder.broadcasts.clear(); }

    // Collects the frames the simulator received whose command byte, at index 4, equals cmd, in
    // arrival order; the size check keeps that index in range.
    std::vector<Bytes> receivedWith(int cmd) const
    {
        std::vector<Bytes> frames;
        for (const FrameRecord& frame : sim().receivedFrames())
            if (frame.bytes.size() > 4 && frame.bytes[4] == cmd)
                frames.push_back(frame.bytes);
        return frames;
    }

    // One parameter of the device's working program, read with the device's own layout.
    int workingField(Field field, int output, int band = 0) const
    {
        // A scratch CSimulatedMemory loaded with program 0 does the decoding, so the test reads
        // fields with the device's layout rather than offsets of its own.
        CSimulatedMemory memory;
        memory.setProgram(0, sim().program(0));
        return memory.field(0, field, output, band);
    }

    BroadcastRecorder m_recorder;
    std::unique_ptr<CWidgetOutChannel> m_out;
    std::unique_ptr<CWidgetInGain> m_inA;
    std::unique_ptr<CWidgetInGain> m_inB;
    std::unique_ptr<CWidgetLevelBars> m_levels;
};

// Twelve single steps up from the default 80 reach the range's top, 92; with no tick between them
// they go out as one pending value, so one frame is expected, not twelve.
TEST_F(PanelsOnSimulatedDevice, OutputGainOfSixDecibelsSendsOneFrame)
{
    device()->setCurrentOutput(0);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(m_out->sldrOutGain, Qt::Key_Up);
    tick(15);
    ASSERT_TRUE(waitForEngine());
    const std::vector<Bytes> frames = requestsOf(sim(), CMD_OUT_GAIN);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Bytes{0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0x00, 0x5C, 0x52, 0xF7}));
    EXPECT_EQ(workingField(CSimulatedMemory::FIELD_OUT_GAIN, 0), 92);
}

// With the inputs linked, twenty steps down on input A's panel go out as one input-gain frame;
// both inputs end at 60 in the working program and input B's panel follows without a frame of its
// own.
TEST_F(PanelsOnSimulatedDevice, LinkedInputsMoveTogetherWithOneFrame)
{
    device()->setInputLink(1);
    tick(5);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(m_inA->sldrInGain, Qt::Key_Down);
    tick(30);
    ASSERT_TRUE(waitForEngine());
    EXPECT_EQ(requestsOf(sim(), CMD_IN_GAIN).size(), 1u) << "input B's panel sends nothing back";
    EXPECT_EQ(workingField(CSimulatedMemory::FIELD_IN_GAIN, 0), 60);
    EXPECT_EQ(workingField(CSimulatedMemory::FIELD_IN_GAIN, 1), 60);
    EXPECT_EQ(m_inB->sldrInGain->value(), 60);
    EXPECT_EQ(m_inB->spbxInGain->value(), 60);
}

TEST_F(PanelsOnSimulatedDevice, MetersShowTheLevelsTheDeviceReports)
{
    // Held in m_levels so TearDown destroys it before the core.
    m_levels = std::make_unique<CWidgetLevelBars>();
    // Every fifth tick asks once (a single try); ask again until an answer has come back.
    forgetCalls();
    // Up to ten rounds of five ticks: each round must add exactly one level request at the
    // simulator, and the loop ends once a CMD_LEVELS broadcast shows an answer came back.
    for (int attempt = 0; attempt < 10 && calls(CMD_LEVELS) == 0; ++attempt)
    {
        const std::size_t requestsBefore = receivedWith(CMD_LEVELS).size();
        tick(5);
        ASSERT_TRUE(waitForEngine());
        EXPECT_EQ(receivedWith(CMD_LEVELS).size(), requestsBefore + 1);
    }
    ASSERT_GT(calls(CMD_LEVELS), 0);

    // The meters show the levels of a reply the device sent.
    const QLevelBar* meters[] = {m_levels->levelBar_in1,  m_levels->levelBar_in2,  m_levels->levelBar_out1,
                                 m_levels->levelBar_out2, m_levels->levelBar_out3, m_levels->levelBar_out4};
    // Scans the frames the simulator sent for level replies and keeps the last one whose first six
    // level bytes, from index 6, match the six meters once clipped at 7.
    Bytes shown;
    for (const FrameRecord& frame : sim().frameLog())
    {
        if (frame.direction != FrameRecord::SENT || frame.bytes.size() <= 6 || frame.bytes[4] != CMD_LEVELS)
            continue;
        // A level reply is 16 bytes: six before the levels, eight level bytes and two after; only
        // the first six level bytes are compared.
        ASSERT_EQ(frame.bytes.size(), 6u + 8u + 2u);
        bool all = true;
        for (int i = 0; i < 6; ++i)
            all = all && meters[i]->value() == std::min<int>(frame.bytes[std::size_t(6 + i)], 7);
        if (all)
            shown = frame.bytes;
    }
    ASSERT_FALSE(shown.empty()) << "the meters show no levels the device sent";
    // At least one meter must be above 0, so a reply of all zeros cannot pass.
    int lit = 0;
    for (int i = 0; i < 6; ++i)
        lit += meters[i]->value() > 0 ? 1 : 0;
    EXPECT_GT(lit, 0) << "the device's levels move";
}

TEST_F(PanelsOnSimulatedDevice, EveryOutputParameterEditedArrivesInTheWorkingProgram)
{
    const int ch = 1;
    device()->setCurrentOutput(ch);
    CWidgetOutChannel& p = *m_out;

    // Choices go out at once.
    p.cbxChannelName->setCurrentIndex(10);
    p.cbxOutSource->setCurrentIndex(2);
    QTest::mouseClick(p.btnOutMute, Qt::LeftButton);
    QTest::mouseClick(p.btnOutPhase, Qt::LeftButton);
    p.cbxHPFSlope->setCurrentIndex(9);
    p.cbxLPFSlope->setCurrentIndex(13);
    // Band 1 becomes current so the EQ edits land on it; its gain is still 0 dB, which the type
    // box needs to be enabled.
    device()->setCurrentBand(1);
    ASSERT_TRUE(p.cbxOutEQType->isEnabled());
    p.cbxOutEQType->setCurrentIndex(1);
    QTest::mouseClick(p.btnOutEQBypass, Qt::LeftButton);

    // Continuous values, all within one tick.
    p.sldrOutGain->setValue(70);
    p.sldrOutDelay->setValue(200);
    p.sldrOutHPFFreq->setValue(100);
    p.sldrOutLPFFreq->setValue(300);
    p.sldrOutEQFreq->setValue(150);
    p.sldrOutEQGain->setValue(90);
    p.sldrOutEQQ->setValue(30);
    p.sldrOutLimitThr->setValue(10);
    p.sldrOutLimitAtt->setValue(50);
    p.sldrOutLimitHold->setValue(70);
    p.sldrOutLimitRel->setValue(20);
    // The eleven slider edits stay pending until these ticks send them.
    tick(20);
    ASSERT_TRUE(waitForEngine());

    using M = CSimulatedMemory;
    struct Row
    {
        const char* name;
        Field field;
        int band;
        int expected;
    };
    // Combo box indices arrive as the codes themselves: name index 10 is stored as 10, high-pass
    // slope index 9 as 9.
    const Row rows[] = {
        {"name", M::FIELD_OUT_NAME, 0, 10},        {"source", M::FIELD_OUT_SOURCE, 0, 2},
        {"mute", M::FIELD_OUT_MUTE, 0, 1},         {"phase", M::FIELD_OUT_PHASE, 0, 1},
        {"gain", M::FIELD_OUT_GAIN, 0, 70},        {"delay", M::FIELD_OUT_DELAY, 0, 200},
        {"high-pass", M::FIELD_HPF_FREQ, 0, 100},  {"high-pass slope", M::FIELD_HPF_SLOPE, 0, 9},
        {"low-pass", M::FIELD_LPF_FREQ, 0, 300},   {"low-pass slope", M::FIELD_LPF_SLOPE, 0, 13},
        {"EQ type", M::FIELD_EQ_TYPE, 1, 1},       {"EQ bypass", M::FIELD_EQ_BYPASS, 1, 1},
        {"EQ frequency", M::FIELD_EQ_FREQ, 1, 150}, {"EQ gain", M::FIELD_EQ_GAIN, 1, 90},
        {"EQ Q", M::FIELD_EQ_Q, 1, 30},            {"threshold", M::FIELD_LIM_THRESHOLD, 0, 10},
        {"attack", M::FIELD_LIM_ATTACK, 0, 50},    {"hold", M::FIELD_LIM_HOLD, 0, 70},
        {"release", M::FIELD_LIM_RELEASE, 0, 20},
    };
    for (const Row& row : rows)
        EXPECT_EQ(workingField(row.field, ch, row.band), row.expected) << row.name;
    // Output 0 keeps its gain of 80 and band 0 of output 1 keeps EQ gain 120, so each edit reached
    // only its own output and band.
    EXPECT_EQ(workingField(M::FIELD_OUT_GAIN, 0), 80) << "output 1 untouched";
    EXPECT_EQ(workingField(M::FIELD_EQ_GAIN, ch, 0), 120) << "band 1 untouched";
    // Every frame the simulator received got an answer.
    for (const FrameRecord& frame : sim().receivedFrames())
        EXPECT_EQ(frame.fate, FrameFate::Answered);
}

// One continuous control edited (pending until the tick), then, within the same tick, a
// control that calls the device at once: both values reach the device, for every pair.
TEST_F(PanelsOnSimulatedDevice, PendingEditAndImmediateControlOfOneTickBothLand)
{
    using M = CSimulatedMemory;
    // Output 1 and band 1 are current for every edit below.
    constexpr int ch = 1;
    constexpr int band = 1;
    CRemoteDevice* d = device();
    CWidgetOutChannel& p = *m_out;
    d->setCurrentOutput(ch);
    d->setCurrentBand(band);
    // Shown and waited on until exposed, so a mouse click can land on a drawn point.
    CWidgetGraph graph;
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));

    struct Pending
    {
        const char* name;
        QAbstractSlider* control;
        Field field;
        int base;
        int edited;
        // Sets the value through the model, bypassing the slider, so a base can be put back
        // without leaving an edit pending.
        std::function<void(int)> restore;
    };
    // EQ frequencies at or above 1 kHz stay where they are under a high shelf.
    const Pending pendings[] = {
        {"gain", p.sldrOutGain, M::FIELD_OUT_GAIN, 80, 70, [d](int v) { d->setOutputGain(ch, v); }},
        {"EQ frequency", p.sldrOutEQFreq, M::FIELD_EQ_FREQ, 300, 250, [d](int v) { d->setEQFreq(ch, band, v); }},
        {"EQ gain", p.sldrOutEQGain, M::FIELD_EQ_GAIN, 120, 150, [d](int v) { d->setEQGain(ch, band, v); }},
        {"EQ Q", p.sldrOutEQQ, M::FIELD_EQ_Q, 16, 30, [d](int v) { d->setEQQ(ch, band, v); }},
        {"delay", p.sldrOutDelay, M::FIELD_OUT_DELAY, 0, 200, [d](int v) { d->setOutputDelay(ch, v); }},
        {"high-pass", p.sldrOutHPFFreq, M::FIELD_HPF_FREQ, 0, 100, [d](int v) { d->setHPFFreq(ch, v); }},
        {"low-pass", p.sldrOutLPFFreq, M::FIELD_LPF_FREQ, 394, 300, [d](int v) { d->setLPFFreq(ch, v); }},
        {"threshold", p.sldrOutLimitThr, M::FIELD_LIM_THRESHOLD, 30, 10, [d](int v) { d->setLimiterThreshold(ch, v); }},
        {"attack", p.sldrOutLimitAtt, M::FIELD_LIM_ATTACK, 11, 50, [d](int v) { d->setLimiterAttack(ch, v); }},
        {"hold", p.sldrOutLimitHold, M::FIELD_LIM_HOLD, 0, 70, [d](int v) { d->setLimiterHold(ch, v); }},
        {"release", p.sldrOutLimitRel, M::FIELD_LIM_RELEASE, 11, 20, [d](int v) { d->setLimiterRelease(ch, v); }},
    };

    // Clicks only when the checked state differs from the wanted one, so asking for the current
    // state does nothing.
    const auto toggle = [](QAbstractButton* button) {
        return [button](int on) {
            if (button->isChecked() != (on != 0))
                QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    const auto choose = [](QComboBox* box) { return [box](int index) { box->setCurrentIndex(index); }; };
    const auto field = [this](Field f) { return [this, f] { return workingField(f, ch, band); }; };
    // Clicks the graph at band 1's point; base and edited are both band 1, so the check is that
    // pressing keeps the selection while the pending edit still lands.
    const auto pressSelectedPoint = [&graph](int) {
        const CHoverPoint& point = graph.bandPoint(band);
        QTest::mouseClick(graph.widgetCurve, Qt::LeftButton, {}, QPoint(point.x(), point.y()));
    };
    struct Immediate
    {
        const char* name;
        std::function<void(int)> set; // as the user does it
        std::function<int()> landed;  // what the device holds
        int base;
        int edited;
    };
    const Immediate immediates[] = {
        {"EQ bypass", toggle(p.btnOutEQBypass), field(M::FIELD_EQ_BYPASS), 0, 1},
        {"EQ type", choose(p.cbxOutEQType), field(M::FIELD_EQ_TYPE), EQ_TYPE_PEQ, EQ_TYPE_HIGH_SHELF},
        {"high-pass slope", choose(p.cbxHPFSlope), field(M::FIELD_HPF_SLOPE), 7, 3},
        {"low-pass slope", choose(p.cbxLPFSlope), field(M::FIELD_LPF_SLOPE), 7, 9},
        {"mute", toggle(p.btnOutMute), field(M::FIELD_OUT_MUTE), 0, 1},
        {"phase", toggle(p.btnOutPhase), field(M::FIELD_OUT_PHASE), 0, 1},
        {"source", choose(p.cbxOutSource), field(M::FIELD_OUT_SOURCE), 0, 1},
        {"channel name", choose(p.cbxChannelName), field(M::FIELD_OUT_NAME), 0, 5},
        {"delay unit", choose(p.cbxOutDelayUnit), [d] { return d->delayUnit(); }, 0, 1},
        {"graph point of the selected band", pressSelectedPoint, [d] { return d->currentBand(); }, band, band},
    };

    // Polls until the pending field of band 1 and the immediate value both hold what is asked, or
    // kTimeoutMs passes, and returns whether they did.
    const auto deviceHas = [&](const Pending& pending, int pendingValue, const Immediate& immediate,
                               int immediateValue) {
        return QTest::qWaitFor(
            [&] {
                return workingField(pending.field, ch, band) == pendingValue
                       && immediate.landed() == immediateValue;
            },
            kTimeoutMs);
    };

    // The band's point moves away from the others (all at 1 kHz) before the graph is pressed.
    for (const Pending& pending : pendings)
        pending.restore(pending.base);
    // Immediates go to their bases after the pendings; each base is then awaited at the device,
    // paired with the first entry of the other list.
    for (const Immediate& immediate : immediates)
        immediate.set(immediate.base);
    for (const Pending& pending : pendings)
        ASSERT_TRUE(deviceHas(pending, pending.base, immediates[0], immediates[0].base)) << pending.name;
    for (const Immediate& immediate : immediates)
        ASSERT_TRUE(deviceHas(pendings[0], pendings[0].base, immediate, immediate.base)) << immediate.name;
    // Flushes anything the panels still hold before the pairs start.
    tick(40);

    // All 11 x 10 = 110 pairs run: the slider edit stays pending, the immediate control calls the
    // device at once, and a single tick must get both to the device.
    for (const Pending& pending : pendings)
    {
        for (const Immediate& immediate : immediates)
        {
            SCOPED_TRACE(std::string(pending.name) + ", then " + immediate.name);
            pending.control->setValue(pending.edited);
            immediate.set(immediate.edited);
            tick();
            ASSERT_TRUE(deviceHas(pending, pending.edited, immediate, immediate.edited))
                << pending.name << " " << workingField(pending.field, ch, band) << ", " << immediate.name
                << " " << immediate.landed();
            // The slider still shows its edit, so no refresh from the immediate call put the old
            // value back.
            EXPECT_EQ(pending.control->value(), pending.edited) << "the panel shows what the device has";

            // The immediate goes back first, then the pending value through the model; the wait
            // and 40 ticks leave nothing pending for the next pair.
            immediate.set(immediate.base);
            pending.restore(pending.base);
            ASSERT_TRUE(deviceHas(pending, pending.base, immediate, immediate.base));
            tick(40);
        }
    }
    // Every frame received across all pairs was answered.
    for (const FrameRecord& frame : sim().receivedFrames())
        EXPECT_EQ(frame.fate, FrameFate::Answered);
}

} // namespace
