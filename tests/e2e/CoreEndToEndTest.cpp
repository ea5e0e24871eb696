/*
 * Runs the application's core against a simulated device over a simulated serial line and checks
 * that the device model, the simulated device memory, the frames the simulation received and the
 * logged events all agree. CoreEndToEnd builds on CoreOnSimulatedDevice and attaches a CEventLog
 * as both observer and status sink after the base setup. It detaches the log before the base
 * teardown, so each test's refresh, input and text events are recorded. Tests start an operation,
 * turn the Qt event loop until an expected log entry appears, and then compare state. Fault tests
 * script silence, bad checksums or unanswered commands and shrink the line's wait scale so that
 * retries and restarts finish within kTimeoutMs.
 */
#include "CoreOnSimulatedDevice.h"
#include "RemoteDeviceSupport.h"
#include "SimulatedDeviceLine.h"

#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "device/ProgramBlock.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

using Events = std::vector<std::string>;

// Copies one block of a model program into a block-sized buffer, so model blocks can be compared
// by value with the simulated device's memory.
CSimulatedMemory::Block blockOf(const CLocalDevice& model, int program, int block)
{
    // Zero-initialised, so any byte that programBlock leaves unwritten compares as zero.
    CSimulatedMemory::Block bytes{};
    model.programBlock(program, block, bytes.data());
    return bytes;
}

// The core of the application, its main port open on the simulated device's line; every
// refresh, input switch and status text goes to the log.
class CoreEndToEnd : public CoreOnSimulatedDevice
{
protected:
    void SetUp() override
    {
        CoreOnSimulatedDevice::SetUp();
        // A fatal failure in the base setup may leave no device, so attaching the log would
        // dereference nothing.
        if (HasFatalFailure())
            return;
        attachLog();
    }

    void TearDown() override
    {
        // The log is detached before the base teardown, while device() still reaches a live
        // device. After that teardown the device can no longer be told to stop calling the log.
        detachLog();
        CoreOnSimulatedDevice::TearDown();
    }

    void attachLog()
    {
        // The same log serves as observer and status sink, so refresh, input and text events land
        // in one ordered list.
        device()->addObserver(&log);
        device()->setCommStatus(&log);
    }
    void detachLog()
    {
        // device() can be null here, for example after a failed setup or once a test has destroyed
        // the core.
        if (!device())
            return;
        device()->removeObserver(&log);
        device()->setCommStatus(nullptr);
    }

    // Clears the log, runs the operation and turns the event loop until the event shows.
    bool runUntil(const std::function<void()>& operation, const std::string& event)
    {
        // Clearing first means an event left over from an earlier operation cannot satisfy this
        // wait.
        log.clear();
        operation();
        return waitFor(event);
    }
    bool waitFor(const std::string& event)
    {
        // qWaitFor keeps processing Qt events until the predicate holds or kTimeoutMs passes;
        // false means the event never showed.
        return QTest::qWaitFor([&] { return log.contains(event); }, kTimeoutMs);
    }

