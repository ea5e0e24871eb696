#include "PtyPair.h"
#include "SimulatedDeviceLine.h"

#include "device/CDeviceSearcher.h"
#include "device/CPortList.h"
#include "device/CPortLock.h"
#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/ICommStatus.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 60000;

// Another program: a child process that opens a line, gives it settings of its own and holds
// it until the test ends it. Without a line it only lives, so its number is a live process.
// The child makes only async-signal-safe calls, as a fork of a threaded process must.
class OtherProgram
{
public:
    explicit OtherProgram(const QString& linePath = QString(), const termios* settings = nullptr)
    {
        int ready[2];
        int quit[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(quit, O_CLOEXEC) != 0)
            return;
        const QByteArray path = QFile::encodeName(linePath);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::close(ready[0]);
            ::close(quit[1]);
            if (!path.isEmpty())
            {
                const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0 || (settings && ::tcsetattr(fd, TCSANOW, settings) != 0))
                    ::_exit(1);
            }
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(quit[0], &c, 1); // returns when the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(quit[0]);
        m_quit = quit[1];
        char c = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherProgram()
    {
        if (m_quit >= 0)
            ::close(m_quit);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool isReady() const { return m_ready; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_quit = -1;
    bool m_ready = false;
};

// The number of a process that has ended.
pid_t endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The usual contents of a lock file: the number in ten characters, then a newline.
QByteArray lockContents(pid_t pid)
{
    return QByteArray::number(qlonglong(pid)).rightJustified(10, ' ') + '\n';
}

// Settings at 9600 baud in canonical mode with echo, as a terminal or a getty leaves a line.
termios cookedAt9600(termios tio)
{
    tio.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    tio.c_iflag |= ICRNL | IXON;
    tio.c_oflag |= OPOST;
    tio.c_cflag &= ~CSIZE;
    tio.c_cflag |= CS7 | PARENB;
    tio.c_cc[VMIN] = 1;
    ::cfsetspeed(&tio, B9600);
    return tio;
}

void expectSameLine(const termios& before, const termios& after)
{
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(::cfgetispeed(&after), ::cfgetispeed(&before));
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// Bytes the port side has sent to the far end so far (the master is non-blocking).
std::size_t bytesSentOn(const PtyPair& pty)
{
    std::size_t count = 0;
    std::uint8_t buffer[256];
    ssize_t n = 0;
    while ((n = ::read(pty.masterFd(), buffer, sizeof buffer)) > 0)
        count += std::size_t(n);
    return count;
}

// How another program puts its own lock file in place of the one at the path.
enum class Takeover
{
    Renamed,   // written beside and renamed over the path: the path names a new file
    Rewritten, // the same file truncated and written again, as `echo $$ > LCK..ttyUSB0` does
    Recreated  // removed, then created anew with O_EXCL: ext4 may hand it the freed inode
};

// Another program that puts its own lock file in place at the moment ours has judged the lock
// file removable and not yet removed it (CPortLock's test seam). Once only.
class LockTakenAfterJudgement
{
public:
    explicit LockTakenAfterJudgement(const QByteArray& contents, Takeover how = Takeover::Renamed)
    {
        CPortLock::setJudgedHookForTests([this, contents, how](const QString& lockPath) {
            if (m_taken)
                return;
            m_taken = true;
            const QByteArray path = QFile::encodeName(lockPath);
            switch (how)
            {
            case Takeover::Renamed:
            {
                const QByteArray beside = path + ".other";
                m_written = writeFile(beside, O_CREAT | O_TRUNC, contents) && ::rename(beside.constData(), path.constData()) == 0;
                break;
            }
            case Takeover::Rewritten:
                m_written = writeFile(path, O_TRUNC, contents);
                break;
            case Takeover::Recreated:
                m_written = ::unlink(path.constData()) == 0 && writeFile(path, O_CREAT | O_EXCL, contents);
                break;
            }
        });
    }
    ~LockTakenAfterJudgement() { CPortLock::setJudgedHookForTests(nullptr); }
    LockTakenAfterJudgement(const LockTakenAfterJudgement&) = delete;
    LockTakenAfterJudgement& operator=(const LockTakenAfterJudgement&) = delete;

    // True once the other program's lock went in place.
    bool taken() const { return m_taken && m_written; }

private:
    static bool writeFile(const QByteArray& path, int flags, const QByteArray& contents)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | flags, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size();
        return ::close(fd) == 0 && written;
    }

    bool m_taken = false;
    bool m_written = false;
};

struct RecordingStatus : ICommStatus
{
    void setStatusText(const QString& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        texts << text;
    }
    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }
    bool waitFor(const QString& text) const
    {
        return QTest::qWaitFor([&] { return all().contains(text); }, kTimeoutMs);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        texts.clear();
    }
    mutable std::mutex mutex;
    QStringList texts;
};

// COM ports in a private folder (SONVALE_PORTS) and a private lock folder (SONVALE_LOCK_DIR),
// so the tests neither see nor leave anything in the machine's own lock folder; the engines
// use the test waits, so a busy machine cannot lose the simulated device's replies.
class PortLocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ports.isValid());
        ASSERT_TRUE(m_locks.isValid());
        qputenv("SONVALE_PORTS", QFile::encodeName(m_ports.path()));
        qputenv("SONVALE_LOCK_DIR", QFile::encodeName(m_locks.path()));
        g_presentPorts.clear();
    }
    void TearDown() override
    {
        qunsetenv("SONVALE_PORTS");
        qunsetenv("SONVALE_LOCK_DIR");
    }

    PtyPair& addPty(int number)
    {
        m_ptys.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *m_ptys.back();
        EXPECT_TRUE(pty.isValid());
        EXPECT_TRUE(pty.linkAs(m_ports.path(), number));
        return pty;
    }
    // The simulated device behind port `number`.
    CSimulatedDevice& addDevice(int number)
    {
        PtyPair& pty = addPty(number);
        m_devices.push_back(std::make_unique<CSimulatedDevice>(pty.masterFd()));
        EXPECT_TRUE(m_devices.back()->start());
        return *m_devices.back();
    }
    void stopDevices()
    {
        for (auto& device : m_devices)
            device->stop();
    }

    // LCK..<name of the device the port's link points to>, in the lock folder.
    QString lockPathOf(const PtyPair& pty) const
    {
        return QDir(m_locks.path()).filePath(QStringLiteral("LCK..") + QFileInfo(pty.slavePath()).fileName());
    }
    static QByteArray contentsOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeLock(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }
    QStringList lockFolderEntries() const
    {
        return QDir(m_locks.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::unique_ptr<CPosixSerialPort> makePort(int number)
    {
        auto port = std::make_unique<CPosixSerialPort>();
        port->setPortNumber(number);
        return port;
    }

    TestWaits m_waits;
    QTemporaryDir m_ports;
    QTemporaryDir m_locks;
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
    std::vector<std::unique_ptr<CSimulatedDevice>> m_devices;
};

} // namespace

