#include "BlockedFifoWriter.h"
#include "device/CLocalDevice.h"
#include "tests/model/DeviceImage.h"
#include "tests/model/RecordingObserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Refreshes = std::vector<Refresh>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kProgramBytes = 416;
constexpr std::size_t kCollectionBytes = 6656;
// Far longer than opening a file takes.
constexpr auto kGenerous = std::chrono::seconds(10);

void writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
}

// Runs the call and says whether it returned within the generous limit. A FIFO that the call
// would wait on is given a writer that closes at once afterwards, so a failing call returns
// in the end instead of hanging the test.
bool returnsInTime(const std::function<void()>& call, const QString& fifo = QString())
{
    std::atomic<bool> done{false};
    std::thread guard([&] {
        const auto deadline = std::chrono::steady_clock::now() + kGenerous;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done && !fifo.isEmpty())
        {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    call();
    const bool inTime = std::chrono::steady_clock::now() - start < kGenerous;
    done = true;
    guard.join();
    return inTime;
}

class OddProgramFiles : public ::testing::Test
{
protected:
    OddProgramFiles()
    {
        // Programs 1..16 differ, so a read shows which bytes it took.
        for (int program = 1; program <= 16; ++program)
        {
            device.setOutputGain(0, program * 5);
            device.setOutputDelay(1, program * 17);
            char name[kProgramNameLength] = {};
            for (char& c : name)
                c = char('A' + program);
            device.storeProgram(program, name);
        }
        device.addObserver(&observer);
    }
    ~OddProgramFiles() override { device.removeObserver(&observer); }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QString makeFifo(const char* name) const
    {
        const QString fifo = path(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        return fifo;
    }
    Bytes collection() const
    {
        Bytes bytes;
        for (int program = 1; program <= 16; ++program)
        {
            const Bytes p = programBytes(device, program);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
        return bytes;
    }
    static bool isFifo(const QString& path)
    {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    QTemporaryDir folder;
    CLocalDevice device;
    RecordingObserver observer;
};

} // namespace

TEST_F(OddProgramFiles, OnlyRegularFilesOpenForReading)
{
    // Each of these froze the window: the open waited for a writer or read without end. They
    // fail as a bad file does, and the read that follows changes nothing.
    const QString fifo = makeFifo("pipe.pro");
    ASSERT_TRUE(QFile::link(fifo, path("link-to-pipe.pro")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.pro"));
    struct Row
    {
        const char* what;
        QString path;
        QString fifo;
    };
    const Row rows[] = {
        {"a folder", path("folder.pro"), {}},
        {"a FIFO", fifo, fifo},
        {"a link to a FIFO", path("link-to-pipe.pro"), fifo},
        {"a device that never ends", "/dev/zero", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const Bytes memory = memoryBytes(device);
        observer.clear();
        bool opened = true;
        EXPECT_TRUE(returnsInTime([&] { opened = device.openProgramFile(row.path, false); }, row.fifo));
        EXPECT_FALSE(opened);
        EXPECT_FALSE(device.readProgramFromFile(8));
        EXPECT_EQ(observer.refreshes, (Refreshes{{48, 8, 1}}));
        EXPECT_EQ(memoryBytes(device), memory);
        device.closeProgramFile();
    }

    // A link to a program file is followed as before.
    writeFile(path("program.pro"), programBytes(device, 3));
    ASSERT_TRUE(QFile::link(path("program.pro"), path("link.pro")));
    ASSERT_TRUE(device.openProgramFile(path("link.pro"), false));
    EXPECT_TRUE(device.readProgramFromFile(8));
    EXPECT_EQ(programBytes(device, 8), programBytes(device, 3));
}

TEST_F(OddProgramFiles, OnlyRegularFilesAreWrittenOver)
{
    // Saving over a FIFO or a device would replace it with a plain file.
    const QString fifo = makeFifo("pipe.pro");
    ASSERT_TRUE(QFile::link(fifo, path("link-to-pipe.pro")));
    for (const QString& target : {fifo, path("link-to-pipe.pro")})
    {
        SCOPED_TRACE(target.toStdString());
        observer.clear();
        EXPECT_FALSE(device.openProgramFile(target, true));
        EXPECT_FALSE(device.writeProgramToFile(2));
        EXPECT_EQ(observer.refreshes, (Refreshes{{49, 2, 1}}));
        EXPECT_TRUE(isFifo(fifo));
    }
    EXPECT_TRUE(QFileInfo(path("link-to-pipe.pro")).isSymLink());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"link-to-pipe.pro", "pipe.pro"}));
}

TEST_F(OddProgramFiles, AWriterWaitingOnAFifoKeepsWaiting)
{
    // Another program waits to write into a FIFO. Choosing that FIFO (or a link to it) to open
    // or to save never opens it, so the program's open still waits, and it returns only when
    // a reader of its own comes.
    const QString fifo = makeFifo("pipe.pros");
    ASSERT_TRUE(QFile::link(fifo, path("link-to-pipe.pros")));
    struct Row
    {
        const char* what;
        QString path;
        bool write;
    };
    const Row rows[] = {
        {"open the FIFO", fifo, false},
        {"open a link to the FIFO", path("link-to-pipe.pros"), false},
        {"save over the FIFO", fifo, true},
        {"save over a link to the FIFO", path("link-to-pipe.pros"), true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        BlockedFifoWriter writer(fifo);
        ASSERT_TRUE(writer.isWaiting());
        EXPECT_FALSE(device.openProgramFile(row.path, row.write));
        EXPECT_TRUE(writer.isWaiting());
        EXPECT_TRUE(isFifo(fifo));
        EXPECT_TRUE(writer.letGo());
        device.closeProgramFile();
    }
}

TEST_F(OddProgramFiles, HighBytesCountOnlyWhereATransferReads)
{
    // A longer file is read as far as needed: one program reads 416 bytes, all programs 6656.
    // A byte of 0x80 or more among them fails the transfer and changes nothing; one beyond
    // them is never read.
    struct Row
    {
        const char* what;
        std::size_t size;
        std::size_t highAt;
        bool all;
        bool reads;
    };
    const Row rows[] = {
        {"program file, high byte after its program", 600, 500, false, true},
        {"collection, high byte after its programs", 7000, 6800, true, true},
        {"collection, high byte in program 13", kCollectionBytes, 5000, true, false},
        {"collection read as one program, high byte in program 13", kCollectionBytes, 5000, false, true},
        {"collection, high byte in its last byte", kCollectionBytes, kCollectionBytes - 1, true, false},
    };
    const Bytes programs = collection();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Bytes bytes = programs;
        bytes.resize(row.size, 0x11);
        bytes[row.highAt] = 0xC3;
        writeFile(path("file.bin"), bytes);
        const Bytes memory = memoryBytes(device);
        observer.clear();
        ASSERT_TRUE(device.openProgramFile(path("file.bin"), false));
        if (row.all)
        {
            EXPECT_EQ(device.readAllProgramsFromFile(), row.reads);
            EXPECT_EQ(observer.refreshes, (Refreshes{{50, row.reads ? 1 : 0, row.reads ? 0 : 1}}));
            if (row.reads)
            {
                EXPECT_EQ(collection(), programs);
            }
        }
        else
        {
            EXPECT_EQ(device.readProgramFromFile(9), row.reads);
            EXPECT_EQ(programBytes(device, 9), Bytes(programs.begin(), programs.begin() + std::ptrdiff_t(kProgramBytes)));
        }
        device.closeProgramFile();
        if (!row.reads)
        {
            EXPECT_EQ(memoryBytes(device), memory);
        }
    }
}

TEST_F(OddProgramFiles, AHugeFileOpensWithoutBeingReadToItsEnd)
{
    // One program, then a terabyte of holes ending in a high byte: only the program is read.
    const QString huge = path("huge.pro");
    writeFile(huge, programBytes(device, 4));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (!file.resize(qint64(1) << 40))
            GTEST_SKIP() << "the file system takes no sparse terabyte";
        ASSERT_TRUE(file.seek(file.size() - 1));
        ASSERT_TRUE(file.putChar(char(0xFF)));
    }
    bool opened = false;
    EXPECT_TRUE(returnsInTime([&] { opened = device.openProgramFile(huge, false); }));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(device.readProgramFromFile(10));
    EXPECT_EQ(programBytes(device, 10), programBytes(device, 4));
}