    void connectDevice()
    {
        // runUntil has cleared the log, so both the connected text and the following "input 1"
        // must come from this connection.
        ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "text Device Connected!"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("input 1"); }, kTimeoutMs));
        ASSERT_EQ(device()->isConnected(), 1);
    }

    // Runs parameter edits that post `count` records in all and waits until the engine has
    // finished them (a retried frame is still one record); each one was answered.
    void editAndWait(const std::function<void()>& edits, std::size_t count)
    {
        // Records finished before the edits are skipped by taking their count as the start index.
        const std::size_t base = finished().count();
        edits();
        // Per the assertion message below, waitForEngine adds a marker record after the edits,
        // which is why one extra record is expected.
        ASSERT_TRUE(waitForEngine());
        const std::vector<FinishedRecords::Finished> records = finished().since(base);
        // For example, 25 edit records give 26 finished records: the edits in order, then the
        // marker.
        ASSERT_EQ(records.size(), count + 1) << "the edits' records and the engine's marker";
        // Only the edits' records are checked for failure; the marker at index count is left out.
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_FALSE(records[i].failed) << "command " << records[i].cmd;
    }

    // Puts a program into the device: the parameters of `model`'s live image, a name, valid.
    void putProgram(int program, CLocalDevice& model, const char* name)
    {
        // Copies exactly 16 bytes, so every caller passes a 16-character, blank-padded name.
        char buffer[16];
        std::memcpy(buffer, name, 16);
        // The model stores into slot 17, which is then copied block by block into the simulated
        // device. Slot 17 names no device program here: deleteProgram(17) sends nothing in the
        // command tests.
        model.storeProgram(17, buffer);
        for (int b = 0; b < kProgramBlockCount; ++b)
            ASSERT_TRUE(sim().setProgramBlock(program, b, blockOf(model, 17, b)));
    }

    // The live image, packed, equals the device's working program: every output block and the
    // input gains and link of the global block.
    void expectLiveEqualsWorkingProgram()
    {
        CLocalDevice* model = device()->model();
        // Packs the current live parameters into slot 17 first, so the comparison sees the edits
        // and not an older image.
        model->packLiveParameters(17);
        // Blocks below kNameBlock are compared whole. The name block is skipped, and only selected
        // bytes of the global block are compared.
        for (int b = 0; b < kNameBlock; ++b)
            EXPECT_EQ(blockOf(*model, 17, b), sim().programBlock(0, b)) << "block " << b;
        const CSimulatedMemory::Block global = blockOf(*model, 17, kGlobalBlock);
        const CSimulatedMemory::Block working = sim().programBlock(0, kGlobalBlock);
        // Only the two input-gain bytes and the link byte of the global block must agree; its
        // other bytes are not checked.
        for (int at : {kGlobalInputGainA, kGlobalInputGainA + 1, kGlobalInputLink})
            EXPECT_EQ(global[std::size_t(at)], working[std::size_t(at)]) << "global byte " << at;
    }

    // Every frame the device received was well formed and answered.
    void expectEveryFrameAnswered()
    {
        // Byte 4 of a frame is read as its command code; for frames of four bytes or fewer the
        // message prints 0.
        for (const FrameRecord& frame : sim().receivedFrames())
            EXPECT_EQ(frame.fate, FrameFate::Answered) << "command " << int(frame.bytes.size() > 4 ? frame.bytes[4] : 0);
    }

    int receivedCount(int cmd)
    {
        int count = 0;
        // Counts frames whose byte 4 equals cmd; frames too short to hold a code are not counted.
        for (const FrameRecord& frame : sim().receivedFrames())
            count += frame.bytes.size() > 4 && frame.bytes[4] == cmd ? 1 : 0;
        return count;
    }

    std::size_t indexOf(const std::string& event)
    {
        const Events all = log.events();
        // A missing event yields events().size(). An EXPECT_LT therefore fails when the earlier
        // event is missing, but passes when only the later one is missing.
        return std::size_t(std::find(all.begin(), all.end(), event) - all.begin());
    }

    QByteArray programBytes(int program)
    {
        QByteArray bytes;
        // Concatenates the program's blocks in block order, kProgramBlockSize bytes each, which is
        // the layout the file comparisons expect.
        for (const CSimulatedMemory::Block& block : sim().program(program))
            bytes.append(reinterpret_cast<const char*>(block.data()), kProgramBlockSize);
        return bytes;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so comparing it with non-empty expected
        // bytes fails instead of erroring.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Holds the program files a test writes. SaveAndLoadOneProgramThroughAFile counts the
    // directory's files to show that no temporary file is left.
    QTemporaryDir files;
    CEventLog log;
};

} // namespace

TEST(Core, WiresOneDeviceAtAddressOneWithAClosedPort)
{
    // Points SONVALE_PORTS at an empty temporary directory while the cores are built; the variable
    // is unset at the end.
    QTemporaryDir ports;
    qputenv("SONVALE_PORTS", QFile::encodeName(ports.path()));
    EXPECT_EQ(g_core, nullptr);
    // Two rounds show that a second core can be built and checked after the first one is destroyed
    // at the end of its scope.
    for (int round = 0; round < 2; ++round)
    {
        CQuilla6 core;
        ASSERT_NE(core.device(), nullptr);
        ASSERT_NE(core.serialPort(), nullptr);
        ASSERT_NE(core.deviceSearcher(), nullptr);
        // Each accessor is called twice to show that it returns the same object every time, not a
        // fresh one.
        EXPECT_EQ(core.device(), core.device());
        EXPECT_EQ(core.serialPort(), core.serialPort());
        EXPECT_EQ(core.deviceSearcher(), core.deviceSearcher());
        EXPECT_EQ(core.device()->isConnected(), 0);
        EXPECT_EQ(core.device()->deviceAddress(), 1);
        EXPECT_FALSE(core.serialPort()->isOpen());
        EXPECT_EQ(core.serialPort()->portNumber(), 0);
        EXPECT_NE(core.device()->protocol(), nullptr);
    }
    qunsetenv("SONVALE_PORTS");
}

