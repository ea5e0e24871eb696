/*
 * Exercises CRemoteDevice's handling of finished protocol records from end to end. Each test runs
 * a device operation into a recording engine, takes the single record or chain it posted, and
 * fills in an outcome and reply by hand. It then hands the record back through onProtocolEvent and
 * flushes posted Qt events so the GUI-thread handling runs. The fixture's build, answer or fail,
 * deliver and runChain helpers fix the order every test follows: clear the engine and log, run the
 * operation, set outcomes, hand over the members before the head, then settle. The checks compare
 * the event log's strings, the model's state afterwards and files on disk, and the last tests
 * cover copying on hand-over, delivery from another thread and teardown with records still
 * pending.
 */
#include "RemoteDeviceSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ProgramBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

using Events = std::vector<std::string>;

// The device builds its records into a recording engine; the test gives them their outcome
// and hands them back through onProtocolEvent, as the engine's worker would.
class RemoteDeviceEvents : public ::testing::Test
{
protected:
    // The log is registered both as observer and as comm-status sink, so texts and refreshes land
    // in one ordered list; the model starts connected, and tests that need it disconnected reset
    // it after SetUp.
    void SetUp() override
    {
        device.setProtocol(&engine);
        device.setDeviceAddress(1);
        device.addObserver(&log);
        device.setCommStatus(&log);
        device.model()->setConnected(1);
    }
    // Detaches the log before the members are destroyed, so the device holds no pointer to it
    // during teardown.
    void TearDown() override { device.removeObserver(&log); }

    // The single record or chain head that the operation posted.
    CommandPacket* build(const std::function<void()>& operation)
    {
        // Clearing first makes the size check below count only what this operation posted.
        engine.clear();
        operation();
        // A chain counts as one post: only its head is posted, and the members are reached through
        // next.
        EXPECT_EQ(engine.posted.size(), 1u);
        CommandPacket* record = engine.take();
        // The log is cleared after the operation, so the events a test expects are only those from
        // delivering the outcome.
        log.clear();
        return record;
    }

    // Copies the reply into the start of the record's buffer; bytes past the reply's length keep
    // what they held, so an empty reply leaves the buffer as built.
    static void answer(CommandPacket* record, const Bytes& reply = {})
    {
        record->failed = 0;
        std::copy(reply.begin(), reply.end(), record->reply);
    }
    // Only the flag is set; the reply buffer is untouched, which the block test uses to show that
    // a failed record's bytes are not stored.
    static void fail(CommandPacket* record) { record->failed = 1; }

    // Hands the record over and lets the GUI thread handle everything handed over so far.
    void deliver(CommandPacket* record)
    {
        // Handing over only queues the record; its handling and the events it logs happen when
        // settle dispatches the posted events.
        device.onProtocolEvent(record);
        settle();
    }
    // Dispatches every event posted so far to objects of the calling thread, standing in for the
    // GUI event loop.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Every member answered with the reply its request asks for (blocks echo their numbers
    // and carry `fill`), then the head; members the predicate picks fail instead.
    void runChain(CommandPacket* head, bool headFailed, std::uint8_t fill = 0x11,
                  const std::function<bool(const CommandPacket&)>& failMember = {})
    {
        // Members are visited in chain order starting after the head; the head is delivered only
        // after all of them have been handed over.
        for (CommandPacket* m = head->next; m; m = m->next)
        {
            // An empty predicate means no member fails.
            if (failMember && failMember(*m))
            {
                fail(m);
            }
            else
            {
                // By default the reply is replyLength zero bytes, which is enough for commands
                // whose answer carries no data.
                Bytes reply(m->replyLength, 0);
                // Status members get the fixture's statusReply, so a test can change it before the
                // run to steer the connect chain.
                if (m->cmd == CMD_STATUS)
                    reply = statusReply;
                // A block request echoes its two data bytes and fills the rest, so a read of block
                // 7 of program 0 answers 0, 7, then the fill in every remaining byte.
                if (m->cmd == CMD_READ_BLOCK || m->cmd == CMD_WRITE_BLOCK)
                {
                    reply[0] = m->data[0];
                    reply[1] = m->data[1];
                    std::fill(reply.begin() + 2, reply.end(), fill);
                }
                answer(m, reply);
            }
            // Members are handed over without settling, so their events queue up and are handled
            // together with the head's inside deliver.
            device.onProtocolEvent(m);
        }
        // The head gets only an outcome; its reply buffer is left as built.
        head->failed = headFailed ? 1 : 0;
        deliver(head);
    }

