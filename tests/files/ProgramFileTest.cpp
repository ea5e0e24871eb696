/*
 * Tests how a device moves programs between its memory and files. Each program is 26 blocks of 16
 * bytes, and a transfer moves either one program or programs 1 to 16 in order. The fixture fills
 * every program slot with seeded random bytes and then attaches a RecordingObserver, so each test
 * sees only the broadcasts of its own transfers. FailingWriteDevice makes the nth block write
 * fail, which shows that a failed write leaves the target file as it was and leaves no temporary
 * file beside it. Tests compare file bytes, memory bytes, live settings and recorded refreshes
 * before and after each transfer.
 */
#include "device/CLocalDevice.h"
#include "tests/model/DeviceImage.h"
#include "tests/model/RecordingObserver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using Refreshes = std::vector<Refresh>;
using Bytes = std::vector<std::uint8_t>;

// Fails the write of one chosen block (counted from 0 over a whole transfer), as a full disk
// would; every other block is written as usual.
class FailingWriteDevice : public CLocalDevice
{
public:
    explicit FailingWriteDevice(int failingBlock) : m_failingBlock(failingBlock) {}
    bool writeBlockToFile(const ProgramBlock& block) override
    {
        // The post-increment compares the count taken before this call. A failingBlock of 0 fails
        // the very first block, and 25 fails the 26th, which is the last block of a single
        // program.
        if (m_written++ == m_failingBlock)
            return false;
        return CLocalDevice::writeBlockToFile(block);
    }

private:
    int m_failingBlock;
    // Counts every call on this object, the failing one included, across all of its transfers. A
    // new object is therefore needed for each scenario.
    int m_written = 0;
};

// A file that cannot be opened reads as empty, the same as a zero-length file.
Bytes readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// The ASSERTs inside this void helper abort only the helper, not the calling test.
void writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
}

// Valid program bytes: a random image stored into the program, so every byte is below 0x80.
void fillPrograms(CLocalDevice& d, int first, int last, unsigned seed)
{
    // A fixed seed gives the same program contents on every run.
    std::mt19937 rng(seed);
    // The bound is inclusive: pick(25) yields 0 to 25, which gives the letters A to Z below.
    auto pick = [&](int max) { return std::uniform_int_distribution<int>(0, max)(rng); };
    for (int program = first; program <= last; ++program)
    {
        for (int ch = 0; ch < kOutputCount; ++ch)
        {
            d.setOutputGain(ch, pick(92));
            d.setOutputDelay(ch, pick(336));
            d.setEQPoint(ch, pick(4), pick(394), pick(240), pick(100));
            d.setOutputName(ch, pick(28));
        }
        // The name fills all kProgramNameLength characters with no terminator.
        char name[kProgramNameLength];
        for (char& c : name)
            c = char('A' + pick(25));
        // Puts the edits made above, together with the name, into slot program.
        d.storeProgram(program, name);
    }
}

class ProgramFile : public ::testing::Test
{
protected:
    ProgramFile()
    {
        // Fills every slot before the observer is attached, so the fill's broadcasts are never
        // recorded.
        fillPrograms(device, 0, kProgramCount - 1, 1);
        device.addObserver(&observer);
    }
    ~ProgramFile() override { device.removeObserver(&observer); }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Hidden is included so that a leftover temporary file whose name starts with a dot still
    // shows up.
    QStringList folderEntries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    CLocalDevice device;
    RecordingObserver observer;
};

TEST_F(ProgramFile, OneProgramIsItsBlocksInOrderAndReadsBackIntoAnotherSlot)
{
    const QString file = path("three.pro");
    ASSERT_TRUE(device.openProgramFile(file, true));
    EXPECT_TRUE(device.writeProgramToFile(3));
    device.closeProgramFile();
    // One broadcast per transfer. Here it holds code 49 for a single-program write, the program
    // number, and 0 for success.
    EXPECT_EQ(observer.refreshes, (Refreshes{{49, 3, 0}}));
    EXPECT_EQ(readFile(file), programBytes(device, 3));
    // 416 = 26 blocks × 16 bytes.
    EXPECT_EQ(readFile(file).size(), std::size_t(416));

    observer.clear();
    // Makes sure slot 7 differs from slot 3 beforehand, so the block checks below prove that the
    // read copied something.
    ASSERT_NE(programBytes(device, 7), programBytes(device, 3));
    ASSERT_TRUE(device.openProgramFile(file, false));
    EXPECT_TRUE(device.readProgramFromFile(7));
    device.closeProgramFile();
    EXPECT_EQ(observer.refreshes, (Refreshes{{48, 7, 0}}));
    for (int block = 0; block < kProgramBlockCount; ++block)
        EXPECT_EQ(blockOf(device, 7, block), blockOf(device, 3, block)) << "block " << block;
}