TEST_F(CoreEndToEnd, ConnectMakesTheDevicesWorkingProgramLive)
{
    // An offline model holds the settings, and putProgram writes them into program 0 of the
    // simulated device before connecting.
    CLocalDevice settings;
    settings.setOutputGain(3, 55);
    settings.setHPFFreq(1, 120);
    settings.setEQGain(5, 4, 200);
    settings.setLimiterRelease(0, 42);
    settings.setInputGain(1, 61);
    putProgram(0, settings, "Working         ");

    connectDevice();
    // After connecting, every block of the model's program 0 matches the simulated device's
    // program 0.
    for (int b = 0; b < kProgramBlockCount; ++b)
        EXPECT_EQ(blockOf(*device()->model(), 0, b), sim().programBlock(0, b)) << "block " << b;
    EXPECT_EQ(device()->outputGain(3), 55);
    EXPECT_EQ(device()->hpfFreq(1), 120);
    EXPECT_EQ(device()->eqGain(5, 4), 200);
    EXPECT_EQ(device()->limiterRelease(0), 42);
    EXPECT_EQ(device()->inputGain(1), 61);
    // Both refresh events must be logged, and in this order.
    EXPECT_LT(indexOf("refresh 46 0 1"), indexOf("refresh 45 1 0"));
    EXPECT_LT(indexOf("text Read Program Data 100%"), indexOf("text Device Connected!"));
    // Exactly one "text Device" entry must appear; the assertion message gives the reason.
    EXPECT_EQ(log.matching("text Device"), Events{"text Device Connected!"}) << "the device is the engine's only listener";
    EXPECT_TRUE(device()->isIdle());
    EXPECT_TRUE(sim().isConnected());
    EXPECT_FALSE(log.calledFromOtherThread());
    expectEveryFrameAnswered();
}

TEST_F(CoreEndToEnd, EveryParameterKindReachesTheWorkingProgram)
{
    connectDevice();
    // The lambda makes 28 calls, but only 25 records are expected. setHPFFreqLocal,
    // setLPFFreqLocal and setEQPoint change the model and post nothing, as the command tests show:
    // 28 − 3 = 25.
    editAndWait(
        [&] {
            device()->setInputGain(0, 70);
            device()->setInputGain(1, 60);
            device()->setOutputName(2, 5);
            device()->setOutputSource(3, 2);
            device()->setOutputGain(4, 70);
            device()->setOutputMute(5, 1);
            device()->setOutputPhase(0, 1);
            device()->setOutputDelay(1, 200);
            device()->setHPFFreq(2, 50);
            device()->setHPFSlope(2, 3);
            device()->setLPFFreq(3, 300);
            device()->setLPFSlope(3, 9);
            device()->setEQFreq(4, 1, 150);
            device()->setEQGain(4, 2, 150);
            device()->setEQQ(5, 3, 40);
            device()->setEQType(5, 4, 1);
            device()->setEQBypass(0, 0, 1);
            device()->setLimiterThreshold(1, 25);
            device()->setLimiterAttack(2, 50);
            device()->setLimiterHold(3, 60);
            device()->setLimiterRelease(4, 70);
            device()->setHPFFreqLocal(5, 80);
            device()->sendHPFFreq(5, 80);
            device()->setLPFFreqLocal(5, 350);
            device()->sendLPFFreq(5, 350);
            device()->setEQPoint(1, 2, 260, 90, 30);
            device()->sendEQPoint(1, 2, 260, 90);
            device()->setEQQ(1, 2, 30);
        },
        25);
    expectLiveEqualsWorkingProgram();

    // The input link: the model copies input A's gain to B, so does the device.
    editAndWait([&] { device()->setInputLink(1); }, 1);
    EXPECT_EQ(device()->inputGain(1), 70);
    expectLiveEqualsWorkingProgram();
    expectEveryFrameAnswered();
}