    CRecordingProtocol engine;
    CEventLog log;
    CRemoteDevice device;
    // Four zero bytes by default; tests that need another status answer assign it before runChain.
    Bytes statusReply{0, 0, 0, 0};
};

} // namespace

TEST_F(RemoteDeviceEvents, StatusReplyConnectsAndTakesLockAndInputLink)
{
    // The connect operation posts a chain whose first member is the status request used below.
    CommandPacket* head = build([&] { device.setConnected(1); });
    CommandPacket* status = head->next;
    // Marking the model disconnected after building makes any connection seen later come from the
    // status reply alone.
    device.model()->setConnected(0);
    // With this reply the device reports connected, lock state 0 and input link 1, each announced
    // by one refresh.
    answer(status, {0, 1, 0, 0});
    deliver(status);
    EXPECT_EQ(device.isConnected(), 1);
    EXPECT_EQ(device.lockState(), 0);
    EXPECT_EQ(device.inputLink(), 1);
    EXPECT_EQ(log.events(), (Events{"refresh 4 0 0", "refresh 7 1 0"}));

    // A lock type out of range from the device is taken as the highest type.
    answer(status, {9, 0, 0, 0});
    deliver(status);
    // Lock type 9 comes out as 4.
    EXPECT_EQ(device.lockState(), 4);

    // No answer: nothing at all.
    log.clear();
    // Reset to disconnected so the failed delivery can be seen to leave the connection and the log
    // untouched.
    device.model()->setConnected(0);
    fail(status);
    deliver(status);
    EXPECT_EQ(device.isConnected(), 0);
    EXPECT_TRUE(log.events().empty());
    // The head was never delivered, so the test frees the chain itself.
    CRemoteDevice::freeChain(head);
}

TEST_F(RemoteDeviceEvents, DisconnectIsHandledAlikeAnsweredOrNot)
{
    for (bool answered : {true, false})
    {
        SCOPED_TRACE(answered);
        device.model()->setConnected(1);
        // The idle flag is set first so the check below shows that the disconnection clears it.
        device.setIdle(true);
        CommandPacket* record = build([&] { device.setConnected(0); });
        // An answered disconnect carries the single byte 0.
        answered ? answer(record, {0}) : fail(record);
        deliver(record);
        EXPECT_EQ(device.isConnected(), 0);
        EXPECT_EQ(log.events(), (Events{"refresh 3 0 0", "input 1", "text Disconnected!"}));
        EXPECT_FALSE(device.isIdle()) << "a disconnection leaves the idle flag to the next connection";
    }
}

TEST_F(RemoteDeviceEvents, LockTextsFollowTheRequestedAndReportedTypes)
{
    // A row gives the requested lock type, whether the device answered, the type it reported, the
    // lock state expected afterwards and the events before the trailing "input 1".
    struct Row
    {
        int requested;
        bool answered;
        int reported;
        int lockAfter;
        Events events;
    };
    // For example, requesting type 2 with type 0 reported logs "Lock Device Failed!" and leaves
    // state 0, while the unanswered rows keep the state 1 set before the request.
    const std::vector<Row> rows = {
        {2, true, 2, 2, {"refresh 4 0 0", "text Lock Device Successful!"}},
        {0, true, 0, 0, {"refresh 4 0 0", "text Unlock Device Successful!"}},
        {2, true, 0, 0, {"refresh 4 0 0", "text Lock Device Failed!"}},
        {0, true, 3, 3, {"refresh 4 0 0", "text Unlock Device Failed!"}},
        {3, false, 0, 1, {"refresh 4 0 0", "text Lock Device Failed!"}},
        {0, false, 0, 1, {"refresh 4 0 0", "text Unlock Device Failed!"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.requested) + (row.answered ? " answered " : " failed ") +
                     std::to_string(row.reported));
        // Every row starts from lock state 1, which is the lockAfter of both unanswered rows.
        device.model()->setLocked(1, nullptr);
        CommandPacket* record = build([&] { device.setLocked(row.requested, "pw12"); });
        // The reported type travels as the only reply byte.
        row.answered ? answer(record, {std::uint8_t(row.reported)}) : fail(record);
        deliver(record);
        Events expected = row.events;
        // Each row's events end with "input 1" whatever the outcome.
        expected.push_back("input 1");
        EXPECT_EQ(log.events(), expected);
        EXPECT_EQ(device.lockState(), row.lockAfter);
        EXPECT_TRUE(device.isIdle());
    }
    // The password never shows in a text.
    for (const std::string& text : log.matching("text"))
        EXPECT_EQ(text.find("pw12"), std::string::npos);
}

