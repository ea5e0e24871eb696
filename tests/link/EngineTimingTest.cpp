#include "RecordingListener.h"
#include "SimulatedDeviceLine.h"

#include "device/CPosixSerialPort.h"
#include "device/CProtocol.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPort = 4;
constexpr std::chrono::milliseconds kGenerous{60000};
// A try waits a second; a late reply comes half a second after that, well inside the next
// try's wait. Half a second is the slack either way, so a busy machine cannot change the course.
constexpr int kWaitMs = 1000;
constexpr int kLateMs = 1500;

CommandPacket* parameterRecord(std::uint8_t cmd, Bytes data, int tries)
{
    auto* record = new CommandPacket;
    record->cmd = cmd;
    record->address = 1;
    record->length = std::uint8_t(data.size());
    std::copy(data.begin(), data.end(), record->data);
    record->replyLength = 0;
    record->tries = std::uint8_t(tries);
    record->waitMs = kWaitMs;
    record->autoDelete = 1;
    return record;
}

// The engine with the real serial port on the simulated device's line, which can answer late.
class EngineTiming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.isReady()) << line.error();
        SimulatedDeviceLine::setWaitScale(1.0); // the records' own waits, as the application's
        port.setPortNumber(kPort);
        ASSERT_TRUE(port.open());
        engine.setSerialPort(&port);
        engine.addListener(&listener);
    }

    // Frames of the command the device received, retries included.
    int framesOf(int cmd) const
    {
        int count = 0;
        for (const FrameRecord& frame : line.device().receivedFrames())
            count += frame.bytes.size() > 4 && frame.bytes[4] == cmd ? 1 : 0;
        return count;
    }

    int workingGain() const
    {
        CSimulatedMemory memory;
        memory.setProgram(0, line.device().program(0));
        return memory.field(0, CSimulatedMemory::FIELD_OUT_GAIN, 0);
    }

    SimulatedDeviceLine line{kPort};
    CPosixSerialPort port;
    RecordingListener listener;
    CProtocol engine; // destroyed first: it joins its worker before port and listener go
};

} // namespace

// A reply later than its try's wait fails that try. With a try left, the late reply arrives
// during the next try's wait and completes it (the device acted on the first frame); without
// one the record fails. Either way the reply to the last frame comes later still, waits at
// the port, and the next record, of another command, drops it and takes its own answer.
TEST_F(EngineTiming, ALateReplyFailsItsTryAndTheNextTryTakesIt)
{
    struct Case
    {
        int tries;
        bool answered;
    };
    const Case cases[] = {{2, true}, {1, false}};
    std::size_t reports = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("tries " + std::to_string(c.tries));
        CSimulatedDevice& sim = line.device();
        const int gainFrames = framesOf(CMD_OUT_GAIN);
        const int holdFrames = framesOf(CMD_LIM_HOLD);
        const std::size_t received = sim.receivedFrameCount();
        const std::uint8_t gain = std::uint8_t(40 + c.tries);
        sim.setLateReplyMs(kLateMs);
        engine.postCommand(parameterRecord(CMD_OUT_GAIN, {0, gain}, c.tries));
        ASSERT_TRUE(listener.waitForCount(++reports));
        EXPECT_EQ(listener.reports().back().copy.failed, c.answered ? 0 : 1);
        ASSERT_TRUE(sim.waitForReceivedFrames(received + std::size_t(c.tries), kGenerous));
        EXPECT_EQ(framesOf(CMD_OUT_GAIN) - gainFrames, c.tries) << "one frame per try";
        EXPECT_EQ(workingGain(), gain);

        // The reply to the last frame is written after its late wait; then it waits at the port.
        ASSERT_TRUE(sim.waitForHandledFrames(received + std::size_t(c.tries), kGenerous));
        sim.setLateReplyMs(0);
        engine.postCommand(parameterRecord(CMD_LIM_HOLD, {0, 12}, 1));
        ASSERT_TRUE(listener.waitForCount(++reports));
        EXPECT_EQ(listener.reports().back().copy.failed, 0) << "the late gain reply is dropped, the own one taken";
        EXPECT_EQ(framesOf(CMD_LIM_HOLD) - holdFrames, 1);
    }
}