TEST_F(CoreEndToEnd, StoreRenameListRecallAndDeletePrograms)
{
    connectDevice();
    editAndWait([&] { device()->setOutputGain(0, 50); }, 1);

    char name[16];
    std::memcpy(name, "Test Four       ", 16);
    // storeProgram gets a writable 16-byte buffer because it may replace a blank name in place.
    ASSERT_TRUE(runUntil([&] { device()->storeProgram(4, name); }, "text Store Program 4 Finished"));
    EXPECT_TRUE(sim().isProgramValid(4));
    EXPECT_TRUE(device()->isProgramValid(4));
    const CSimulatedMemory::Block nameBlock = sim().programBlock(4, kNameBlock);
    EXPECT_EQ(std::string(nameBlock.begin(), nameBlock.end()), "Test Four       ");

    ASSERT_TRUE(runUntil([&] { device()->setProgramName(4, "Renamed Four    "); }, "text Set Program 4 Name Finished"));
    const CSimulatedMemory::Block renamed = sim().programBlock(4, kNameBlock);
    EXPECT_EQ(std::string(renamed.begin(), renamed.end()), "Renamed Four    ");

    // A program the device holds but the model has not seen shows up with the list.
    CLocalDevice other;
    // putProgram writes program 9 straight into the simulated memory, bypassing the engine, so the
    // model learns of it only through refreshProgramList.
    putProgram(9, other, "Nine            ");
    ASSERT_TRUE(runUntil([&] { device()->refreshProgramList(); }, "text Refresh Program List Finished"));
    EXPECT_TRUE(device()->isProgramValid(9));
    char listed[16];
    device()->programName(9, listed);
    EXPECT_EQ(std::string(listed, 16), "Nine            ");
    device()->programName(4, listed);
    EXPECT_EQ(std::string(listed, 16), "Renamed Four    ");
    // Program 10 was never written, so it must stay invalid after the list refresh.
    EXPECT_FALSE(device()->isProgramValid(10));

    // The gain is changed to 20 after storing program 4 with 50; the recall must bring 50 back.
    editAndWait([&] { device()->setOutputGain(0, 20); }, 1);
    ASSERT_TRUE(runUntil([&] { device()->recallProgram(4); }, "text Recall Program 4 Finished"));
    EXPECT_EQ(device()->outputGain(0), 50);
    EXPECT_TRUE(log.contains("refresh 46 0 1"));
    expectLiveEqualsWorkingProgram();

    ASSERT_TRUE(runUntil([&] { device()->deleteProgram(4); }, "text Delete Program 4 Finished"));
    EXPECT_FALSE(sim().isProgramValid(4));
    EXPECT_FALSE(device()->isProgramValid(4));
    EXPECT_TRUE(device()->isIdle());
    expectEveryFrameAnswered();
}

TEST_F(CoreEndToEnd, PresetsAndChannelCopyMatchTheDevice)
{
    connectDevice();
    // The preset arguments are checked only through the logged events and the working program, not
    // through individual values.
    ASSERT_TRUE(runUntil([&] { device()->recallPreset(2, 1, 1); }, "text Recall Preset Successful!"));
    EXPECT_TRUE(log.contains("refresh 31 2 0"));
    expectLiveEqualsWorkingProgram();

    editAndWait(
        [&] {
            device()->setOutputGain(0, 66);
            device()->setEQGain(0, 3, 90);
            device()->setLimiterHold(0, 12);
        },
        3);
    // Both the copy's finished text and the following "input 1" are awaited before the model is
    // read.
    ASSERT_TRUE(runUntil([&] { device()->copyOutput(0, 5); }, "text Output Channel Copy Finished."));
    ASSERT_TRUE(waitFor("input 1"));
    EXPECT_EQ(device()->outputGain(5), 66);
    EXPECT_EQ(device()->eqGain(5, 3), 90);
    expectLiveEqualsWorkingProgram();
    expectEveryFrameAnswered();
}