TEST_F(RemoteDeviceEvents, BlockProgressNamesProgramAndPercentage)
{
    // Block 12 of program 5 read, within a save of program 5.
    CommandPacket* save = build([&] { device.writeProgramToFile(5); });
    // The members after the head are taken as blocks in order, so twelve steps from the first
    // member reach block 12.
    CommandPacket* block12 = save->next;
    for (int i = 0; i < 12; ++i)
        block12 = block12->next;
    // The reply echoes program 5 and block 12, followed by 16 data bytes 40 to 55.
    Bytes reply{5, 12};
    for (int i = 0; i < 16; ++i)
        reply.push_back(std::uint8_t(40 + i));
    answer(block12, reply);
    deliver(block12);
    // The percentages in these tests match (block + 1) * 100 / 26 truncated: block 12 gives 1300 /
    // 26 = 50, block 3 gives 400 / 26 = 15.
    EXPECT_EQ(log.events(), (Events{"text Read Program 5 Data 50%", "refresh 27 5 0"}));
    std::uint8_t stored[16];
    // Reads the 16 stored bytes of block 12 of program 5 back out of the model.
    device.programBlock(5, 12, stored);
    EXPECT_EQ(Bytes(stored, stored + 16), Bytes(reply.begin() + 2, reply.end()));

    // A failed block read stores nothing and reports the block it asked for.
    log.clear();
    CommandPacket* block3 = save->next->next->next->next;
    std::uint8_t before[16];
    // A snapshot of block 3, taken before the failed delivery, to compare against afterwards.
    device.programBlock(5, 3, before);
    fail(block3);
    // The buffer is filled after the failure is set, so any storing of failed replies would change
    // the block.
    std::fill(block3->reply, block3->reply + 18, 0x7F);
    deliver(block3);
    EXPECT_EQ(log.events(), (Events{"text Read Program 5 Data 15%", "refresh 27 5 0"}));
    device.programBlock(5, 3, stored);
    EXPECT_EQ(Bytes(stored, stored + 16), Bytes(before, before + 16));

    // A reply naming a program the model does not hold is not stored; text and refresh follow.
    log.clear();
    // The progress text still names program 5 and 15%, taken from the request, while the reply
    // names program 18.
    answer(block3, {18, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    deliver(block3);
    EXPECT_EQ(log.events(), (Events{"text Read Program 5 Data 15%", "refresh 27 5 0"}));
    device.programBlock(5, 3, stored);
    EXPECT_EQ(Bytes(stored, stored + 16), Bytes(before, before + 16));
    // This chain's head was never delivered either, so it is freed here.
    CRemoteDevice::freeChain(save);

    // Block 25 of program 0 written.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.pro");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A program file of kProgramSize bytes; its content does not matter for the progress text.
        file.write(QByteArray(kProgramSize, 'x'));
    }
    // The second argument is false for the file-to-device direction and true in the device-to-file
    // tests below.
    ASSERT_TRUE(device.openProgramFile(path, false));
    CommandPacket* load = build([&] { device.readProgramFromFile(0); });
    // Walks to the last member of the load chain.
    CommandPacket* last = load->next;
    while (last->next)
        last = last->next;
    // The reply echoes program 0 and block 25, giving 26 * 100 / 26 = 100%.
    answer(last, {0, 25});
    deliver(last);
    EXPECT_EQ(log.events(), (Events{"text Write Program Data 100%", "refresh 26 0 0"}));
    CRemoteDevice::freeChain(load);
}

TEST_F(RemoteDeviceEvents, StoreAndDeleteGiveInputBack)
{
    struct Row
    {
        const char* name;
        bool store;
        int program;
        bool answered;
        Events events;
        bool validAfter;
    };
    char name[16];
    // Exactly 16 bytes with no terminator, the fixed length that names are passed and stored at.
    std::memcpy(name, "Stage Left      ", 16);
    const std::vector<Row> rows = {
        {"store 3", true, 3, true, {"refresh 30 3 0", "refresh 28 3 0", "text Store Program 3 Finished", "input 1"}, true},
        {"store 3 failed", true, 3, false, {"refresh 28 3 0", "text Store Program 3 Failed!", "input 1"}, false},
        {"store 0", true, 0, true, {"refresh 30 0 0", "refresh 28 0 0", "input 1"}, true},
        {"delete 3", false, 3, true, {"refresh 33 3 0", "text Delete Program 3 Finished", "input 1"}, false},
        {"delete 3 failed", false, 3, false, {"refresh 33 3 0", "text Delete Program 3 Failed!", "input 1"}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The program starts empty for a store and valid for a delete.
        device.model()->setProgramValid(row.program, !row.store);
        CommandPacket* record =
            build([&] { row.store ? device.storeProgram(row.program, name) : device.deleteProgram(row.program); });
        // Store and delete answers carry no reply bytes.
        row.answered ? answer(record) : fail(record);
        deliver(record);
        EXPECT_EQ(log.events(), row.events);
        EXPECT_EQ(device.isProgramValid(row.program), row.validAfter);
        EXPECT_TRUE(device.isIdle());
    }
    char stored[16];
    // The "store 0" row is the last store, so program 0 now holds the name given there; it is read
    // back and compared as 16 bytes because there is no terminator.
    device.programName(0, stored);
    EXPECT_EQ(std::string(stored, 16), "Stage Left      ");
}

TEST_F(RemoteDeviceEvents, RenamePresetLevelsAndParameters)
{
    CommandPacket* rename = build([&] { device.setProgramName(8, "Eight           "); });
    answer(rename);
    deliver(rename);
    EXPECT_EQ(log.events(), Events{"text Set Program 8 Name Finished"});

    rename = build([&] { device.setProgramName(8, "Eight           "); });
    fail(rename);
    deliver(rename);
    EXPECT_EQ(log.events(), Events{"text Set Program 8 Name Failed!"});

    // A failed rename of program 0 logs nothing, while program 8 gets a text either way.
    rename = build([&] { device.setProgramName(0, "Zero            "); });
    fail(rename);
    deliver(rename);
    EXPECT_TRUE(log.events().empty());

    // Preset: the model changes only when the device answered.
    device.setOutputName(0, 20);
    CommandPacket* preset = build([&] { device.recallPreset(1, 1, 0); });
    fail(preset);
    deliver(preset);
    EXPECT_EQ(log.events(), (Events{"text Recall Preset Failed!", "input 1"}));
    EXPECT_EQ(device.outputName(0), 20);

    // The local device applies the same preset directly and serves as the expected result for
    // every output below.
    CLocalDevice reference;
    reference.setOutputName(0, 20);
    reference.recallPreset(1, 1, 0);
    preset = build([&] { device.recallPreset(1, 1, 0); });
    answer(preset);
    deliver(preset);
    EXPECT_EQ(log.events(), (Events{"refresh 31 1 0", "text Recall Preset Successful!", "input 1"}));
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        EXPECT_EQ(device.outputName(ch), reference.outputName(ch));
        EXPECT_EQ(device.hpfFreq(ch), reference.hpfFreq(ch));
        EXPECT_EQ(device.lpfFreq(ch), reference.lpfFreq(ch));
    }

    // Levels: the eight levels are stored, then one refresh 35.
    device.setIdle(true);
    CommandPacket* levels = build([&] { device.requestLevels(); });
    // The inputs take the first two bytes and outputs take the bytes from index 2 on; the last
    // byte is 0, hence the modulo 8 in the expectation.
    answer(levels, {1, 2, 3, 4, 5, 6, 7, 0});
    deliver(levels);
    EXPECT_EQ(log.events(), Events{"refresh 35 0 0"});
    EXPECT_EQ(device.inputLevel(0), 1);
    EXPECT_EQ(device.inputLevel(1), 2);
    for (int ch = 0; ch < kOutputCount; ++ch)
        EXPECT_EQ(device.outputLevel(ch), (3 + ch) % 8);
    levels = build([&] { device.requestLevels(); });
    fail(levels);
    deliver(levels);
    // A failed levels request logs nothing and keeps the levels stored before.
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(device.inputLevel(0), 1);

    // Parameter commands and texts: nothing, answered or not; a reset gives the idle flag back.
    for (bool answered : {true, false})
    {
        // Each parameter operation is built and delivered separately, in both the answered and the
        // failed pass.
        for (const std::function<void()>& operation : std::vector<std::function<void()>>{
                 [&] { device.setOutputGain(1, 50); }, [&] { device.setEQType(1, 1, 1); },
                 [&] { device.sendEQPoint(1, 1, 100, 100); }, [&] { device.setInputLink(1); },
                 [&] { device.setLogoText1("01234567890123456789"); }})
        {
            CommandPacket* record = build(operation);
            answered ? answer(record) : fail(record);
            deliver(record);
            EXPECT_TRUE(log.events().empty());
        }
        CommandPacket* reset = build([&] { device.resetAll(); });
        // The idle flag is already cleared when the reset is built, before any answer arrives.
        EXPECT_FALSE(device.isIdle());
        answered ? answer(reset) : fail(reset);
        deliver(reset);
        EXPECT_TRUE(device.isIdle());
        EXPECT_TRUE(log.events().empty());
    }
}

TEST_F(RemoteDeviceEvents, CopyShowsItsTextBeforeTheModelCopies)
{
    device.setOutputGain(1, 33);
    // Output 1 holds gain 33 before the copy, so a successful copy shows up as the same gain on
    // output 4.
    CommandPacket* copy = build([&] { device.copyOutput(1, 4); });
    answer(copy);
    deliver(copy);
    EXPECT_EQ(log.events(), (Events{"text Output Channel Copy Finished.", "refresh 36 4 1", "input 1"}));
    EXPECT_EQ(device.outputGain(4), 33);

    device.setOutputGain(2, 44);
    copy = build([&] { device.copyOutput(2, 5); });
    fail(copy);
    deliver(copy);
    EXPECT_EQ(log.events(), (Events{"text Output Channel Copy Failed!", "refresh 36 5 0", "input 1"}));
    // The failed copy leaves output 5 without the source's gain.
    EXPECT_NE(device.outputGain(5), 44);
}

TEST_F(RemoteDeviceEvents, ConnectChainEndsWithTheWorkingProgramLive)
{
    device.model()->setConnected(0);
    CommandPacket* head = build([&] { device.setConnected(1); });
    // Every block of the working program carries 0x11: gains of 17, among others.
    runChain(head, false);
    const Events events = log.events();
    ASSERT_GE(events.size(), 8u);
    EXPECT_EQ(events[0], "refresh 4 0 0");
    EXPECT_EQ(events[1], "refresh 7 1 0"); // the model re-announces input B's gain
    EXPECT_EQ(events[2], "text Read Program Data 3%");
    EXPECT_EQ(events[3], "refresh 27 0 0");
    // The last six events are checked as one block because the progress events before them depend
    // on the number of blocks.
    const Events tail(events.end() - 6, events.end());
    EXPECT_EQ(tail, (Events{"text Read Program Data 100%", "refresh 27 0 0", "text Device Connected!",
                            "refresh 46 0 1", "refresh 45 1 0", "input 1"}));
    // Over the whole chain, input is given back exactly once.
    EXPECT_EQ(log.matching("input"), Events{"input 1"});
    EXPECT_EQ(device.isConnected(), 1);
    EXPECT_EQ(device.outputGain(0), 0x11);
    EXPECT_TRUE(device.isIdle());
}

TEST_F(RemoteDeviceEvents, FailedConnectClearsConnectionAndLock)
{
    device.model()->setConnected(0);
    CommandPacket* head = build([&] { device.setConnected(1); });
    // The status answers (locked, type 3) and block 7 fails: the chain gives up.
    statusReply = {3, 0, 0, 0};
    // Only the read of block 7 fails; the head is also marked failed, as the engine would after
    // giving up.
    runChain(head, true, 0x11, [](const CommandPacket& m) { return m.cmd == CMD_READ_BLOCK && m.data[1] == 7; });
    const Events events = log.events();
    const Events tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (Events{"text Device Connect Failed!", "refresh 4 0 0", "refresh 45 0 0", "input 1"}));
    EXPECT_EQ(device.isConnected(), 0);
    // Although the status reported lock type 3, the failed connect leaves lock state 0.
    EXPECT_EQ(device.lockState(), 0);
    EXPECT_TRUE(device.isIdle());
    // The blocks read before the failure stay in program 0; the live parameters stay as they were.
    std::uint8_t stored[16];
    device.programBlock(0, 6, stored);
    // Block 6 was read before the failing block 7, so it holds the fill.
    EXPECT_EQ(stored[0], 0x11);
    EXPECT_EQ(device.outputGain(0), 80);
}