TEST_F(PortLocks, StartUpAndSearchLeaveALineOfAnotherProgramAsItIs)
{
    // Another program holds COM3 at 9600 in canonical mode; the device answers on COM7. With
    // its lock file the line is in use: out of the list, never opened, never written. Without
    // one the start-up scan still only opens and closes it.
    struct Row
    {
        const char* what;
        bool lockFile;
    };
    const Row rows[] = {{"with its lock file", true}, {"without a lock file", false}};
    addDevice(7);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        g_presentPorts.clear();
        QFile::remove(m_ports.filePath("COM3"));
        PtyPair& held = addPty(3);
        const termios cooked = cookedAt9600(held.lineSettings());
        OtherProgram other(held.slavePath(), &cooked);
        ASSERT_TRUE(other.isReady());
        const QString lockPath = lockPathOf(held);
        if (row.lockFile)
            writeLock(lockPath, lockContents(other.pid()));
        const termios before = held.lineSettings();
        ASSERT_EQ(::cfgetospeed(&before), speed_t(B9600));

        CQuilla6 core; // scans the ports at start-up
        expectSameLine(before, held.lineSettings());
        EXPECT_EQ(bytesSentOn(held), 0u);
        const std::vector<int> present = row.lockFile ? std::vector<int>{7} : std::vector<int>{3, 7};
        EXPECT_EQ(g_presentPorts.ports(), present);
        EXPECT_EQ(lockFolderEntries(), row.lockFile ? QStringList{QFileInfo(lockPath).fileName()} : QStringList{})
            << "the scan wrote to the lock folder";

        if (row.lockFile)
        {
            RecordingStatus status;
            core.deviceSearcher()->setCommStatus(&status);
            ASSERT_TRUE(core.deviceSearcher()->startSearch());
            ASSERT_TRUE(status.waitFor("Device Searched on Port 7"));
            EXPECT_EQ(status.all(), (QStringList{"Search Device on Port 7......", "Device Searched on Port 7"}));
            EXPECT_EQ(g_presentPorts.ports(), std::vector<int>{7});
            expectSameLine(before, held.lineSettings());
            EXPECT_EQ(bytesSentOn(held), 0u) << "a probe went to a line in use";
            EXPECT_EQ(contentsOf(lockPath), lockContents(other.pid()));
            core.deviceSearcher()->setCommStatus(nullptr);
        }
        QFile::remove(lockPath);
    }
    stopDevices();
}

