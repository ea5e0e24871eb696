/*
 * Exercises CPosixSerialPort and CPortNameResolver against pseudo-terminals linked as COMn entries
 * of a temporary folder. The fixture creates each PtyPair, builds ports whose resolver maps
 * numbers into that folder, and polls a port's reads until enough bytes have come. The tests cover
 * the number-to-path table, the line settings applied on open, byte transparency in both
 * directions, reads and drains that return at once, reopening on a change of number, exclusive
 * opening, and closing while another thread uses the port.
 */
#include "PtyPair.h"

#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Pseudo-terminals linked as COM ports of a temporary folder, and ports that resolve there.
class SerialPort : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Each PtyPair lives behind a unique_ptr in m_ptys, so the returned reference stays valid as
    // the vector grows. EXPECT is used instead of ASSERT because gtest's ASSERT macros need a void
    // function.
    PtyPair& addPty(int number)
    {
        m_ptys.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *m_ptys.back();
        EXPECT_TRUE(pty.isValid());
        EXPECT_TRUE(pty.linkAs(m_folder.path(), number));
        return pty;
    }
    std::unique_ptr<CPosixSerialPort> makePort(int number)
    {
        const QString folder = m_folder.path();
        // The lambda copies the folder path, so the port resolves numbers inside the temporary
        // folder: 3 becomes the folder's COM3, the link that addPty(3) made.
        auto port = std::make_unique<CPosixSerialPort>([folder](int n) { return CPortNameResolver::devicePath(n, folder); });
        port->setPortNumber(number);
        return port;
    }
    // qWaitFor re-runs the predicate, processing events, for up to 20000 ms. Each pass takes every
    // waiting byte but stops at count. Its result is ignored: a short vector comes back and the
    // caller's comparison shows what was missing.
    std::vector<std::uint8_t> readAtPort(CPosixSerialPort& port, std::size_t count)
    {
        std::vector<std::uint8_t> got;
        (void)QTest::qWaitFor(
            [&] {
                std::uint8_t byte = 0;
                while (got.size() < count && port.readByte(&byte))
                    got.push_back(byte);
                return got.size() >= count;
            },
            20000);
        return got;
    }

    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
};

// All 256 values in order, including the control values a line that is not raw would translate,
// swallow or act on.
std::vector<std::uint8_t> allByteValues()
{
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(std::uint8_t(b));
    return bytes;
}

} // namespace

// With no folder, 1–16 give ttyUSB0–15, 17–32 ttyACM0–15 and 33–64 ttyS0–31 (17 gives ttyACM0
// because 17−16−1 = 0). Every other number gives an empty path. With a folder, 1–100 give
// folder/COMn and 0 or 101 give an empty path.
TEST(PortNameResolver, MapsNumbersByTheDefaultTableOrTheFolder)
{
    struct Case
    {
        int number;
        QString folder;
        QString path;
    };
    const Case cases[] = {
        {1, "", "/dev/ttyUSB0"},    {16, "", "/dev/ttyUSB15"}, {17, "", "/dev/ttyACM0"},
        {32, "", "/dev/ttyACM15"},  {33, "", "/dev/ttyS0"},    {64, "", "/dev/ttyS31"},
        {65, "", ""},               {100, "", ""},             {0, "", ""},
        {101, "", ""},              {-3, "", ""},              {5, "/tmp/ports", "/tmp/ports/COM5"},
        {100, "/tmp/ports", "/tmp/ports/COM100"}, {0, "/tmp/ports", ""}, {101, "/tmp/ports", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CPortNameResolver::devicePath(c.number, c.folder), c.path);
    }
}

TEST_F(SerialPort, DefaultResolverFollowsSonvalePorts)
{
    addPty(3);
    // A default-constructed port reads SONVALE_PORTS, so with it set, number 3 resolves to the
    // linked pseudo-terminal.
    qputenv("SONVALE_PORTS", m_folder.path().toLocal8Bit());
    CPosixSerialPort port;
    port.setPortNumber(3);
    EXPECT_TRUE(port.open());
    port.setPortNumber(4); // not in the folder: no other port exists
    EXPECT_FALSE(port.isOpen());
    qunsetenv("SONVALE_PORTS");
    // With the variable unset, the one-argument lookup falls back to the default table.
    EXPECT_EQ(CPortNameResolver::devicePath(3), "/dev/ttyUSB2");
}