TEST_F(ProgramFile, CollectionHoldsProgramsOneToSixteen)
{
    const QString file = path("all.pros");
    ASSERT_TRUE(device.openProgramFile(file, true));
    EXPECT_TRUE(device.writeAllProgramsToFile());
    device.closeProgramFile();
    // A successful collection write reports 1, the first program, in the program field.
    EXPECT_EQ(observer.refreshes, (Refreshes{{51, 1, 0}}));
    Bytes expected;
    for (int program = 1; program <= 16; ++program)
    {
        const Bytes p = programBytes(device, program);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    EXPECT_EQ(readFile(file), expected);
    // 16 programs × 416 bytes = 6656.
    EXPECT_EQ(expected.size(), std::size_t(6656));

    CLocalDevice other;
    RecordingObserver otherObserver;
    other.addObserver(&otherObserver);
    // Programs 0 and 17 lie outside the collection, so readAllProgramsFromFile must leave them as
    // they were.
    const Bytes program0 = programBytes(other, 0), program17 = programBytes(other, 17);
    ASSERT_TRUE(other.openProgramFile(file, false));
    EXPECT_TRUE(other.readAllProgramsFromFile());
    other.closeProgramFile();
    EXPECT_EQ(otherObserver.refreshes, (Refreshes{{50, 1, 0}}));
    for (int program = 1; program <= 16; ++program)
        EXPECT_EQ(programBytes(other, program), programBytes(device, program)) << "program " << program;
    EXPECT_EQ(programBytes(other, 0), program0);
    EXPECT_EQ(programBytes(other, 17), program17);
    other.removeObserver(&otherObserver);
}

TEST_F(ProgramFile, ShortFilesFailAndChangeNothing)
{
    struct Row
    {
        const char* what;
        std::size_t size;
        bool all;
        Refresh failure;
    };
    // Every row is short of what its transfer needs. The collection rows report 0 in the program
    // field on failure, while the single-program rows report the program asked for.
    const Row rows[] = {
        {"collection of 6000 bytes", 6000, true, {50, 0, 1}},
        {"collection of one program", 416, true, {50, 0, 1}},
        {"program of 400 bytes", 400, false, {48, 5, 1}},
        {"empty program", 0, false, {48, 5, 1}},
    };
    Bytes valid;
    for (int program = 1; program <= 16; ++program)
    {
        // Program 9's bytes take slot 5's place, so a read into slot 5 would visibly change it
        // rather than rewrite identical bytes.
        const Bytes p = programBytes(device, program == 5 ? 9 : program);
        valid.insert(valid.end(), p.begin(), p.end());
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const QString file = path("short.bin");
        writeFile(file, Bytes(valid.begin(), valid.begin() + std::ptrdiff_t(row.size)));
        // 6000 bytes hold 14 complete programs (5824 bytes) plus 176. The snapshot shows that not
        // even those complete programs are copied when the read fails.
        const Bytes memory = memoryBytes(device);
        const std::vector<int> live = liveImage(device);
        observer.clear();
        ASSERT_TRUE(device.openProgramFile(file, false));
        EXPECT_FALSE(row.all ? device.readAllProgramsFromFile() : device.readProgramFromFile(5));
        device.closeProgramFile();
        EXPECT_EQ(observer.refreshes, Refreshes{row.failure});
        EXPECT_EQ(memoryBytes(device), memory);
        EXPECT_EQ(liveImage(device), live);
    }
}

TEST_F(ProgramFile, LongerFileIsReadAsFarAsNeeded)
{
    const QString file = path("long.pro");
    Bytes bytes = programBytes(device, 2);
    // The 100 trailing bytes of 0x11 are never reached, because a program read takes only the
    // first 416 bytes.
    bytes.resize(bytes.size() + 100, 0x11);
    writeFile(file, bytes);
    ASSERT_TRUE(device.openProgramFile(file, false));
    EXPECT_TRUE(device.readProgramFromFile(6));
    EXPECT_EQ(programBytes(device, 6), programBytes(device, 2));
}

// Bytes after the first program are looked at only by a transfer that reads them
// (OddProgramFiles.HighBytesCountOnlyWhereATransferReads).
TEST_F(ProgramFile, FileWithAByteOf0x80OrMoreInItsFirstProgramIsRefused)
{
    struct Row
    {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Offset 410 lies in bytes 400 to 415, which is block 25, the last block of the program.
    const Row rows[] = {
        {"first byte 0x80", 0, 0x80},
        {"in the last block 0xFF", 410, 0xFF},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Bytes bytes = programBytes(device, 4);
        // Padding to 600 makes the file longer than one program, with zeros after it.
        bytes.resize(600, 0);
        bytes[row.at] = row.value;
        const QString file = path("high.pro");
        writeFile(file, bytes);
        const Bytes memory = memoryBytes(device);
        observer.clear();
        // Opening for reading itself refuses the file, so the read that follows fails because
        // nothing is open.
        EXPECT_FALSE(device.openProgramFile(file, false));
        EXPECT_FALSE(device.readProgramFromFile(8));
        EXPECT_EQ(observer.refreshes, (Refreshes{{48, 8, 1}}));
        EXPECT_EQ(memoryBytes(device), memory);
    }
}

TEST_F(ProgramFile, TransfersWithoutAFileOpenForThemFail)
{
    struct Row
    {
        const char* what;
        bool openForWrite; // the file is opened for the other direction, or not at all
        bool openAtAll;
        std::function<bool(IDEVICE&)> transfer;
        Refresh failure;
    };
    // Single-program rows report the program asked for on failure; whole-collection rows report 0.
    const Row rows[] = {
        {"read, nothing open", false, false, [](IDEVICE& d) { return d.readProgramFromFile(2); }, {48, 2, 1}},
        {"write, nothing open", false, false, [](IDEVICE& d) { return d.writeProgramToFile(2); }, {49, 2, 1}},
        {"read all, nothing open", false, false, [](IDEVICE& d) { return d.readAllProgramsFromFile(); }, {50, 0, 1}},
        {"write all, nothing open", false, false, [](IDEVICE& d) { return d.writeAllProgramsToFile(); }, {51, 0, 1}},
        {"read from a file opened for writing", true, true, [](IDEVICE& d) { return d.readProgramFromFile(0); }, {48, 0, 1}},
        {"write to a file opened for reading", false, true, [](IDEVICE& d) { return d.writeProgramToFile(0); }, {49, 0, 1}},
    };
    const QString existing = path("existing.pro");
    const Bytes content = programBytes(device, 1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Rewritten for each row so that check 259 always compares against the same content.
        writeFile(existing, content);
        if (row.openAtAll)
        {
            ASSERT_TRUE(device.openProgramFile(existing, row.openForWrite));
        }
        const Bytes memory = memoryBytes(device);
        observer.clear();
        EXPECT_FALSE(row.transfer(device));
        // Closing leaves nothing open for the next row. Check 259 then shows that a file opened
        // for writing, with nothing written, is not replaced on close.
        device.closeProgramFile();
        EXPECT_EQ(observer.refreshes, Refreshes{row.failure});
        EXPECT_EQ(readFile(existing), content);
        EXPECT_EQ(memoryBytes(device), memory);
    }
}

TEST_F(ProgramFile, ProgramNumberOutOfRangeFailsWithoutABroadcast)
{
    const QString file = path("p.pro");
    writeFile(file, programBytes(device, 1));
    ASSERT_TRUE(device.openProgramFile(file, false));
    // 18 and -1 lie outside slots 0 to 17. Unlike the other failures, these are rejected before
    // any broadcast is sent.
    EXPECT_FALSE(device.readProgramFromFile(18));
    EXPECT_FALSE(device.readProgramFromFile(-1));
    EXPECT_TRUE(observer.refreshes.empty());
    // Program 17 is read from the first byte, so the rejected calls consumed nothing from the
    // file.
    EXPECT_TRUE(device.readProgramFromFile(17)); // the file position did not move
    // Opening for writing replaces the open read file. The refused write of 18 then broadcasts
    // nothing either.
    ASSERT_TRUE(device.openProgramFile(path("q.pro"), true));
    EXPECT_FALSE(device.writeProgramToFile(18));
    EXPECT_EQ(observer.refreshes, (Refreshes{{48, 17, 0}}));
}

TEST_F(ProgramFile, FailedWriteLeavesTheTargetIntactAndNoTemporaryFile)
{
    struct Row
    {
        const char* what;
        int failingBlock;
        bool all;
        Refresh failure;
    };
    // Block 200 = 7 × 26 + 18, so it is block 18 of the eighth program written, program 8. Block
    // 415 = 16 × 26 − 1, the last block of the collection.
    const Row rows[] = {
        {"first block of one program", 0, false, {49, 3, 1}},
        {"last block of one program", 25, false, {49, 3, 1}},
        {"block 200 of a collection", 200, true, {51, 0, 1}},
        {"last block of a collection", 415, true, {51, 0, 1}},
    };
    // Nine bytes are not program-sized, so any overwrite of the target would show.
    const Bytes original = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const QString target = path("target.pro");
        writeFile(target, original);
        // A new device for each row, because the block counter is never reset.
        FailingWriteDevice failing(row.failingBlock);
        RecordingObserver o;
        failing.addObserver(&o);
        ASSERT_TRUE(failing.openProgramFile(target, true));
        EXPECT_FALSE(row.all ? failing.writeAllProgramsToFile() : failing.writeProgramToFile(3));
        EXPECT_EQ(o.refreshes, Refreshes{row.failure});
        EXPECT_EQ(readFile(target), original);
        // Checked both before and after close: neither the failed transfer nor the close leaves a
        // temporary file or touches the target.
        EXPECT_EQ(folderEntries(), QStringList{"target.pro"});
        failing.closeProgramFile();
        EXPECT_EQ(readFile(target), original);
        EXPECT_EQ(folderEntries(), QStringList{"target.pro"});
        failing.removeObserver(&o);
    }
}

TEST_F(ProgramFile, ProgramWithAByteOf0x80OrMoreIsNotWritten)
{
    const QString target = path("target.pro");
    const Bytes original = programBytes(device, 2);
    writeFile(target, original);
    // The remaining 14 bytes are zero. 0x90 is at least 0x80, which is enough to refuse the whole
    // program.
    const ProgramBlock raw{0x10, 0x90}; // as a raw block transfer could leave it
    device.setProgramBlock(3, 5, raw.data());
    ASSERT_TRUE(device.openProgramFile(target, true));
    EXPECT_FALSE(device.writeProgramToFile(3));
    EXPECT_EQ(observer.refreshes, (Refreshes{{49, 3, 1}}));
    EXPECT_EQ(readFile(target), original);
    EXPECT_EQ(folderEntries(), QStringList{"target.pro"});
}

TEST_F(ProgramFile, OpeningForWritingDoesNotEmptyTheTarget)
{
    const QString target = path("keep.pro");
    const Bytes original = programBytes(device, 2);
    writeFile(target, original);
    ASSERT_TRUE(device.openProgramFile(target, true));
    // Opening for writing does not truncate the target.
    EXPECT_EQ(readFile(target), original); // a transfer has not committed yet
    device.closeProgramFile();
    EXPECT_EQ(readFile(target), original);
    EXPECT_EQ(folderEntries(), QStringList{"keep.pro"});

    ASSERT_TRUE(device.openProgramFile(target, true));
    EXPECT_TRUE(device.writeProgramToFile(5));
    // A successful program write replaces the target without a close.
    EXPECT_EQ(readFile(target), programBytes(device, 5));
    EXPECT_EQ(folderEntries(), QStringList{"keep.pro"});
}

TEST_F(ProgramFile, PathThatCannotBeOpenedFails)
{
    // The missing folder is not created, as check 351 confirms.
    EXPECT_FALSE(device.openProgramFile(path("missing/folder/x.pro"), true));
    EXPECT_FALSE(device.openProgramFile(path("missing.pro"), false));
    // Both opens failed, so nothing is open and the write fails with a broadcast.
    EXPECT_FALSE(device.writeProgramToFile(1));
    EXPECT_EQ(observer.refreshes, (Refreshes{{49, 1, 1}}));
    EXPECT_FALSE(QDir(path("missing")).exists());
}

TEST_F(ProgramFile, OfflineSaveOfProgramZeroCarriesTheLatestEdits)
{
    // Taken before the edits. The edits go only to the live settings, so slot 0's name block must
    // not change.
    const ProgramBlock nameBefore = blockOf(device, 0, kNameBlock);
    device.setOutputGain(2, 33);
    device.setEQGain(5, 4, 17);
    device.setInputGain(1, 12);
    observer.clear();

    const QString file = path("live.pro");
    ASSERT_TRUE(device.openProgramFile(file, true));
    EXPECT_TRUE(device.writeProgramToFile(0));
    // An unconnected write of program 0 takes the live edits, which check 369 shows, and
    // broadcasts nothing.
    EXPECT_TRUE(observer.refreshes.empty()); // the remote device announces program 0

    const Bytes bytes = readFile(file);
    ASSERT_EQ(bytes.size(), std::size_t(416));
    // File offsets are block index × 16 plus the field's offset within the block.
    EXPECT_EQ(bytes[std::size_t(channelPairBlock(2) * 16 + kChGain)], 33);
    EXPECT_EQ(bytes[std::size_t(eqPairBlock(5) * 16 + 4 * kEqBandStride + kEqGainLow)], 17);
    EXPECT_EQ(bytes[std::size_t(kGlobalBlock * 16 + 1)], 12);
    EXPECT_EQ(bytes[std::size_t(kGlobalBlock * 16 + kGlobalValid)], 'Z');
    EXPECT_EQ(blockOf(device, 0, kNameBlock), nameBefore);
    EXPECT_EQ(Bytes(bytes.begin() + kNameBlock * 16, bytes.begin() + kNameBlock * 16 + 16),
              Bytes(nameBefore.begin(), nameBefore.end()));

    // Loading it into a fresh image and recalling shows the same parameters.
    CLocalDevice other;
    ASSERT_TRUE(other.openProgramFile(file, false));
    ASSERT_TRUE(other.readProgramFromFile(0));
    // Recalling copies the loaded program 0 into the live settings, so both devices must then show
    // the same live image.
    other.recallProgram(0);
    EXPECT_EQ(liveImage(other), liveImage(device));
}

TEST_F(ProgramFile, ConnectedSaveOfProgramZeroWritesTheProgramAsItIs)
{
    const Bytes programZero = programBytes(device, 0);
    // Once connected, the write of program 0 takes the stored slot 0 and ignores the later live
    // edit.
    device.setConnected(1);
    device.setOutputGain(2, 33); // the device's own program 0 is what a connected save writes
    const QString file = path("device.pro");
    ASSERT_TRUE(device.openProgramFile(file, true));
    EXPECT_TRUE(device.writeProgramToFile(0));
    EXPECT_EQ(readFile(file), programZero);
    EXPECT_EQ(programBytes(device, 0), programZero);
}

TEST_F(ProgramFile, SecondOpenSwitchesToTheNewFile)
{
    const QString first = path("first.pro"), second = path("second.pro");
    writeFile(first, programBytes(device, 1));
    writeFile(second, programBytes(device, 2));
    ASSERT_TRUE(device.openProgramFile(first, false));
    // The second open for reading replaces the first, so slot 9 receives second.pro.
    ASSERT_TRUE(device.openProgramFile(second, false));
    EXPECT_TRUE(device.readProgramFromFile(9));
    EXPECT_EQ(programBytes(device, 9), programBytes(device, 2));

    // A write file left open is given up, not committed, when another file is opened.
    const QString untouched = path("untouched.pro");
    ASSERT_TRUE(device.openProgramFile(untouched, true));
    ASSERT_TRUE(device.openProgramFile(first, false));
    // Opening another file while a write file is open abandons it without ever creating the
    // target.
    EXPECT_FALSE(QFile::exists(untouched));
    EXPECT_TRUE(device.readProgramFromFile(10));
    EXPECT_EQ(programBytes(device, 10), programBytes(device, 1));
}

TEST_F(ProgramFile, ConsecutiveReadsContinueWhereTheLastStopped)
{
    const QString file = path("two.pros");
    Bytes bytes = programBytes(device, 1);
    const Bytes second = programBytes(device, 2);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // The third program is only 100 bytes long.
    bytes.insert(bytes.end(), 100, 0x22); // a third, incomplete program
    writeFile(file, bytes);
    ASSERT_TRUE(device.openProgramFile(file, false));
    EXPECT_TRUE(device.readProgramFromFile(11));
    EXPECT_TRUE(device.readProgramFromFile(12));
    const Bytes before13 = programBytes(device, 13);
    // Each successful read advances by 416 bytes, so this read finds only the 100 trailing bytes,
    // fails, and slot 13 is left unchanged.
    EXPECT_FALSE(device.readProgramFromFile(13));
    EXPECT_EQ(programBytes(device, 11), programBytes(device, 1));
    EXPECT_EQ(programBytes(device, 12), programBytes(device, 2));
    EXPECT_EQ(programBytes(device, 13), before13);
}

TEST_F(ProgramFile, FailedReadLeavesTheFilePositionWhereItBegan)
{
    const QString file = path("one-and-a-half.pros");
    Bytes bytes = programBytes(device, 1);
    // 416 + 200 = 616 bytes, far short of 6656, so the collection read fails.
    bytes.insert(bytes.end(), 200, 0x33);
    writeFile(file, bytes);
    ASSERT_TRUE(device.openProgramFile(file, false));
    EXPECT_FALSE(device.readAllProgramsFromFile());
    // The failed collection read put the position back at byte 0, so program 1's bytes land in
    // slot 14.
    EXPECT_TRUE(device.readProgramFromFile(14));
    EXPECT_EQ(programBytes(device, 14), programBytes(device, 1));
}

TEST_F(ProgramFile, BlockHelpersMoveSixteenBytesThroughAScratchBlock)
{
    const QString file = path("blocks.pro");
    ASSERT_TRUE(device.openProgramFile(file, true));
    const ProgramBlock a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The unlisted bytes are zero.
    const ProgramBlock b{0x7F, 0, 0x7F};
    EXPECT_TRUE(device.writeBlockToFile(a));
    EXPECT_TRUE(device.writeBlockToFile(b));
    // Blocks are held back until commitProgramFile, which writes them all and closes the file.
    EXPECT_TRUE(readFile(file).empty()); // nothing reaches the target before the commit
    EXPECT_TRUE(device.commitProgramFile());
    EXPECT_FALSE(device.commitProgramFile()); // the commit closed the file
    Bytes expected(a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(readFile(file), expected);

    const Bytes memory = memoryBytes(device);
    ASSERT_TRUE(device.openProgramFile(file, false));
    ProgramBlock scratch{};
    // Blocks come back in the order they were written.
    EXPECT_TRUE(device.readBlockFromFile(scratch));
    EXPECT_EQ(scratch, a);
    EXPECT_TRUE(device.readBlockFromFile(scratch));
    EXPECT_EQ(scratch, b);
    // At the end of the file the read fails and leaves scratch untouched. Block reads never touch
    // program memory.
    EXPECT_FALSE(device.readBlockFromFile(scratch));
    EXPECT_EQ(scratch, b);
    EXPECT_EQ(memoryBytes(device), memory);
    // Block writes fail when the file is open for reading.
    EXPECT_FALSE(device.writeBlockToFile(a));
}

TEST_F(ProgramFile, CloseWithNothingOpenDoesNothing)
{
    // Closing when nothing is open, even twice, broadcasts nothing.
    device.closeProgramFile();
    device.closeProgramFile();
    EXPECT_TRUE(observer.refreshes.empty());
}

} // namespace
