#include "LineFiller.h"
#include "PtyPair.h"
#include "RecordingListener.h"
#include "ScriptedPort.h"

#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"
#include "device/CProtocol.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Far longer than the one second a stalled byte may take, far shorter than the faults: a
// frame of 26 stalled bytes takes 26 seconds, forty bytes that each wait take forty.
constexpr int kGenerousMs = 10000;
// How long the far end of the line stops reading in the test of a line that drains again.
constexpr int kStallMs = 2500;
constexpr int kBlockBytes = 18;

// A block write whose data are 0, 1, ... 17, so a frame is easy to read in a dump.
CommandPacket* blockWrite(std::uint8_t tries)
{
    auto* record = new CommandPacket;
    record->cmd = CMD_WRITE_BLOCK;
    record->address = 1;
    record->length = kBlockBytes;
    for (int i = 0; i < kBlockBytes; ++i)
        record->data[i] = std::uint8_t(i);
    record->replyLength = 2;
    record->tries = tries;
    record->waitMs = 200;
    record->autoDelete = 1;
    return record;
}

// Its 26 bytes on the wire: F1 21 4A 01 1A 12 00 01 ... 11 31 F7.
Bytes blockWriteFrame()
{
    Bytes data(kBlockBytes);
    for (int i = 0; i < kBlockBytes; ++i)
        data[std::size_t(i)] = std::uint8_t(i);
    return requestFrame(CMD_WRITE_BLOCK, data);
}

// The real port, counting the bytes the engine hands it, so a test knows where the worker is
// in a frame. It can hold the worker before it hands on a chosen byte until the test lets it go.
class CountingPort : public ISerialPort
{
public:
    explicit CountingPort(CPosixSerialPort& port) : m_port(port) {}

    void setPortNumber(int number) override { m_port.setPortNumber(number); }
    int portNumber() const override { return m_port.portNumber(); }
    bool open() override { return m_port.open(); }
    void close() override { m_port.close(); }
    bool writeByte(std::uint8_t byte) override
    {
        const int write = ++m_writes;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (write == m_holdAt)
            {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_held; });
            }
        }
        return m_port.writeByte(byte);
    }
    bool readByte(std::uint8_t* byte) override { return m_port.readByte(byte); }
    bool isOpen() const override { return m_port.isOpen(); }
    void drainInput() override { m_port.drainInput(); }

    int writes() const { return m_writes; }

    // Holds the worker before it hands on byte number `write` (counted from 1).
    void holdAt(int write)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdAt = write;
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdAt = 0;
        m_held = false;
        m_changed.notify_all();
    }

private:
    CPosixSerialPort& m_port;
    std::atomic<int> m_writes{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holdAt = 0;
    bool m_held = false;
};

// A port on a pseudo-terminal whose far end does not read unless the test drains it. A second
// descriptor of the line, opened before the port takes the line for itself, fills it: once
// the line is full, a byte waits until the port gives up on it.
class StalledLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ports.isValid());
        ASSERT_TRUE(m_locks.isValid());
        qputenv("SONVALE_LOCK_DIR", QFile::encodeName(m_locks.path()));
        ASSERT_TRUE(m_pty.isValid());
        ASSERT_TRUE(m_pty.linkAs(m_ports.path(), 3));
        m_filler = ::open(QFile::encodeName(m_pty.slavePath()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_filler, 0);
        const QString folder = m_ports.path();
        m_port = std::make_unique<CPosixSerialPort>([folder](int n) { return CPortNameResolver::devicePath(n, folder); });
        m_port->setPortNumber(3);
        ASSERT_TRUE(m_port->open());
        m_counting = std::make_unique<CountingPort>(*m_port);
        m_engine = std::make_unique<CProtocol>();
        m_engine->setSerialPort(m_counting.get());
        m_engine->addListener(&m_listener);
    }
    void TearDown() override
    {
        if (m_counting)
            m_counting->release();
        m_engine.reset();
        if (m_filler >= 0)
            ::close(m_filler);
        qunsetenv("SONVALE_LOCK_DIR");
    }

    std::size_t fill() { return fillLine(m_filler, kFillByte); }

    // The far end reads everything waiting and goes on until the line has room again.
    bool drainLine(Bytes& received)
    {
        return QTest::qWaitFor(
            [&] {
                readWaiting(received);
                pollfd room{m_filler, POLLOUT, 0};
                return ::poll(&room, 1, 0) > 0;
            },
            60000);
    }
    void readWaiting(Bytes& received)
    {
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(m_pty.masterFd(), buffer, sizeof buffer)) > 0;)
            received.insert(received.end(), buffer, buffer + n);
    }

    bool waitForWrites(int count)
    {
        return QTest::qWaitFor([&] { return m_counting->writes() >= count; }, 60000);
    }

    static constexpr char kFillByte = 0x55;

    QTemporaryDir m_ports;
    QTemporaryDir m_locks;
    PtyPair m_pty;
    int m_filler = -1;
    std::unique_ptr<CPosixSerialPort> m_port;
    std::unique_ptr<CountingPort> m_counting;
    RecordingListener m_listener;
    std::unique_ptr<CProtocol> m_engine;
};