TEST_F(SerialPort, OpenSetsARawLineAt38400Baud)
{
    PtyPair& pty = addPty(3);
    // The far end is first made cooked, at 9600 baud, with parity and two stop bits, so each check
    // after open proves the port changed that setting.
    termios cooked = pty.lineSettings();
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON | IXOFF;
    cooked.c_oflag |= OPOST;
    cooked.c_cflag |= PARENB | CSTOPB;
    cfsetspeed(&cooked, B9600);
    pty.setLineSettings(cooked);

    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    const termios tio = pty.lineSettings();
    EXPECT_EQ(cfgetispeed(&tio), speed_t(B38400));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever is waiting, which readByte
    // relies on to never block.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(SerialPort, CarriesAllByteValuesBothWays)
{
    PtyPair& pty = addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    const std::vector<std::uint8_t> bytes = allByteValues();

    for (std::uint8_t b : bytes)
        ASSERT_TRUE(port->writeByte(b));
    EXPECT_EQ(pty.readMaster(bytes.size()), bytes);

    ASSERT_TRUE(pty.writeMaster(bytes));
    // The bytes reach the port's side asynchronously, so the read is polled rather than done once.
    EXPECT_EQ(readAtPort(*port, bytes.size()), bytes);
}

TEST_F(SerialPort, ReadByteNeverWaits)
{
    // With nothing on the line a blocking read would hang here for ever.
    addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    // The preset value shows that a failed read leaves the output byte untouched.
    std::uint8_t byte = 0x5A;
    EXPECT_FALSE(port->readByte(&byte));
    EXPECT_EQ(byte, 0x5A);
    port->drainInput();
    EXPECT_FALSE(port->readByte(&byte));
}

TEST_F(SerialPort, DrainInputTakesExactlyTheWaitingBytes)
{
    PtyPair& pty = addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    ASSERT_TRUE(pty.writeMaster({1, 2, 3, 4, 5}));
    // Waiting until all five bytes are queued keeps a late byte from landing after the drain and
    // mixing into the later read of 6 and 7.
    ASSERT_TRUE(pty.waitUntilWaitingAtPort(5));
    port->drainInput();
    EXPECT_EQ(pty.waitingAtPort(), 0);

    ASSERT_TRUE(pty.writeMaster({6, 7}));
    EXPECT_EQ(readAtPort(*port, 2), (std::vector<std::uint8_t>{6, 7}));
}

TEST_F(SerialPort, SamePortNumberLeavesAnOpenPortUntouched)
{
    PtyPair& pty = addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    // A change of the line that a reopening would undo.
    termios changed = pty.lineSettings();
    cfsetspeed(&changed, B9600);
    pty.setLineSettings(changed);

    // Setting the same number is a no-op for an open port, and open on an open port returns true
    // without reapplying settings, so the speed stays at 9600.
    port->setPortNumber(3);
    EXPECT_TRUE(port->isOpen());
    EXPECT_TRUE(port->open());
    const termios tio = pty.lineSettings();
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
}

TEST_F(SerialPort, OtherPortNumberReopensUnderTheNewNumber)
{
    addPty(3);
    PtyPair& seven = addPty(7);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    // The switch must release 3 and take 7: another port can then open 3, a rival on 7 is refused,
    // and a written byte reaches 7's far end.
    port->setPortNumber(7);
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(port->portNumber(), 7);

    auto other = makePort(3);
    EXPECT_TRUE(other->open()) << "the old port was not released";
    auto rival = makePort(7);
    EXPECT_FALSE(rival->open()) << "the new port is not held";

    ASSERT_TRUE(port->writeByte(0x42));
    EXPECT_EQ(seven.readMaster(1), (std::vector<std::uint8_t>{0x42}));

    // Number 9 has no link, so the port ends closed and releases 7, which lets the rival open.
    port->setPortNumber(9); // names nothing: the port ends closed
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(rival->open());
}

TEST_F(SerialPort, PortsThatNameNothingDoNotOpen)
{
    addPty(3);
    // 0 and 101 lie outside the resolver's range, and 4 has no link in the folder.
    for (int number : {0, 4, 101})
    {
        SCOPED_TRACE(number);
        auto port = makePort(0);
        port->setPortNumber(number);
        EXPECT_FALSE(port->open());
        EXPECT_FALSE(port->isOpen());
        EXPECT_FALSE(port->writeByte(1));
    }
    auto fresh = std::make_unique<CPosixSerialPort>();
    EXPECT_EQ(fresh->portNumber(), 0);
    EXPECT_FALSE(fresh->open());
}

TEST_F(SerialPort, AHeldPortDoesNotOpenASecondTime)
{
    // The tests run as root too, where TIOCEXCL is ignored; the lock still holds.
    addPty(3);
    auto first = makePort(3);
    auto second = makePort(3);
    ASSERT_TRUE(first->open());
    EXPECT_FALSE(second->open());
    EXPECT_FALSE(second->isOpen());
    EXPECT_TRUE(first->isOpen());

    first->close();
    EXPECT_TRUE(second->open());
    // Now second holds the line, so first is refused.
    EXPECT_FALSE(first->open());
}

// A second close does nothing, and a closed port fails reads and writes and ignores drains until
// it is opened again.
TEST_F(SerialPort, CloseTwiceDoesNothingVisible)
{
    addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    port->close();
    EXPECT_FALSE(port->isOpen());
    port->close();
    EXPECT_FALSE(port->isOpen());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port->readByte(&byte));
    EXPECT_FALSE(port->writeByte(1));
    port->drainInput();
    EXPECT_TRUE(port->open());
}

TEST_F(SerialPort, CloseIsSafeWhileAnotherThreadReadsAndWrites)
{
    // The GUI thread opens and closes while a worker keeps using the port; the far end echoes
    // nothing and is drained. The sanitizer builds check the descriptor's use.
    PtyPair& pty = addPty(3);
    auto port = makePort(3);
    ASSERT_TRUE(port->open());
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        std::uint8_t byte = 0;
        while (!stop)
        {
            port->writeByte(0x55);
            port->readByte(&byte);
            port->drainInput();
        }
    });
    // Each round queues bytes, closes, empties the far end so the worker's writes keep finding
    // room, and opens again. The worker ignores results because its calls fail while the port is
    // closed.
    for (int round = 0; round < 300; ++round)
    {
        pty.writeMaster({1, 2, 3});
        port->close();
        pty.drainMaster();
        port->open();
    }
    stop = true;
    worker.join();
    // Every round ends with open, so the port is left open.
    EXPECT_TRUE(port->isOpen());
}