TEST_F(RemoteDeviceEvents, RecallChainAnsweredOrNot)
{
    CommandPacket* head = build([&] { device.recallProgram(7); });
    // A recall of program 7 with fill 0x12 updates the live parameters from the blocks read.
    runChain(head, false, 0x12);
    const Events events = log.events();
    const Events tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 46 0 1", "text Recall Program 7 Finished", "input 1"}));
    EXPECT_EQ(device.outputGain(3), 0x12);

    head = build([&] { device.recallProgram(7); });
    // Only the recall command member fails, and the head is marked failed as well.
    runChain(head, true, 0x13, [](const CommandPacket& m) { return m.cmd == CMD_RECALL_PROGRAM; });
    const Events failed = log.events();
    const Events failedTail(failed.end() - 3, failed.end());
    EXPECT_EQ(failedTail, (Events{"refresh 46 7 0", "text Recall Program 7 Failed!", "input 1"}));
    EXPECT_EQ(device.outputGain(3), 0x12) << "a failed recall changes no live parameter";

    head = build([&] { device.recallProgram(0); });
    runChain(head, false, 0x14);
    // Recalling program 0 logs no recall text but still gives input back last.
    EXPECT_TRUE(log.matching("text Recall").empty());
    EXPECT_EQ(log.events().back(), "input 1");
}