TEST_F(PortLocks, TheLockFileDecidesWhetherThePortOpens)
{
    // A live process other than ours, or a lock that cannot be read as one, keeps the port
    // shut: the line is not even opened. A lock of an ended process, or a leftover with our
    // own number (we hold the device's flock, so nothing of ours uses it), is replaced. When
    // another program puts its lock in place right after ours judged the old one, the new
    // one is judged in turn: a live program's lock stays and keeps the port shut, whether it
    // is a new file, the judged file written again, or a new file on the judged file's inode.
    OtherProgram other;
    ASSERT_TRUE(other.isReady());
    const QByteArray live = lockContents(other.pid());
    const QString elsewhere = m_ports.filePath("elsewhere");
    struct Row
    {
        const char* what;
        bool present;
        QByteArray contents;
        bool symlink;
        bool opens;
        QByteArray takenBy = {}; // the lock another program puts in place after the judgement; none when empty
        Takeover how = Takeover::Renamed;
    };
    const Row rows[] = {
        {"no lock file", false, {}, false, true},
        {"lock of a live program", true, lockContents(other.pid()), false, false},
        {"live number without padding", true, QByteArray::number(other.pid()) + '\n', false, false},
        {"contents that are no number", true, "modem\n", false, false},
        {"empty lock file", true, {}, false, false},
        {"link planted in the lock folder", true, {}, true, false},
        {"lock of an ended program", true, lockContents(endedProcess()), false, true},
        {"leftover with our own number", true, lockContents(::getpid()), false, true},
        {"ended program's lock, a live one put in its place after the judgement", true, lockContents(endedProcess()), false, false, live},
        {"our leftover, a live program's lock put in its place after the judgement", true, lockContents(::getpid()), false, false, live},
        {"ended program's lock, another ended one put in its place after the judgement", true, lockContents(endedProcess()), false, true,
         lockContents(endedProcess())},
        {"ended program's lock, rewritten in place with a live number after the judgement", true, lockContents(endedProcess()), false,
         false, live, Takeover::Rewritten},
        {"ended program's lock, removed and created anew with a live number after the judgement", true, lockContents(endedProcess()),
         false, false, live, Takeover::Recreated},
    };
    PtyPair& pty = addPty(3);
    const QString lockPath = lockPathOf(pty);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        QFile::remove(lockPath);
        writeLock(elsewhere, "kept\n");
        if (row.symlink)
            ASSERT_TRUE(QFile::link(elsewhere, lockPath));
        else if (row.present)
            writeLock(lockPath, row.contents);
        pty.setLineSettings(cookedAt9600(pty.lineSettings()));
        const termios before = pty.lineSettings();

        auto port = makePort(3);
        std::unique_ptr<LockTakenAfterJudgement> taker;
        if (!row.takenBy.isEmpty())
            taker = std::make_unique<LockTakenAfterJudgement>(row.takenBy, row.how);
        EXPECT_EQ(port->open(), row.opens);
        if (taker)
        {
            EXPECT_TRUE(taker->taken()) << "the other program's lock never went in";
        }
        taker.reset();
        if (row.opens)
        {
            EXPECT_EQ(contentsOf(lockPath), lockContents(::getpid()));
            EXPECT_FALSE(QFileInfo(lockPath).isSymLink());
            port->close();
            EXPECT_FALSE(QFileInfo::exists(lockPath)) << "our lock file outlived the port";
        }
        else
        {
            expectSameLine(before, pty.lineSettings());
            EXPECT_EQ(QFileInfo(lockPath).isSymLink(), row.symlink);
            const QByteArray kept = row.symlink ? QByteArray("kept\n") : row.takenBy.isEmpty() ? row.contents : row.takenBy;
            EXPECT_EQ(contentsOf(lockPath), kept);
            port->close();
            EXPECT_TRUE(QFileInfo(lockPath).exists() || QFileInfo(lockPath).isSymLink()) << "another program's lock went";
            port.reset();
            EXPECT_EQ(contentsOf(lockPath), kept) << "another program's lock changed when our port went";
        }
        EXPECT_EQ(contentsOf(elsewhere), QByteArray("kept\n"));
    }
}