TEST_F(CoreEndToEnd, LockAndUnlockWithRightAndWrongPassword)
{
    connectDevice();
    // Lock type 2 with password "abcd" is stored by the simulated device and mirrored in the
    // model.
    ASSERT_TRUE(runUntil([&] { device()->setLocked(2, "abcd"); }, "text Lock Device Successful!"));
    EXPECT_EQ(device()->lockState(), 2);
    EXPECT_EQ(sim().lockType(), 2);

    ASSERT_TRUE(runUntil([&] { device()->setLocked(0, "zzzz"); }, "text Unlock Device Failed!"));
    EXPECT_EQ(device()->lockState(), 2);
    EXPECT_EQ(sim().lockType(), 2);

    // A locked device keeps its lock against another lock request and reports the type in force.
    ASSERT_TRUE(runUntil([&] { device()->setLocked(3, "wxyz"); }, "input 1"));
    EXPECT_EQ(device()->lockState(), 2);
    EXPECT_EQ(sim().password(), "abcd");

    ASSERT_TRUE(runUntil([&] { device()->setLocked(0, "abcd"); }, "text Unlock Device Successful!"));
    EXPECT_EQ(device()->lockState(), 0);
    EXPECT_EQ(sim().lockType(), 0);

    // A device that refuses to answer: the lock fails and the model keeps its state.
    sim().setCommandFailing(CMD_LOCK, true);
    // Shrinks the line's waits so that the lock's unanswered tries run out well within kTimeoutMs.
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered now
    ASSERT_TRUE(runUntil([&] { device()->setLocked(1, "abcd"); }, "text Lock Device Failed!"));
    EXPECT_TRUE(log.contains("refresh 4 0 0"));
    EXPECT_EQ(device()->lockState(), 0);
    EXPECT_EQ(sim().lockType(), 0);
    EXPECT_TRUE(device()->isIdle());

    // No status text may contain the password, whichever lock request produced it.
    for (const std::string& text : log.matching("text"))
        EXPECT_EQ(text.find("abcd"), std::string::npos);
}

TEST_F(CoreEndToEnd, SaveAndLoadOneProgramThroughAFile)
{
    CLocalDevice three;
    three.setOutputGain(2, 33);
    three.setEQFreq(1, 1, 99);
    connectDevice();
    putProgram(3, three, "Three           ");

    // The file is opened for writing, then writeProgramToFile copies device program 3 into it byte
    // for byte.
    const QString path = files.filePath("three.pro");
    ASSERT_TRUE(device()->openProgramFile(path, true));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->writeProgramToFile(3)); }, "text Write Program 3 to File Finished."));
    EXPECT_TRUE(log.contains("refresh 49 3 0"));
    EXPECT_EQ(readFile(path), programBytes(3));

    ASSERT_TRUE(device()->openProgramFile(path, false));
    // Loading the file into program 6 must make program 6 an exact copy of program 3 and mark it
    // valid.
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->readProgramFromFile(6)); }, "text Read Program 6 From File Finished."));
    EXPECT_TRUE(log.contains("refresh 48 6 0"));
    EXPECT_EQ(programBytes(6), programBytes(3));
    EXPECT_TRUE(sim().isProgramValid(6));

    // The working program, saved and loaded back.
    const QString zero = files.filePath("zero.pro");
    ASSERT_TRUE(device()->openProgramFile(zero, true));
    ASSERT_TRUE(runUntil([&] { device()->writeProgramToFile(0); }, "refresh 49 0 0"));
    EXPECT_EQ(readFile(zero), programBytes(0));
    ASSERT_TRUE(device()->openProgramFile(path, false));
    ASSERT_TRUE(runUntil([&] { device()->readProgramFromFile(0); }, "refresh 48 0 0"));
    // Only the bytes before the last two blocks are compared. kProgramSize − 2·kProgramBlockSize
    // excludes those blocks, which are not required to match between programs 0 and 3.
    EXPECT_EQ(programBytes(0).left(kProgramSize - 2 * kProgramBlockSize),
              programBytes(3).left(kProgramSize - 2 * kProgramBlockSize));

    // A save that fails leaves the existing file as it was and no temporary file behind.
    const QByteArray before = readFile(path);
    sim().setCommandFailing(CMD_READ_BLOCK, true);
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered now
    ASSERT_TRUE(device()->openProgramFile(path, true));
    ASSERT_TRUE(runUntil([&] { device()->writeProgramToFile(9); }, "text Write Program 9 to File Failed!"));
    EXPECT_TRUE(log.contains("refresh 49 9 1"));
    EXPECT_EQ(readFile(path), before);
    // Exactly three.pro and zero.pro remain, so the failed save left no temporary file beside
    // them.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(CoreEndToEnd, SaveAndLoadAllProgramsThroughAFile)
{
    // Program p gets gain 10 + p on output p % 6; for example, p = 7 sets output 1 to 17, so each
    // program differs.
    for (int p = 1; p <= 16; ++p)
    {
        CLocalDevice settings;
        settings.setOutputGain(p % 6, 10 + p);
        putProgram(p, settings, "Collection      ");
    }
    connectDevice();

    const QString path = files.filePath("all.pros");
    ASSERT_TRUE(device()->openProgramFile(path, true));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->writeAllProgramsToFile()); },
                         "text Write All Programs to File Finished."));
    EXPECT_TRUE(log.contains("refresh 51 1 0"));
    QByteArray expected;
    for (int p = 1; p <= 16; ++p)
        expected.append(programBytes(p));
    EXPECT_EQ(readFile(path), expected);
    EXPECT_TRUE(log.contains("text Read Program 16 Data 100%"));

    // Zeroes block 3 of every program, so the load must rewrite it for the final comparison to
    // pass.
    for (int p = 1; p <= 16; ++p)
        ASSERT_TRUE(sim().setProgramBlock(p, 3, CSimulatedMemory::Block{}));
    ASSERT_TRUE(device()->openProgramFile(path, false));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->readAllProgramsFromFile()); },
                         "text Read All Programs From File Finished."));
    QByteArray loaded;
    for (int p = 1; p <= 16; ++p)
        loaded.append(programBytes(p));
    EXPECT_EQ(loaded, expected);
    expectEveryFrameAnswered();
}