// The bytes split where the device's parser splits them: every F1 starts a frame. Bytes before
// the first F1 come first, as a piece of their own (empty when there are none).
std::vector<Bytes> splitAtStartBytes(const Bytes& bytes)
{
    std::vector<Bytes> pieces(1);
    for (std::uint8_t byte : bytes)
    {
        if (byte == 0xF1)
            pieces.emplace_back();
        pieces.back().push_back(byte);
    }
    return pieces;
}

bool isStartOf(const Bytes& piece, const Bytes& frame)
{
    return piece.size() <= frame.size() && std::equal(piece.begin(), piece.end(), frame.begin());
}

// A port whose line refuses one byte, once: the attempt at that position is not taken.
class RefusingPort : public ScriptedPort
{
public:
    explicit RefusingPort(int refusedAttempt) : m_refused(refusedAttempt) {}

    bool writeByte(std::uint8_t byte) override
    {
        if (++m_attempts == m_refused)
            return false;
        return ScriptedPort::writeByte(byte);
    }
    int attempts() const { return m_attempts; }

private:
    const int m_refused;
    std::atomic<int> m_attempts{0};
};

} // namespace

TEST_F(StalledLine, DestroyingTheEngineStopsBetweenBytes)
{
    // Closing the application destroys the engines; a worker that finished the frame first
    // would hold the exit for 26 seconds with input blocked. The worker is let go into its
    // first byte, which waits for the full line, just as the engine starts to be destroyed.
    fill();
    m_counting->holdAt(1);
    m_engine->postCommand(blockWrite(5));
    ASSERT_TRUE(m_counting->waitUntilHeld());
    std::atomic<bool> ended{false};
    std::thread closer([&] {
        m_counting->release();
        m_engine.reset();
        ended = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, kGenerousMs)) << "the engine wrote out the stalled frame";
    closer.join();
    EXPECT_LT(m_counting->writes(), 26);
    EXPECT_TRUE(m_listener.reports().empty());
}

TEST_F(StalledLine, ClosingThePortEndsTheFrame)
{
    // The button bar closes the port under a worker that is writing; what is left of the
    // frame must not go on (a port opened again would carry half a frame). The line takes
    // bytes; the worker is held after the first two while the port closes.
    m_counting->holdAt(3);
    m_engine->postCommand(blockWrite(5));
    ASSERT_TRUE(m_counting->waitUntilHeld());
    m_port->close();
    const int writesAtClose = m_counting->writes();
    m_counting->release();
    ASSERT_TRUE(m_listener.waitForCount(1));
    // At most the byte the worker was just handing over when the port closed.
    EXPECT_LE(m_counting->writes(), writesAtClose + 1);
    ASSERT_EQ(m_listener.reports().size(), 1u);
    EXPECT_EQ(m_listener.reports().front().copy.failed, 1);
}

TEST_F(StalledLine, ALineThatStallsAndDrainsAgainGetsOnlyWholeFramesOrTheirStarts)
{
    // The far end stops reading for a while, then reads everything. Whatever reaches it must
    // be whole frames or the start of one, each from its F1: a frame that lost bytes on the
    // way would reach the device as garbage or as another command.
    const Bytes frame = blockWriteFrame();
    const std::size_t filled = fill();
    m_engine->postCommand(blockWrite(5));
    ASSERT_TRUE(waitForWrites(1));
    QTest::qWait(kStallMs);
    Bytes received;
    ASSERT_TRUE(drainLine(received));
    ASSERT_TRUE(m_listener.waitForCount(1));

    // Once drained, the line works again: a record posted now goes out whole, once per try.
    constexpr int kTries = 5;
    m_engine->postCommand(blockWrite(kTries));
    ASSERT_TRUE(m_listener.waitForCount(2));
    const std::size_t atLeast = filled + kTries * frame.size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            readWaiting(received);
            return received.size() >= atLeast;
        },
        60000));
    readWaiting(received);

    ASSERT_TRUE(std::all_of(received.begin(), received.begin() + std::ptrdiff_t(filled),
                            [](std::uint8_t byte) { return byte == kFillByte; }));
    const std::vector<Bytes> pieces = splitAtStartBytes(Bytes(received.begin() + std::ptrdiff_t(filled), received.end()));
    EXPECT_TRUE(pieces.front().empty()) << pieces.front().size() << " bytes arrived without the start of their frame";
    int whole = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i)
    {
        EXPECT_TRUE(isStartOf(pieces[i], frame)) << "piece " << i << " of " << pieces[i].size() << " bytes";
        whole += pieces[i] == frame;
    }
    EXPECT_GE(whole, kTries);
    EXPECT_EQ(pieces.back(), frame);
}