TEST_F(PortLocks, LettingThePortGoLeavesALockThatTookThePlaceOfOurs)
{
    // Another program puts its own lock in place at the moment our release has judged the
    // lock file ours: whether the port is closed or destroyed, and however that lock went in,
    // it stays as it is.
    OtherProgram other;
    ASSERT_TRUE(other.isReady());
    struct Row
    {
        const char* what;
        bool destroyed;
        Takeover how;
    };
    const Row rows[] = {
        {"port closed", false, Takeover::Renamed},
        {"port destroyed", true, Takeover::Renamed},
        {"port closed, our file written again", false, Takeover::Rewritten},
        {"port closed, our file removed and created anew", false, Takeover::Recreated},
    };
    PtyPair& pty = addPty(3);
    const QString lockPath = lockPathOf(pty);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        QFile::remove(lockPath);
        auto port = makePort(3);
        ASSERT_TRUE(port->open());
        ASSERT_EQ(contentsOf(lockPath), lockContents(::getpid()));
        {
            LockTakenAfterJudgement taker(lockContents(other.pid()), row.how);
            if (row.destroyed)
                port.reset();
            else
                port->close();
            EXPECT_TRUE(taker.taken()) << "the other program's lock never went in";
        }
        EXPECT_EQ(contentsOf(lockPath), lockContents(other.pid())) << "our release removed another program's lock";
        port.reset();
        EXPECT_EQ(contentsOf(lockPath), lockContents(other.pid()));
    }
}

TEST_F(PortLocks, OurLockFileLivesAsLongAsWeHoldThePort)
{
    // The main connection holds the port from connect to disconnect; the application's end
    // (the core destroyed) releases it too. A second port of ours does not take it over.
    addDevice(7);
    const QString lockPath = lockPathOf(*m_ptys.back());
    auto core = std::make_unique<CQuilla6>();
    RecordingStatus status;
    CRemoteDevice* device = core->device();
    device->setCommStatus(&status);
    ISerialPort* port = core->serialPort();
    port->setPortNumber(7);
    ASSERT_TRUE(port->open());
    device->setConnected(1);
    ASSERT_TRUE(status.waitFor("Device Connected!"));
    EXPECT_EQ(contentsOf(lockPath), lockContents(::getpid()));

    auto rival = makePort(7);
    EXPECT_FALSE(rival->open());
    rival.reset();
    EXPECT_EQ(contentsOf(lockPath), lockContents(::getpid())) << "a port that did not open removed our lock";

    device->setConnected(0);
    ASSERT_TRUE(status.waitFor("Disconnected!"));
    port->close(); // as the button bar does on the disconnection
    EXPECT_FALSE(QFileInfo::exists(lockPath));

    status.clear();
    ASSERT_TRUE(port->open());
    device->setConnected(1);
    ASSERT_TRUE(status.waitFor("Device Connected!"));
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    device->setCommStatus(nullptr);
    core.reset();
    EXPECT_FALSE(QFileInfo::exists(lockPath)) << "the lock file outlived the application's core";
    EXPECT_TRUE(lockFolderEntries().isEmpty());
    stopDevices();
}

TEST_F(PortLocks, WithoutALockFileThePortStillOpens)
{
    // Root may write anywhere, so the folders are ones nobody can write: a path below a plain
    // file (no lock folder at all, so no program uses lock files there and nothing is said)
    // and /proc (a folder that takes no new file, so programs that go by lock files alone
    // would not see ours: the first search says so, once).
    QFile plain(m_locks.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Row
    {
        const char* what;
        QString folder;
        bool told;
    };
    const Row rows[] = {
        {"no lock folder", plain.fileName() + "/locks", false},
        {"a lock folder that takes no file", "/proc", true},
    };
    CSimulatedDevice& simulated = addDevice(7);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        qputenv("SONVALE_LOCK_DIR", QFile::encodeName(row.folder));
        const QString notice = QStringLiteral("Cannot Write Lock Files in %1: Other Programs May Open the Port!").arg(row.folder);
        RecordingStatus status;
        CDeviceSearcher searcher;
        searcher.setCommStatus(&status);
        for (int search = 0; search < 2; ++search)
        {
            status.clear();
            ASSERT_TRUE(searcher.startSearch());
            ASSERT_TRUE(QTest::qWaitFor([&] { return status.all().size() >= 2; }, kTimeoutMs));
            QStringList expected{"Search Device on Port 7......", "Device Searched on Port 7"};
            if (row.told && search == 0)
                expected << notice;
            EXPECT_EQ(status.all(), expected) << "search " << search;
        }
        searcher.setCommStatus(nullptr);

        auto port = makePort(7);
        ASSERT_TRUE(port->open());
        const std::size_t before = simulated.receivedFrameCount();
        for (std::uint8_t b : {0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7})
            EXPECT_TRUE(port->writeByte(b));
        EXPECT_TRUE(QTest::qWaitFor([&] { return simulated.receivedFrameCount() > before; }, kTimeoutMs));
    }
    stopDevices();
}