// All programs from a file: one block write goes unanswered through all its tries half-way,
// the transfer starts again from the first program and still leaves the file's programs.
TEST_F(CoreEndToEnd, AllProgramsFromAFileStartAgainAfterALostBlockAndEndRight)
{
    QByteArray collection;
    for (int p = 1; p <= 16; ++p)
    {
        CLocalDevice settings;
        settings.setOutputGain(p % 6, 20 + p);
        putProgram(p, settings, "From File       ");
        // The expected collection is taken from the simulated memory before block 3 is cleared, so
        // it holds the full programs.
        collection.append(programBytes(p));
    }
    const QString path = files.filePath("all.pros");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(collection), collection.size());
    }
    for (int p = 1; p <= 16; ++p)
        ASSERT_TRUE(sim().setProgramBlock(p, 3, CSimulatedMemory::Block{}));
    connectDevice();

    const std::size_t since = sim().receivedFrames().size();
    // The fault targets {8, 4} with a count of 5, matching the five tries the chain gives each
    // block write in the command table.
    sim().scheduleFault(CMD_WRITE_BLOCK, CSimulatedDevice::ScriptedFault::NoAnswer, {8, 4}, 5);
    // A wait scale of 1.0 gives the unanswered tries their full waits.
    SimulatedDeviceLine::setWaitScale(1.0); // only blocks go out
    ASSERT_TRUE(device()->openProgramFile(path, false));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->readAllProgramsFromFile()); },
                         "text Read All Programs From File Finished."));
    EXPECT_FALSE(log.contains("refresh 50 0 1"));
    QByteArray loaded;
    for (int p = 1; p <= 16; ++p)
        loaded.append(programBytes(p));
    EXPECT_EQ(loaded, collection);

    // Program 1's first block went out at the start and again when the transfer restarted.
    int firstBlockWrites = 0;
    for (const Bytes& frame : requestsOf(sim(), CMD_WRITE_BLOCK, since))
        firstBlockWrites += frame[6] == 1 && frame[7] == 0 ? 1 : 0;
    EXPECT_EQ(firstBlockWrites, 2);
    EXPECT_TRUE(device()->isIdle());
}

// All programs to a file: a block read that never comes back half-way fails the transfer;
// the failure shows, the file keeps what it held and no temporary file is left behind.
TEST_F(CoreEndToEnd, AllProgramsToAFileFailingHalfWayKeepTheOldFile)
{
    const QString path = files.filePath("all.pros");
    const QByteArray before("what the file held before");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    connectDevice();

    // The block read aimed at {9, 13} goes unanswered for five tries, the number of tries the
    // chain gives each read.
    sim().scheduleFault(CMD_READ_BLOCK, CSimulatedDevice::ScriptedFault::NoAnswer, {9, 13}, 5);
    SimulatedDeviceLine::setWaitScale(1.0); // only blocks go out
    ASSERT_TRUE(device()->openProgramFile(path, true));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->writeAllProgramsToFile()); },
                         "text Write All Programs to File Failed!"));
    // The failed text can arrive before input is handed back, so "input 1" is awaited separately.
    ASSERT_TRUE(waitFor("input 1"));
    EXPECT_TRUE(log.contains("refresh 51 0 1"));
    EXPECT_FALSE(log.contains("text Write All Programs to File Finished."));
    EXPECT_TRUE(log.contains("text Read Program 9 Data 50%")) << "the transfer got half-way";
    EXPECT_EQ(readFile(path), before);
    // Only the original file remains in the directory, so no partly written file is kept.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList{"all.pros"});
    EXPECT_TRUE(device()->isIdle());

    // The link is as good as before: the next transfer writes the file.
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
    ASSERT_TRUE(device()->openProgramFile(path, true));
    ASSERT_TRUE(runUntil([&] { ASSERT_TRUE(device()->writeAllProgramsToFile()); },
                         "text Write All Programs to File Finished."));
    EXPECT_EQ(readFile(path).size(), 16 * kProgramSize);
}