TEST_F(RemoteDeviceEvents, ProgramListEndsWithOneRefreshEitherWay)
{
    for (bool failed : {false, true})
    {
        CommandPacket* head = build([&] { device.refreshProgramList(); });
        // The chain is run once succeeding and once failing, with the letter Z as fill.
        runChain(head, failed, 'Z');
        const Events events = log.events();
        // Two members per program for 16 programs, two events each, plus the three closing events.
        ASSERT_EQ(events.size(), 32u * 2 + 3);
        // The first member of program 1 is block 24: 25 * 100 / 26 = 96 when truncated.
        EXPECT_EQ(events[0], "text Read Program 1 Data 96%");
        EXPECT_EQ(events[1], "refresh 27 1 0");
        EXPECT_EQ(events[2], "text Read Program 1 Data 100%");
        const Events tail(events.end() - 3, events.end());
        EXPECT_EQ(tail, (Events{failed ? "text Refresh Program List Failed!" : "text Refresh Program List Finished",
                                "refresh 47 0 0", "input 1"}));
    }
    // Program 16 is valid after both runs.
    EXPECT_TRUE(device.isProgramValid(16));
}

namespace {

// A folder with one program file and one collection file; bytes i % 100 + 1.
struct ProgramFiles
{
    ProgramFiles()
    {
        write("one.pro", kProgramSize);
        write("all.pros", kCollectionSize);
    }
    void write(const QString& name, int size)
    {
        QFile file(dir.filePath(name));
        // The open result is not checked; later reads compare whatever was written.
        file.open(QIODevice::WriteOnly);
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i % 100 + 1);
        file.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // QTemporaryDir removes the folder and its files when the struct is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(RemoteDeviceEvents, FileToDeviceChainsReportTheirOutcome)
{
    ProgramFiles files;
    struct Row
    {
        const char* name;
        bool all;
        int program;
        bool failed;
        Events tail;
    };
    const std::vector<Row> rows = {
        {"one", false, 6, false, {"text Read Program 6 From File Finished.", "refresh 48 6 0", "input 1"}},
        {"one failed", false, 6, true, {"text Read Program 6 From File Failed!", "refresh 48 6 1", "input 1"}},
        {"working program", false, 0, false, {"refresh 48 0 0", "input 1"}},
        {"all", true, 0, false, {"text Read All Programs From File Finished.", "input 1"}},
        {"all failed", true, 0, true, {"text Read All Programs From File Failed!", "refresh 50 0 1", "input 1"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row opens its file again before building its chain.
        ASSERT_TRUE(device.openProgramFile(files.path(row.all ? "all.pros" : "one.pro"), false));
        CommandPacket* head =
            build([&] { row.all ? device.readAllProgramsFromFile() : device.readProgramFromFile(row.program); });
        runChain(head, row.failed);
        const Events events = log.events();
        // One program is 26 block writes and all programs are 416 = 16 * 26, each logging a text
        // and a refresh before the row's closing events.
        ASSERT_EQ(events.size(), (row.all ? 416u : 26u) * 2 + row.tail.size());
        const Events tail(events.end() - long(row.tail.size()), events.end());
        EXPECT_EQ(tail, row.tail);
        if (row.all)
        {
            // The texts of all 416 writes run through programs 1 to 16, 3% to 100% each.
            EXPECT_EQ(events[0], "text Write Program 1 Data 3%");
            // Index 2 * 25 is the 26th write, the last block of program 1; the next write starts
            // program 2.
            EXPECT_EQ(events[2 * 25], "text Write Program 1 Data 100%");
            EXPECT_EQ(events[2 * 26], "text Write Program 2 Data 3%");
            EXPECT_EQ(events[2 * 415], "text Write Program 16 Data 100%");
            EXPECT_EQ(events[2 * 415 + 1], "refresh 26 16 0");
        }
        EXPECT_TRUE(device.isIdle());
    }
}

TEST_F(RemoteDeviceEvents, DeviceToFileWritesTheFileOnlyWhenTheChainSucceeded)
{
    ProgramFiles files;
    // The original bytes, used to show a failed chain leaves the file as it was.
    const QByteArray before = files.read("one.pro");

    // Failed: the existing file stays, no temporary file is left, failure is announced.
    ASSERT_TRUE(device.openProgramFile(files.path("one.pro"), true));
    CommandPacket* head = build([&] { device.writeProgramToFile(9); });
    // Only the member for block 20 fails, and the head is marked failed.
    runChain(head, true, 0x21, [](const CommandPacket& m) { return m.data[1] == 20; });
    Events events = log.events();
    Events tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 49 9 1", "text Write Program 9 to File Failed!", "input 1"}));
    EXPECT_EQ(files.read("one.pro"), before);
    // Only one.pro and all.pros remain in the folder.
    EXPECT_EQ(QDir(files.dir.path()).entryList(QDir::Files).size(), 2);

    // Answered: the blocks read are written and the file replaced.
    ASSERT_TRUE(device.openProgramFile(files.path("one.pro"), true));
    head = build([&] { device.writeProgramToFile(9); });
    runChain(head, false, 0x22);
    events = log.events();
    tail = Events(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 49 9 0", "text Write Program 9 to File Finished.", "input 1"}));
    // Every byte of the file is now the fill, since each block read carried 0x22 after its echo.
    EXPECT_EQ(files.read("one.pro"), QByteArray(kProgramSize, 0x22));

    // Program 0 answered: the model writes without a broadcast, then the handler's (49, 0, 0).
    ASSERT_TRUE(device.openProgramFile(files.path("zero.pro"), true));
    head = build([&] { device.writeProgramToFile(0); });
    runChain(head, false, 0x23);
    events = log.events();
    tail = Events(events.end() - 2, events.end());
    EXPECT_EQ(tail, (Events{"refresh 49 0 0", "input 1"}));
    EXPECT_TRUE(log.matching("text Write Program 0").empty());
    EXPECT_EQ(files.read("zero.pro"), QByteArray(kProgramSize, 0x23));

    // No file open: the chain succeeds but the write fails, and says so.
    head = build([&] { device.writeProgramToFile(4); });
    // No file was opened for this chain.
    runChain(head, false);
    events = log.events();
    tail = Events(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 49 4 1", "text Write Program 4 to File Failed!", "input 1"}));
}

TEST_F(RemoteDeviceEvents, AllDeviceToFileWritesOnlyACompleteCollection)
{
    ProgramFiles files;
    const QByteArray before = files.read("all.pros");

    ASSERT_TRUE(device.openProgramFile(files.path("all.pros"), true));
    CommandPacket* head = build([&] { device.writeAllProgramsToFile(); });
    // Only the last block of program 16 fails, so all other blocks were answered.
    runChain(head, true, 0x31, [](const CommandPacket& m) { return m.data[0] == 16 && m.data[1] == 25; });
    Events events = log.events();
    Events tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 51 0 1", "text Write All Programs to File Failed!", "input 1"}));
    EXPECT_EQ(files.read("all.pros"), before);

    ASSERT_TRUE(device.openProgramFile(files.path("all.pros"), true));
    head = build([&] { device.writeAllProgramsToFile(); });
    runChain(head, false, 0x32);
    events = log.events();
    tail = Events(events.end() - 3, events.end());
    EXPECT_EQ(tail, (Events{"refresh 51 1 0", "text Write All Programs to File Finished.", "input 1"}));
    // The collection file is rewritten in full with the fill.
    EXPECT_EQ(files.read("all.pros"), QByteArray(kCollectionSize, 0x32));
}

TEST_F(RemoteDeviceEvents, QuitDisconnectsBeforeTheFinalRefresh)
{
    for (bool answered : {true, false})
    {
        device.model()->setConnected(1);
        CommandPacket* head = build([&] { device.quitDevice(); });
        // In the failed pass every member and the head fail; in the answered pass none do.
        runChain(head, !answered, 0, [&](const CommandPacket&) { return !answered; });
        // The same four events in the same order whichever way the chain ended.
        EXPECT_EQ(log.events(), (Events{"refresh 3 0 0", "input 1", "text Disconnected!", "refresh 52 0 0"}));
        EXPECT_EQ(device.isConnected(), 0);
    }
}

// A restarting chain runs its members again after handing them over: what the GUI thread
// handles is the member as it was when it finished.
TEST_F(RemoteDeviceEvents, MembersAreCopiedWhenHandedOver)
{
    CommandPacket* head = build([&] { device.recallProgram(2); });
    // The second member of the recall chain; its reply echoes program 0, block 0.
    CommandPacket* block = head->next->next;
    answer(block, {0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    // Handed over without settling, so the record is changed below before the GUI side handles it.
    device.onProtocolEvent(block);
    // The reply and outcome are changed after the hand-over, just as a restarting chain would
    // change them.
    answer(block, {0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    block->failed = 1;
    settle();
    std::uint8_t stored[16];
    device.programBlock(0, 0, stored);
    // The byte stored is 5 from the first reply, and the success text shows the later failure flag
    // was not seen.
    EXPECT_EQ(stored[0], 5);
    EXPECT_EQ(log.events(), (Events{"text Read Program Data 3%", "refresh 27 0 0"}));
    // The head was not delivered, so the chain is freed here.
    CRemoteDevice::freeChain(head);
}

// Records handed over from another thread are handled on the GUI thread, in order.
TEST_F(RemoteDeviceEvents, RecordsFromTheWorkerAreHandledOnTheGuiThreadInOrder)
{
    CommandPacket* head = build([&] { device.refreshProgramList(); });
    // A separate thread hands over every member and then the head, as the engine's worker would.
    std::thread worker([&] {
        for (CommandPacket* m = head->next; m; m = m->next)
        {
            // Only the two echo bytes are written; the rest of each reply buffer stays as built.
            answer(m, {m->data[0], m->data[1]});
            device.onProtocolEvent(m);
        }
        device.onProtocolEvent(head);
    });
    // Joining first means every hand-over is complete before the log is checked.
    worker.join();
    EXPECT_TRUE(log.events().empty()) << "nothing is handled before the GUI thread's event loop runs";
    settle();
    const Events events = log.events();
    ASSERT_EQ(events.size(), 32u * 2 + 3);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(events[std::size_t(2 * i + 1)], "refresh 27 " + std::to_string(i / 2 + 1) + " 0");
    EXPECT_EQ(events.back(), "input 1");
    EXPECT_FALSE(log.calledFromOtherThread());
}

// Records still waiting for the GUI thread are freed when the device goes (the address
// sanitizer build catches a leak or a double free).
TEST(RemoteDeviceTeardown, PendingRecordsAreFreedWithTheDevice)
{
    CRecordingProtocol engine;
    // Held in a unique_ptr so the device can be destroyed while the records handed to it are still
    // waiting.
    auto device = std::make_unique<CRemoteDevice>();
    device->setProtocol(&engine);
    device->model()->setConnected(1);
    // Posts a chain to the engine, which take then returns.
    device->writeAllProgramsToFile();
    CommandPacket* head = engine.take();
    for (CommandPacket* m = head->next; m; m = m->next)
        device->onProtocolEvent(m);
    // Every member and the head are handed over, but no events are dispatched before the device
    // goes.
    device->onProtocolEvent(head);
    // The engine is detached before the device is destroyed.
    device->setProtocol(nullptr);
    device.reset();
    // Events are flushed after the reset, once the device and the records it held are gone.
    QCoreApplication::sendPostedEvents();
}