TEST_F(StalledLine, APortGivesUpAtOnceWhileTheLineStaysStalledAndWaitsAgainOnceItDrains)
{
    // A byte that waited its second for a full line marks the line as stalled: the bytes after
    // it (a disconnect's tries, polls, edits) fail at once, so a close is not held up for a
    // second per byte.
    fill();
    EXPECT_FALSE(m_port->writeByte(0xF1));
    constexpr int kLaterBytes = 40;
    int taken = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kLaterBytes; ++i)
        taken += m_port->writeByte(0xF1);
    EXPECT_LT(clock.elapsed(), kGenerousMs) << "every byte waited for the stalled line again";
    EXPECT_EQ(taken, 0);

    // The far end reads again: the next byte is taken and the stall is over, so once the line
    // is full again a byte waits for room as before instead of giving up at once.
    Bytes received;
    ASSERT_TRUE(drainLine(received));
    EXPECT_TRUE(m_port->writeByte(0xF1));
    fill();
    clock.restart();
    EXPECT_FALSE(m_port->writeByte(0xF1));
    EXPECT_GE(clock.elapsed(), 500) << "the byte gave up without waiting for room";
}

TEST_F(StalledLine, ClosingDiscardsWhatAStalledLineStillHoldsAndKeepsWhatADrainingLineHolds)
{
    // A USB serial driver's close() waits until the line's queued output has gone out, 30
    // seconds by default; a stalled line never sends it. So a stalled port discards its queued
    // output before it closes, which a pseudo-terminal shows: the far end gets less than was
    // queued. A line that takes bytes keeps all of it, so a last frame still goes out whole.
    struct Row
    {
        const char* what;
        bool stalled;
    };
    const Row rows[] = {{"line stalled", true}, {"line taking bytes", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(m_port->isOpen() || m_port->open());
        std::size_t queued = 0;
        if (row.stalled)
        {
            queued = fill();
            ASSERT_FALSE(m_port->writeByte(kFillByte)) << "the line took a byte after it was filled";
        }
        else
        {
            // More than the far end's own buffer holds, so some of it waits in the line.
            constexpr std::size_t kQueued = 3 * 4096;
            for (; queued < kQueued; ++queued)
                ASSERT_TRUE(m_port->writeByte(kFillByte));
        }
        m_port->close();

        // A marker written after the close comes after every byte the line still held.
        constexpr std::uint8_t kMarker = 0xAA;
        Bytes received;
        bool marked = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                readWaiting(received);
                if (!marked)
                    marked = ::write(m_filler, &kMarker, 1) == 1;
                return marked && !received.empty() && received.back() == kMarker;
            },
            60000));
        const std::size_t arrived = received.size() - 1;
        EXPECT_TRUE(std::all_of(received.begin(), received.end() - 1, [](std::uint8_t byte) { return byte == kFillByte; }));
        if (row.stalled)
            EXPECT_LT(arrived, queued) << "the stalled line's queued output was not discarded";
        else
            EXPECT_EQ(arrived, queued) << "a line that takes bytes lost output at close";
    }
}

TEST(StalledByte, EndsTheFrameAndTheNextTryStartsAfresh)
{
    // The line refuses one byte of the first try, wherever it is in the frame: the bytes it
    // took are the start of the frame up to that byte, and the next try sends the whole frame.
    struct Case
    {
        const char* name;
        int refused; // position in the frame, from 1
    };
    const Case cases[] = {{"start byte", 1}, {"second byte", 2}, {"length", 6},
                          {"data", 12},      {"checksum", 25},   {"end byte", 26}};
    const Bytes frame = blockWriteFrame();
    CProtocol::setWaitScale(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RefusingPort port(c.refused);
        RecordingListener listener;
        CProtocol engine; // destroyed first: it joins its worker before port and listener go
        engine.setSerialPort(&port);
        engine.addListener(&listener);
        engine.postCommand(blockWrite(2));
        ASSERT_TRUE(listener.waitForCount(1));
        Bytes expected(frame.begin(), frame.begin() + (c.refused - 1));
        expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(port.written(), expected);
        EXPECT_EQ(port.attempts(), c.refused + int(frame.size())) << "a byte after the refused one was tried";
    }
    CProtocol::setWaitScale(1);
}