TEST_F(CoreEndToEnd, LevelsComeFromTheDevice)
{
    connectDevice();
    ASSERT_TRUE(device()->isIdle());
    // The level command has a single try with a short wait; ask again until one answer arrives.
    bool answered = false;
    // Up to ten requests are made; the loop stops at the first one that finished without failure.
    for (int attempt = 0; attempt < 10 && !answered; ++attempt)
    {
        log.clear();
        const std::size_t base = finished().count();
        device()->requestLevels();
        ASSERT_TRUE(waitForEngine());
        // The first record finished after base is this request, because the device was idle and
        // nothing else was posted.
        const FinishedRecords::Finished levels = finished().since(base).front();
        answered = levels.cmd == CMD_LEVELS && !levels.failed;
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(log.matching("refresh"), Events{"refresh 35 0 0"});
    bool found = false;
    for (const FrameRecord& frame : sim().frameLog())
    {
        // Only 16-byte replies sent with the level code are used; their bytes 6 to 13 carry the
        // eight levels in the order below.
        if (frame.direction != FrameRecord::SENT || frame.bytes.size() != 16 || frame.bytes[4] != CMD_LEVELS)
            continue;
        const Bytes levels(frame.bytes.begin() + 6, frame.bytes.begin() + 14);
        const Bytes seen{std::uint8_t(device()->inputLevel(0)), std::uint8_t(device()->inputLevel(1)),
                         std::uint8_t(device()->outputLevel(0)), std::uint8_t(device()->outputLevel(1)),
                         std::uint8_t(device()->outputLevel(2)), std::uint8_t(device()->outputLevel(3)),
                         std::uint8_t(device()->outputLevel(4)), std::uint8_t(device()->outputLevel(5))};
        // Any sent reply may match, because earlier attempts can have been answered too late to
        // count.
        found = found || levels == seen;
    }
    EXPECT_TRUE(found);
}

TEST_F(CoreEndToEnd, QuitDisconnectsBeforeTheFinalRefresh)
{
    connectDevice();
    ASSERT_TRUE(runUntil([&] { device()->quitDevice(); }, "refresh 52 0 0"));
    // The whole log must be exactly these four events in this order, with the disconnect text
    // before the final refresh.
    EXPECT_EQ(log.events(), (Events{"refresh 3 0 0", "input 1", "text Disconnected!", "refresh 52 0 0"}));
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(sim().isConnected());
    expectEveryFrameAnswered();
}

TEST_F(CoreEndToEnd, SilentDeviceFailsTheConnection)
{
    // A silent simulated device answers nothing, so every try of the connection times out.
    sim().setSilent(true);
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered in this test
    ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "text Device Connect Failed!"));
    ASSERT_TRUE(waitFor("input 1"));
    EXPECT_TRUE(log.contains("refresh 45 0 0"));
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_EQ(device()->lockState(), 0);
    EXPECT_TRUE(device()->isIdle());

    // Nothing is sent for an edit while not connected.
    const std::size_t received = sim().receivedFrameCount();
    device()->setOutputGain(0, 10);
    EXPECT_EQ(sim().receivedFrameCount(), received);
}

