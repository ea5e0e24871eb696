#include "PtyPair.h"
#include "RecordingListener.h"

#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"
#include "device/CProtocol.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Far longer than the one second a stalled byte may take; a frame of 26 stalled bytes takes
// 26 seconds.
constexpr int kGenerousMs = 10000;

// The real port, counting the bytes the engine hands it, so a test knows when the worker is
// in the middle of a frame.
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
        ++m_writes;
        return m_port.writeByte(byte);
    }
    bool readByte(std::uint8_t* byte) override { return m_port.readByte(byte); }
    bool isOpen() const override { return m_port.isOpen(); }
    void drainInput() override { m_port.drainInput(); }

    int writes() const { return m_writes; }

private:
    CPosixSerialPort& m_port;
    std::atomic<int> m_writes{0};
};

// A port on a pseudo-terminal whose far end never reads: once the line is full, every byte
// waits until the port gives up on it.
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
        const QString folder = m_ports.path();
        m_port = std::make_unique<CPosixSerialPort>([folder](int n) { return CPortNameResolver::devicePath(n, folder); });
        m_port->setPortNumber(3);
        ASSERT_TRUE(m_port->open());
        fillLine();
        m_counting = std::make_unique<CountingPort>(*m_port);
        m_engine = std::make_unique<CProtocol>();
        m_engine->setSerialPort(m_counting.get());
        m_engine->addListener(&m_listener);
    }
    void TearDown() override
    {
        m_engine.reset();
        qunsetenv("SONVALE_LOCK_DIR");
    }

    // Writes through a second descriptor of the line until it takes no more. The kernel moves
    // bytes towards the far end in the background, so a full line is one that stays full.
    void fillLine()
    {
        const int fd = ::open(QFile::encodeName(m_pty.slavePath()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const std::vector<char> chunk(4096, 0x55);
        for (;;)
        {
            if (::write(fd, chunk.data(), chunk.size()) > 0)
                continue;
            pollfd room{fd, POLLOUT, 0};
            if (::poll(&room, 1, 500) <= 0)
                break;
        }
        ::close(fd);
    }

    // A block write: its frame has 26 bytes.
    void postBlockWrite()
    {
        auto* record = new CommandPacket;
        record->cmd = CMD_WRITE_BLOCK;
        record->address = 1;
        record->length = 18;
        record->replyLength = 2;
        record->tries = 5;
        record->waitMs = 200;
        record->autoDelete = 1;
        m_engine->postCommand(record);
    }
    bool waitUntilInsideTheFrame()
    {
        return QTest::qWaitFor([&] { return m_counting->writes() >= 2; }, 60000);
    }

    QTemporaryDir m_ports;
    QTemporaryDir m_locks;
    PtyPair m_pty;
    std::unique_ptr<CPosixSerialPort> m_port;
    std::unique_ptr<CountingPort> m_counting;
    RecordingListener m_listener;
    std::unique_ptr<CProtocol> m_engine;
};

} // namespace

TEST_F(StalledLine, DestroyingTheEngineStopsBetweenBytes)
{
    // Closing the application destroys the engines; a worker that finished the frame first
    // would hold the exit for 26 seconds with input blocked.
    postBlockWrite();
    ASSERT_TRUE(waitUntilInsideTheFrame());
    std::atomic<bool> ended{false};
    std::thread closer([&] {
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
    // frame must not go on (a port opened again would carry half a frame).
    postBlockWrite();
    ASSERT_TRUE(waitUntilInsideTheFrame());
    m_port->close();
    const int writesAtClose = m_counting->writes();
    ASSERT_TRUE(m_listener.waitForCount(1));
    // At most the byte the worker was just handing over when the port closed.
    EXPECT_LE(m_counting->writes(), writesAtClose + 1);
    ASSERT_EQ(m_listener.reports().size(), 1u);
    EXPECT_EQ(m_listener.reports().front().copy.failed, 1);
}
