/*
 * Drives a simulated device through a link with faulty input and with each of its fault switches,
 * checking what it answers, what it logs and what it changes. The fixture gives every test a ready
 * link and two probes of device state: the first byte of program block (0, 2), and the fate of the
 * frame received just before the last one. Most tests follow one pattern: send a frame, let
 * expectOnlyProbeReply show the device still answers, then inspect the received frames or the
 * frame log. Tests that turn a fault on turn it off before that closing probe.
 */
#include "SimulatedDeviceLink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

class SimulatedDeviceFaults : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_link.isReady()); }

    // First byte of block (0, 2); tests expect 80 before any write, and command 8 with {0, value}
    // sets it, as 92 after {0, 92} shows.
    int gainOfOutput1() { return m_link.device().programBlock(0, 2)[0]; }

    // The fate the device gave the last frame it received before the probe.
    FrameFate fateBeforeProbe()
    {
        const std::vector<FrameRecord> frames = m_link.device().receivedFrames();
        // The probe is the last frame received, so the one before it is second to last; with fewer
        // than two frames this returns Answered, which fails any test expecting another fate.
        return frames.size() >= 2 ? frames[frames.size() - 2].fate : FrameFate::Answered;
    }

    SimulatedDeviceLink m_link;
};

} // namespace

// Frames that are not for this device, or not sound, get no answer and change nothing.
TEST_F(SimulatedDeviceFaults, IgnoresFramesItMustNotAnswer)
{
    struct Case
    {
        const char* what;
        Bytes frame;
        FrameFate fate;
    };
    Bytes highData = {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0x00, 0x85};
    // Sums every byte after the first and keeps 7 bits: 0x21+0x4A+0x01+0x08+0x02+0x00+0x85 = 0xFB,
    // masked to 0x7B, so the checksum is right and the 0x85 data byte is the frame's only fault.
    highData.push_back(std::uint8_t((0x21 + 0x4A + 0x01 + 0x08 + 0x02 + 0x00 + 0x85) & 0x7F));
    highData.push_back(0xF7);
    const Case cases[] = {
        {"another address", requestFrame(8, {0, 10}, 2), FrameFate::OtherAddress},
        {"address 0", requestFrame(8, {0, 10}, 0), FrameFate::OtherAddress},
        {"a wrong checksum", requestFrame(8, {0, 10}, 1, 1), FrameFate::BadChecksum},
        {"a data byte of 0x85", highData, FrameFate::HighDataByte},
        {"an unknown command", requestFrame(32, {}), FrameFate::UnknownCommand},
        {"a chain head", requestFrame(45, {}), FrameFate::UnknownCommand},
        {"too many data bytes", requestFrame(8, {0, 10, 0}), FrameFate::WrongLength},
        {"too few data bytes", requestFrame(8, {0}), FrameFate::WrongLength},
        {"a program out of range", requestFrame(27, {40, 0}), FrameFate::BadArgument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_link.send(c.frame);
        // Each case is followed by a probe, so fateBeforeProbe reads this case's frame and not the
        // previous one.
        m_link.expectOnlyProbeReply();
        EXPECT_EQ(fateBeforeProbe(), c.fate);
        // Still 80 after every case, so no ignored frame wrote the block, including the command 8
        // frames with gain 10.
        EXPECT_EQ(gainOfOutput1(), 80);
    }
}

// Broken frames, stray bytes and long garbage never stop the device: the next sound request
// after them is answered.
TEST_F(SimulatedDeviceFaults, ResynchronisesOnTheNextStartByte)
{
    const Bytes good = requestFrame(8, {0, 92});
    struct Case
    {
        const char* what;
        Bytes garbage;
    };
    const Case cases[] = {
        {"a frame cut after its command", {0xF1, 0x21, 0x4A, 0x01, 0x08}},
        {"a frame cut inside its data", {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0x00}},
        {"repeated start bytes", {0xF1, 0xF1, 0xF1}},
        {"end bytes alone", {0xF7, 0xF7}},
        {"a reply frame", expectedReply(2, {0, 1, 0, 0})},
        {"a length beyond 32", {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x7F, 0x00}},
        {"a wrong fixed byte", {0xF1, 0x22, 0x4A, 0x01, 0x08, 0x02, 0x00, 0x50, 0x46, 0xF7}},
        {"a missing end byte", {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0x00, 0x50, 0x46, 0x00}},
        {"an end byte among the data", {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0xF7}},
        {"zero bytes", Bytes(100, 0x00)},
        {"all-ones bytes", Bytes(100, 0xFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Resets the block each pass so the 92 checked below has to come from this pass's good
        // request, not an earlier pass.
        m_link.device().setProgramBlock(0, 2, {});
        Bytes stream = c.garbage;
        stream.insert(stream.end(), good.begin(), good.end());
        m_link.send(stream);
        Bytes skipped;
        EXPECT_EQ(hex(m_link.readReply(&skipped)), hex(expectedReply(8)));
        // Nothing may arrive before the reply, so the garbage itself drew no answer.
        EXPECT_TRUE(skipped.empty());
        EXPECT_EQ(gainOfOutput1(), 92);
    }

    // A long run of random bytes, then a sound request.
    std::mt19937 random(20240613);
    // 64 KiB of bytes from a fixed seed, so any failure repeats on every run.
    Bytes noise(64 * 1024);
    for (std::uint8_t& b : noise)
        b = std::uint8_t(random());
    m_link.send(noise);
    m_link.expectOnlyProbeReply();
    // A read of block {0, 25} still returns its 18 data bytes after the noise.
    EXPECT_EQ(m_link.replyData(27, {0, 25}).size(), 18u);
}

TEST_F(SimulatedDeviceFaults, SilentDeviceNeitherAnswersNorActs)
{
    CSimulatedDevice& device = m_link.device();
    device.setSilent(true);
    m_link.send(requestFrame(8, {0, 10}));
    m_link.send(requestFrame(1));
    // A silent device sends nothing to wait for, so the test waits until both frames are handled
    // instead.
    ASSERT_TRUE(device.waitForHandledFrames(2, kGenerousTimeout));
    EXPECT_EQ(gainOfOutput1(), 80);
    EXPECT_EQ(device.receivedFrames().back().fate, FrameFate::Silent);

    device.setSilent(false);
    m_link.expectOnlyProbeReply();
}

TEST_F(SimulatedDeviceFaults, LateReplyArrivesAfterTheDelay)
{
    m_link.device().setLateReplyMs(300);
    const auto sent = std::chrono::steady_clock::now();
    const Bytes reply = m_link.exchange(2);
    const auto elapsed = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(hex(reply), hex(expectedReply(2, {0, 0, 0, 0})));
    // The reply must not come before the 300 ms delay set above.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));

    m_link.device().setLateReplyMs(0);
    m_link.expectOnlyProbeReply();
}

TEST_F(SimulatedDeviceFaults, StopDoesNotSendAReplyThatIsStillLate)
{
    CSimulatedDevice& device = m_link.device();
    // Ten minutes, far beyond the test, so the reply is still pending when stop is called.
    device.setLateReplyMs(600000);
    m_link.send(requestFrame(1));
    ASSERT_TRUE(device.waitForReceivedFrames(1, kGenerousTimeout));
    device.stop();
    EXPECT_FALSE(device.isRunning());
    // The frame counts as handled although its reply never left.
    EXPECT_EQ(device.handledFrameCount(), 1u);
    std::uint8_t byte;
    EXPECT_LT(read(m_link.fd(), &byte, 1), 1);
}

// A held reply leaves only when the test lets it go; the frame behind it waits in the line and
// is answered after it. A hold no frame has met yet can be replaced, and it is used up once met.
TEST_F(SimulatedDeviceFaults, HeldReplyLeavesOnlyWhenReleased)
{
    CSimulatedDevice& device = m_link.device();
    // The second hold replaces this one before any frame meets it, so the read of {2, 4} below is
    // answered at once.
    device.holdReply(27, {2, 4});
    device.holdReply(27, {2, 5});
    EXPECT_EQ(m_link.replyData(27, {2, 4}).size(), 18u) << "the replaced hold";
    EXPECT_FALSE(device.isHoldingReply());

    m_link.send(requestFrame(27, {2, 5}));
    ASSERT_TRUE(device.waitForHeldReply(kGenerousTimeout));
    m_link.send(requestFrame(8, {0, 10}));
    const std::size_t received = device.receivedFrameCount();
    // The held frame is received but not yet handled, so the handled count trails by exactly one
    // while the command 8 frame waits behind it.
    EXPECT_EQ(device.handledFrameCount(), received - 1);
    EXPECT_EQ(device.receivedFrames().back().bytes, requestFrame(27, {2, 5})) << "received and counted";

    device.releaseHeldReply();
    const Bytes held = m_link.readReply();
    ASSERT_EQ(held.size(), 26u);
    // Positions 4 to 7 echo the command, 18 and the requested 2, 5, which tells this reply from
    // the one for {2, 4}.
    EXPECT_EQ(Bytes(held.begin() + 4, held.begin() + 8), (Bytes{27, 18, 2, 5}));
    EXPECT_EQ(m_link.readReply(), expectedReply(8)) << "the frame behind it";
    EXPECT_EQ(gainOfOutput1(), 10);
    EXPECT_FALSE(device.isHoldingReply());
    EXPECT_EQ(m_link.replyData(27, {2, 5}).size(), 18u) << "the hold is used up";
    m_link.expectOnlyProbeReply();
}

TEST_F(SimulatedDeviceFaults, StopEndsAHeldReplyWithoutSendingIt)
{
    CSimulatedDevice& device = m_link.device();
    // The hold names only the first argument, yet it meets the frame 8 {0, 10}.
    device.holdReply(8, {0});
    m_link.send(requestFrame(8, {0, 10}));
    ASSERT_TRUE(device.waitForHeldReply(kGenerousTimeout));
    // The device has already written the gain while the reply is held.
    EXPECT_EQ(gainOfOutput1(), 10) << "acted upon before its reply";
    device.stop();
    EXPECT_FALSE(device.isRunning());
    EXPECT_EQ(device.handledFrameCount(), 1u);
    std::uint8_t byte;
    EXPECT_LT(read(m_link.fd(), &byte, 1), 1);
}

TEST_F(SimulatedDeviceFaults, WrongChecksumSpoilsOnlyTheChecksumOfAnActedUponReply)
{
    m_link.device().setBadChecksum(true);
    const Bytes reply = m_link.exchange(8, {0, 92});
    const Bytes good = expectedReply(8);
    ASSERT_EQ(reply.size(), good.size());
    // Only the checksum byte at position 6 may differ; it stays below 0x80, and the six bytes
    // before it and the last byte must match a sound reply.
    EXPECT_NE(reply[6], good[6]);
    EXPECT_LT(reply[6], 0x80);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), Bytes(good.begin(), good.begin() + 6));
    EXPECT_EQ(reply.back(), 0xF1);
    EXPECT_EQ(gainOfOutput1(), 92);

    m_link.device().setBadChecksum(false);
    m_link.expectOnlyProbeReply();
}

TEST_F(SimulatedDeviceFaults, NoiseComesBeforeAnIntactReply)
{
    m_link.device().setNoise(true);
    m_link.send(requestFrame(35));
    Bytes skipped;
    const Bytes reply = m_link.readReply(&skipped);
    EXPECT_FALSE(skipped.empty());
    for (std::uint8_t b : skipped)
        EXPECT_NE(b, 0xF7);
    ASSERT_EQ(reply.size(), 16u);
    // The expected reply is built from the reply's own data bytes, so this checks framing and
    // checksum without knowing the data beforehand.
    EXPECT_EQ(reply, expectedReply(35, Bytes(reply.begin() + 6, reply.end() - 2)));
    ASSERT_TRUE(m_link.device().waitForHandledFrames(1, kGenerousTimeout));
    const std::vector<FrameRecord> log = m_link.device().frameLog();
    // One received frame, then the noise, then the reply, in that order.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].direction, FrameRecord::NOISE);
    EXPECT_EQ(log[1].bytes, skipped);
    EXPECT_EQ(log[2].direction, FrameRecord::SENT);
}

TEST_F(SimulatedDeviceFaults, FailingCommandIsNeitherAnsweredNorActedUpon)
{
    CSimulatedDevice& device = m_link.device();
    device.setCommandFailing(8, true);
    // Command 28 is set failing too, so it still fails after command 8 is cleared below.
    device.setCommandFailing(28, true);
    m_link.send(requestFrame(8, {0, 10}));
    m_link.expectOnlyProbeReply();
    EXPECT_EQ(fateBeforeProbe(), FrameFate::FailedCommand);
    EXPECT_EQ(gainOfOutput1(), 80);
    // Command 9 is not failing and is answered while 8 and 28 are.
    EXPECT_EQ(m_link.exchange(9, {0, 1}), expectedReply(9));

    device.setCommandFailing(8, false);
    EXPECT_EQ(m_link.exchange(8, {0, 10}), expectedReply(8));
    EXPECT_EQ(gainOfOutput1(), 10);
    Bytes store = {3};
    // Program number 3 followed by 16 spaces, 17 bytes in all.
    store.resize(17, ' ');
    m_link.send(requestFrame(28, store));
    m_link.expectOnlyProbeReply();
    EXPECT_FALSE(device.isProgramValid(3));

    device.clearFailingCommands();
    EXPECT_EQ(m_link.exchange(28, store), expectedReply(28));
    EXPECT_TRUE(device.isProgramValid(3));
}

// A scripted fault hits only the frames it aims at, as many as it counts, and then lets them
// through: reads of other blocks are answered meanwhile.
TEST_F(SimulatedDeviceFaults, ScriptedFaultsHitOnlyTheFramesAimedAt)
{
    using Fault = CSimulatedDevice::ScriptedFault;
    CSimulatedDevice& device = m_link.device();
    // Aims at reads of block {2, 5} only, for two hits; the read of {2, 4} right after must still
    // be answered.
    device.scheduleFault(27, Fault::NoAnswer, {2, 5}, 2);
    EXPECT_EQ(m_link.replyData(27, {2, 4}).size(), 18u) << "another block";
    for (int hit = 0; hit < 2; ++hit)
    {
        m_link.send(requestFrame(27, {2, 5}));
        m_link.expectOnlyProbeReply();
        EXPECT_EQ(fateBeforeProbe(), FrameFate::FailedCommand);
    }
    EXPECT_EQ(m_link.replyData(27, {2, 5}).size(), 18u) << "answered once the count is used up";

    device.scheduleFault(8, Fault::BadChecksum, {0}, 1);
    EXPECT_EQ(m_link.exchange(8, {1, 20}), expectedReply(8)) << "output 2 is not aimed at";
    const Bytes spoiled = m_link.exchange(8, {0, 30});
    ASSERT_EQ(spoiled.size(), expectedReply(8).size());
    EXPECT_NE(spoiled, expectedReply(8));
    // The spoiled reply still came after the write took effect.
    EXPECT_EQ(gainOfOutput1(), 30) << "a spoiled reply was acted upon";
    EXPECT_EQ(m_link.exchange(8, {0, 40}), expectedReply(8));

    device.scheduleFault(8, Fault::NoAnswer, {0}, 3);
    // Scheduling the same target with a count of 0 removes the three-hit fault set just before.
    device.scheduleFault(8, Fault::NoAnswer, {0}, 0);
    EXPECT_EQ(m_link.exchange(8, {0, 50}), expectedReply(8)) << "a count of 0 removes the fault";
}

// With every request hit, nothing gets a clean answer; the same seed gives the same faults.
TEST_F(SimulatedDeviceFaults, RandomFaultsFollowTheirRateAndSeed)
{
    const int kRequests = 40;
    auto run = [&](SimulatedDeviceLink& link, double rate, std::uint32_t seed)
    {
        link.device().setRandomFaults(rate, seed);
        for (int i = 0; i < kRequests; ++i)
        {
            link.send(requestFrame(8, {0, std::uint8_t(i)}));
            // Waiting for each frame keeps the log in send order, so two runs with the same seed
            // can be compared entry for entry.
            EXPECT_TRUE(link.device().waitForHandledFrames(std::size_t(i + 1), kGenerousTimeout));
        }
        std::vector<std::pair<int, Bytes>> outcome;
        for (const FrameRecord& entry : link.device().frameLog())
            outcome.push_back({int(entry.direction) * 100 + int(entry.fate), entry.bytes});
        return outcome;
    };

    const auto first = run(m_link, 1.0, 77);
    int dropped = 0, spoiled = 0, noisy = 0;
    for (const auto& [kind, bytes] : first)
    {
        if (kind == FrameRecord::RECEIVED * 100 + int(FrameFate::RandomDrop))
            ++dropped;
        else if (kind == FrameRecord::NOISE * 100)
            ++noisy;
        else if (kind == FrameRecord::SENT * 100 && bytes != expectedReply(8))
            ++spoiled;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(spoiled, 0);
    EXPECT_GT(noisy, 0);
    // At rate 1.0 each request ends exactly one way: dropped, answered with noise first, or
    // answered with a spoiled reply.
    EXPECT_EQ(dropped + spoiled + noisy, kRequests);

    SimulatedDeviceLink again;
    ASSERT_TRUE(again.isReady());
    // A fresh link with the same rate and seed must log the very same entries and bytes.
    EXPECT_EQ(run(again, 1.0, 77), first);

    SimulatedDeviceLink clean;
    ASSERT_TRUE(clean.isReady());
    const auto none = run(clean, 0.0, 77);
    // At rate 0 every request logs one received and one sent entry, 80 in all for 40 requests.
    EXPECT_EQ(none.size(), std::size_t(2 * kRequests));
    for (const auto& [kind, bytes] : none)
    {
        if (kind / 100 == FrameRecord::SENT)
        {
            EXPECT_EQ(bytes, expectedReply(8));
        }
    }
}

TEST_F(SimulatedDeviceFaults, LogFileHoldsEveryFrame)
{
    char path[] = "/tmp/sonvale-devsim-log-XXXXXX";
    // mkstemp makes a unique file; it is closed at once because the device opens it by its path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(m_link.device().setLogFile(path));
    // The fourth argument adds to the checksum: the log shows 0x70 where the sound frame has 0x6D,
    // 3 more.
    m_link.send(requestFrame(1, {}, 1, 3));
    m_link.expectOnlyProbeReply();
    m_link.device().setNoise(true);
    m_link.exchange(1);
    ASSERT_TRUE(m_link.device().waitForHandledFrames(3, kGenerousTimeout));

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    unlink(path);
    EXPECT_NE(log.find("RX F1 21 4A 01 01 00 70 F7  (ignored: wrong checksum)"), std::string::npos) << log;
    EXPECT_NE(log.find("RX F1 21 4A 01 01 00 6D F7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TX F7 21 4A 01 01 00 6D F1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TX-NOISE "), std::string::npos) << log;
    int lines = 0;
    for (char c : log)
        lines += c == '\n';
    // Six lines: the bad frame, the probe and its reply, the request, the noise and the reply.
    EXPECT_EQ(lines, 6);
}

TEST_F(SimulatedDeviceFaults, AccessorsAreSafeWhileTheDeviceRuns)
{
    // Reads from this thread race the device thread's writes; a sanitizer build checks them.
    for (int i = 0; i < 200; ++i)
    {
        // Outputs 0 to 5 and gains 0 to 92 vary the writes, while the reads below run on this
        // thread during them.
        m_link.send(requestFrame(8, {std::uint8_t(i % 6), std::uint8_t(i % 93)}));
        (void)m_link.device().program(0);
        (void)m_link.device().frameLog();
        (void)m_link.device().lockType();
        (void)m_link.device().handledFrameCount();
    }
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(hex(m_link.readReply()), hex(expectedReply(8))) << "reply " << i;
    m_link.expectOnlyProbeReply();
}