TEST_F(CoreEndToEnd, CorruptChecksumsFailTheConnectionUntilTheyStop)
{
    // Every reply carries a bad checksum until it is switched off, so the first connection must
    // fail.
    sim().setBadChecksum(true);
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered now
    ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "text Device Connect Failed!"));
    EXPECT_EQ(device()->isConnected(), 0);
    sim().setBadChecksum(false);
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
    connectDevice();

    // One spoiled reply in the middle of a recall is retried; the program still arrives whole.
    CLocalDevice five;
    five.setOutputDelay(4, 123);
    putProgram(5, five, "Five            ");
    const int reads = receivedCount(CMD_READ_BLOCK);
    // Spoils the checksum of one reply, aimed at {0, 10}, once.
    sim().scheduleFault(CMD_READ_BLOCK, CSimulatedDevice::ScriptedFault::BadChecksum, {0, 10}, 1);
    SimulatedDeviceLine::setWaitScale(1.0); // a recall and its blocks
    ASSERT_TRUE(runUntil([&] { device()->recallProgram(5); }, "text Recall Program 5 Finished"));
    // At least kProgramBlockCount + 1 reads are needed, because one block is read twice.
    EXPECT_GE(receivedCount(CMD_READ_BLOCK) - reads, kProgramBlockCount + 1) << "block 10 was read again";
    // A single recall command shows that the block's own retry covered the fault without
    // restarting the chain.
    EXPECT_EQ(receivedCount(CMD_RECALL_PROGRAM), 1) << "the recall did not start again";
    EXPECT_FALSE(log.contains("refresh 46 5 0"));
    EXPECT_EQ(device()->outputDelay(4), 123);
    expectLiveEqualsWorkingProgram();
}

TEST_F(CoreEndToEnd, DroppedBlockRepliesRestartTheRecallAndItStillEndsRight)
{
    connectDevice();
    CLocalDevice five;
    five.setOutputGain(1, 44);
    five.setEQType(2, 3, 0);
    five.setLimiterThreshold(5, 9);
    putProgram(5, five, "Five            ");

    // Block 0 goes unanswered through all its tries: the chain starts again from the recall.
    sim().scheduleFault(CMD_READ_BLOCK, CSimulatedDevice::ScriptedFault::NoAnswer, {0, 0}, 5);
    SimulatedDeviceLine::setWaitScale(1.0); // a recall and blocks, then a connection
    ASSERT_TRUE(runUntil([&] { device()->recallProgram(5); }, "text Recall Program 5 Finished"));
    // Two recall commands show that the chain restarted from its head once block 0's five tries
    // ran out.
    EXPECT_EQ(receivedCount(CMD_RECALL_PROGRAM), 2);
    EXPECT_FALSE(log.contains("refresh 46 5 0"));
    EXPECT_EQ(device()->outputGain(1), 44);
    EXPECT_EQ(device()->eqType(2, 3), 0);
    EXPECT_EQ(device()->limiterThreshold(5), 9);
    expectLiveEqualsWorkingProgram();

    // Replies lost, spoiled or preceded by noise at random (a fixed seed, so the same
    // requests are hit on every run) during a connection: each block's own tries cover them.
    ASSERT_TRUE(runUntil([&] { device()->setConnected(0); }, "text Disconnected!"));
    const std::size_t received = sim().receivedFrameCount();
    // A fault rate of 0.2 with seed 7; both are reset right after the connection so later steps
    // run without faults.
    sim().setRandomFaults(0.2, 7);
    ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "input 1"));
    sim().setRandomFaults(0.0, 0);
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
    EXPECT_TRUE(log.contains("text Device Connected!"));
    // 27 is the connect chain's member count in the command table, so more received frames mean
    // some requests were sent again.
    EXPECT_GT(sim().receivedFrameCount() - received, 27u) << "some requests were tried again";
    EXPECT_EQ(device()->outputGain(1), 44);
    expectLiveEqualsWorkingProgram();
}

// Cores are destroyed while a connection is under way: the workers stop and nothing leaks.
TEST_F(CoreEndToEnd, DestroyingTheCoreInTheMiddleOfAConnectionEndsCleanly)
{
    const std::size_t base = sim().handledFrameCount();
    device()->setConnected(1);
    // Waits until the simulation has handled three more frames, so the core is destroyed while the
    // connection is under way.
    ASSERT_TRUE(sim().waitForHandledFrames(base + 3, std::chrono::milliseconds(kTimeoutMs)));
    // The log is detached while the device still exists; destroyCore removes it.
    detachLog();
    destroyCore();

    // A new core on the same port connects as before.
    makeCore();
    ASSERT_FALSE(HasFatalFailure());
    attachLog();
    connectDevice();
}
