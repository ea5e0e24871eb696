#include "CoreOnSimulatedDevice.h"
#include "PanelFixture.h"

#include "device/CommandCode.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetLevelBars.h"
#include "ui/CWidgetOutChannel.h"

#include <QTest>

#include <cstdint>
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

    void SetUp() override
    {
        CoreOnSimulatedDevice::SetUp();
        if (HasFatalFailure())
            return;
        device()->addObserver(&m_recorder);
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
    m_levels = std::make_unique<CWidgetLevelBars>();
    // Every fifth tick asks once (a single try); ask again until an answer has come back.
    forgetCalls();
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
    Bytes shown;
    for (const FrameRecord& frame : sim().frameLog())
    {
        if (frame.direction != FrameRecord::SENT || frame.bytes.size() <= 6 || frame.bytes[4] != CMD_LEVELS)
            continue;
        ASSERT_EQ(frame.bytes.size(), 6u + 8u + 2u);
        bool all = true;
        for (int i = 0; i < 6; ++i)
            all = all && meters[i]->value() == std::min<int>(frame.bytes[std::size_t(6 + i)], 7);
        if (all)
            shown = frame.bytes;
    }
    ASSERT_FALSE(shown.empty()) << "the meters show no levels the device sent";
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
    EXPECT_EQ(workingField(M::FIELD_OUT_GAIN, 0), 80) << "output 1 untouched";
    EXPECT_EQ(workingField(M::FIELD_EQ_GAIN, ch, 0), 120) << "band 1 untouched";
    for (const FrameRecord& frame : sim().receivedFrames())
        EXPECT_EQ(frame.fate, FrameFate::Answered);
}

} // namespace
