/*
 * Checks how CRemoteDevice turns calls into command packets without any serial line. The device
 * posts to a CRecordingProtocol that keeps each posted packet, and the tests compare each packet's
 * code, address, data bytes, reply length, tries, wait, auto-delete flag and chain links against
 * tables. Single-record operations post one unlinked packet. Chain operations post a head packet
 * whose members, walked with membersOf, must appear in a fixed order. Further tests cover
 * behaviour while disconnected, clamping of out-of-range arguments, the events observers see
 * before a post, offline file operations and listener registration with the engine.
 */
#include "RemoteDeviceSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ProgramBlock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A remote device wired to a recording engine, with an event log as observer and status sink.
class RemoteDeviceCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setProtocol also registers the device as the engine's listener, as
        // SetProtocolRegistersTheDeviceAsListener checks.
        device.setProtocol(&engine);
        device.setDeviceAddress(1);
        device.addObserver(&log);
        device.setCommStatus(&log);
    }
    void TearDown() override { device.removeObserver(&log); }

    // Marks only the model as connected, so nothing is posted. Calling device.setConnected would
    // post the connect chain instead.
    void connect() { device.model()->setConnected(1); }

    // A program file of the given size whose byte i is i % 128.
    QString makeFile(const QString& name, int size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, 0);
        // Each byte is below 0x80, and its value gives its position in the file, which lets the
        // block-write test locate every copied byte.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i % 128);
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    CRecordingProtocol engine;
    CEventLog log;
    // Declared last, so it is destroyed before the log and the engine it refers to.
    CRemoteDevice device;
};

// One single record: the operation that builds it and every field it must carry.
struct CommandRow
{
    const char* name;
    std::function<void(CRemoteDevice&)> operation;
    int cmd;
    Bytes data;
    // Expected reply length of the posted packet: 1 for disconnect, lock and link, 8 for levels, 0
    // for the rest.
    int replyLength;
    int tries;
    int waitMs;
};

// Four characters, matching the four password bytes that follow the lock type in the lock row.
const char kPassword[] = "ab1?";
// Exactly 16 characters, so the 16-byte copies take the whole name without a terminator.
const char kName[] = "Front Left Mains";
// 20 characters long, matching the length passed to textBytes16 in the logo and product text rows.
const char kLogo[] = "Sonvale Quilla Six 6";

// Values above 127 are split into two 7-bit bytes. For example, a delay of 300 becomes {2, 44}
// (2·128 + 44), an EQ frequency of 394 becomes {3, 10}, and an EQ gain of 240 becomes {1, 112}. In
// the mute row, 5 is sent as 1. The levels row sets the device idle first because levels are
// requested only while idle.
std::vector<CommandRow> singleRecords()
{
    return {
        {"disconnect", [](CRemoteDevice& d) { d.setConnected(0); }, CMD_DISCONNECT, {}, 1, 5, 100},
        {"lock", [](CRemoteDevice& d) { d.setLocked(2, kPassword); }, CMD_LOCK, {2, 'a', 'b', '1', '?'}, 1, 5, 100},
        {"input link", [](CRemoteDevice& d) { d.setInputLink(1); }, CMD_INPUT_LINK, {1}, 1, 2, 50},
        {"mute", [](CRemoteDevice& d) { d.setOutputMute(1, 5); }, CMD_OUT_MUTE, {1, 1}, 0, 5, 100},
        {"input gain", [](CRemoteDevice& d) { d.setInputGain(1, 64); }, CMD_IN_GAIN, {1, 64}, 0, 2, 100},
        {"output gain", [](CRemoteDevice& d) { d.setOutputGain(4, 90); }, CMD_OUT_GAIN, {4, 90}, 0, 2, 100},
        {"phase", [](CRemoteDevice& d) { d.setOutputPhase(3, 1); }, CMD_OUT_PHASE, {3, 1}, 0, 5, 100},
        {"delay", [](CRemoteDevice& d) { d.setOutputDelay(2, 300); }, CMD_OUT_DELAY, {2, 2, 44}, 0, 5, 100},
        {"hpf freq", [](CRemoteDevice& d) { d.setHPFFreq(2, 300); }, CMD_HPF_FREQ, {2, 2, 44}, 0, 2, 100},
        {"hpf slope", [](CRemoteDevice& d) { d.setHPFSlope(5, 27); }, CMD_HPF_SLOPE, {5, 27}, 0, 2, 100},
        {"lpf freq", [](CRemoteDevice& d) { d.setLPFFreq(0, 200); }, CMD_LPF_FREQ, {0, 1, 72}, 0, 2, 100},
        {"lpf slope", [](CRemoteDevice& d) { d.setLPFSlope(1, 3); }, CMD_LPF_SLOPE, {1, 3}, 0, 2, 100},
        {"eq freq", [](CRemoteDevice& d) { d.setEQFreq(3, 4, 394); }, CMD_EQ_FREQ, {3, 4, 3, 10}, 0, 2, 100},
        {"eq gain", [](CRemoteDevice& d) { d.setEQGain(0, 2, 240); }, CMD_EQ_GAIN, {0, 2, 1, 112}, 0, 5, 100},
        {"eq q", [](CRemoteDevice& d) { d.setEQQ(1, 3, 100); }, CMD_EQ_Q, {1, 3, 100}, 0, 5, 100},
        {"eq bypass", [](CRemoteDevice& d) { d.setEQBypass(5, 0, 1); }, CMD_EQ_BYPASS, {5, 0, 1}, 0, 5, 100},
        {"eq type", [](CRemoteDevice& d) { d.setEQType(4, 1, 0); }, CMD_EQ_TYPE, {4, 1, 0}, 0, 5, 100},
        {"limiter threshold", [](CRemoteDevice& d) { d.setLimiterThreshold(0, 35); }, CMD_LIM_THRESHOLD, {0, 35}, 0, 5, 100},
        {"limiter attack", [](CRemoteDevice& d) { d.setLimiterAttack(1, 99); }, CMD_LIM_ATTACK, {1, 99}, 0, 5, 100},
        {"limiter hold", [](CRemoteDevice& d) { d.setLimiterHold(2, 100); }, CMD_LIM_HOLD, {2, 100}, 0, 5, 100},
        {"limiter release", [](CRemoteDevice& d) { d.setLimiterRelease(3, 7); }, CMD_LIM_RELEASE, {3, 7}, 0, 5, 100},
        {"output name", [](CRemoteDevice& d) { d.setOutputName(4, 28); }, CMD_OUT_NAME, {4, 28}, 0, 2, 50},
        {"output source", [](CRemoteDevice& d) { d.setOutputSource(5, 2); }, CMD_OUT_SOURCE, {5, 2}, 0, 2, 100},
        {"store", [](CRemoteDevice& d) { char n[16]; std::memcpy(n, kName, 16); d.storeProgram(7, n); },
         CMD_STORE_PROGRAM, [] { Bytes b{7}; Bytes t = textBytes16(kName, 16); b.insert(b.end(), t.begin(), t.end()); return b; }(),
         0, 5, 500},
        {"program name", [](CRemoteDevice& d) { d.setProgramName(16, kName); }, CMD_PROGRAM_NAME,
         [] { Bytes b{16}; Bytes t = textBytes16(kName, 16); b.insert(b.end(), t.begin(), t.end()); return b; }(), 0, 2, 100},
        {"preset", [](CRemoteDevice& d) { d.recallPreset(3, 1, 1); }, CMD_RECALL_PRESET, {3, 1, 1}, 0, 2, 6000},
        {"delete", [](CRemoteDevice& d) { d.deleteProgram(12); }, CMD_DELETE_PROGRAM, {12}, 0, 2, 100},
        {"levels", [](CRemoteDevice& d) { d.setIdle(true); d.requestLevels(); }, CMD_LEVELS, {}, 8, 1, 50},
        {"copy", [](CRemoteDevice& d) { d.copyOutput(1, 4); }, CMD_COPY_OUTPUT, {1, 4}, 0, 2, 2000},
        {"reset", [](CRemoteDevice& d) { d.resetAll(); }, CMD_RESET_ALL, {}, 0, 2, 5000},
        {"eq point", [](CRemoteDevice& d) { d.sendEQPoint(2, 1, 300, 130); }, CMD_EQ_POINT, {2, 1, 2, 44, 1, 2}, 0, 2, 100},
        {"send hpf", [](CRemoteDevice& d) { d.sendHPFFreq(1, 129); }, CMD_HPF_FREQ, {1, 1, 1}, 0, 2, 100},
        {"send lpf", [](CRemoteDevice& d) { d.sendLPFFreq(5, 394); }, CMD_LPF_FREQ, {5, 3, 10}, 0, 2, 100},
        {"logo text", [](CRemoteDevice& d) { d.setLogoText1(kLogo); }, CMD_DEVICE_TEXT1, textBytes16(kLogo, 20), 0, 2, 100},
        {"product text", [](CRemoteDevice& d) { d.setLogoText2(kLogo); }, CMD_DEVICE_TEXT2, textBytes16(kLogo, 20), 0, 2, 100},
    };
}

} // namespace

TEST_F(RemoteDeviceCommands, EverySingleRecordCarriesItsTableRow)
{
    for (const CommandRow& row : singleRecords())
    {
        SCOPED_TRACE(row.name);
        // The engine is cleared and the model reconnected for each row, so each row sees exactly
        // its own packet.
        engine.clear();
        connect();
        row.operation(device);
        ASSERT_EQ(engine.posted.size(), 1u);
        const CommandPacket& r = *engine.posted.front();
        EXPECT_EQ(r.cmd, row.cmd);
        EXPECT_EQ(r.address, 1);
        EXPECT_EQ(r.length, row.data.size());
        EXPECT_EQ(dataOf(r), row.data);
        EXPECT_EQ(r.replyLength, row.replyLength);
        EXPECT_EQ(r.tries, row.tries);
        EXPECT_EQ(r.waitMs, row.waitMs);
        // Single records are posted with auto-delete set and no following packet, unlike chain
        // members.
        EXPECT_EQ(r.autoDelete, 1);
        EXPECT_EQ(r.next, nullptr);
    }
}

TEST_F(RemoteDeviceCommands, NothingButTheDisconnectIsPostedOffline)
{
    for (const CommandRow& row : singleRecords())
    {
        SCOPED_TRACE(row.name);
        engine.clear();
        row.operation(device);
        // While disconnected, only the disconnect row posts; every other table operation posts
        // nothing.
        EXPECT_EQ(engine.posted.size(), row.cmd == CMD_DISCONNECT ? 1u : 0u);
    }
    engine.clear();
    device.recallProgram(3);
    device.refreshProgramList();
    device.writeProgramToFile(3);
    device.writeAllProgramsToFile();
    device.quitDevice();
    // Unlocking with type 0 also posts nothing while disconnected.
    device.setLocked(0, kPassword);
    EXPECT_TRUE(engine.posted.empty());
}

// Members of a chain as (code, first two data bytes, tries, wait).
struct Member
{
    // Only the code, the first two data bytes, tries and wait are compared; the rest of a member's
    // data is checked separately.
    int cmd;
    int d0;
    int d1;
    int tries;
    int waitMs;
    bool operator==(const Member& o) const
    {
        return cmd == o.cmd && d0 == o.d0 && d1 == o.d1 && tries == o.tries && waitMs == o.waitMs;
    }
};

// Lets gtest print a mismatching member readably in the assertion message.
std::ostream& operator<<(std::ostream& out, const Member& m)
{
    return out << "[" << m.cmd << " " << m.d0 << " " << m.d1 << " x" << m.tries << " " << m.waitMs << "ms]";
}

struct ChainRow
{
    const char* name;
    std::function<void(CRemoteDevice&)> operation;
    int cmd;
    int tries;
    // Expected value of the head's restartChain field: 1 for every chain in the table except the
    // program list.
    int restart;
    int headProgram; // -1: the head carries no data
    std::size_t memberCount;
    std::vector<Member> members;
};

// One member per program block; the global block gets lastWait. For example, block writes wait 200
// ms each and 500 ms for the global block.
std::vector<Member> blocks(int cmd, int program, int tries, int wait, int lastWait)
{
    std::vector<Member> list;
    for (int b = 0; b < kProgramBlockCount; ++b)
        list.push_back({cmd, program, b, tries, b == kGlobalBlock ? lastWait : wait});
    return list;
}

std::vector<Member> concat(std::vector<Member> a, const std::vector<Member>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RemoteDeviceCommands, EveryChainHasItsMembersInOrder)
{
    const QString one = makeFile("one.pro", kProgramSize);
    const QString all = makeFile("all.pros", kCollectionSize);

    // Two reads, the name block and the global block, for each of programs 1 to 16: 32 members.
    std::vector<Member> list47;
    for (int p = 1; p <= 16; ++p)
    {
        list47.push_back({CMD_READ_BLOCK, p, kNameBlock, 2, 100});
        list47.push_back({CMD_READ_BLOCK, p, kGlobalBlock, 2, 100});
    }
    std::vector<Member> list50;
    std::vector<Member> list51;
    // Each of programs 1 to 16 adds kProgramBlockCount members: 16 × 26 = 416, the member count in
    // both "all" rows.
    for (int p = 1; p <= 16; ++p)
    {
        list50 = concat(list50, blocks(CMD_WRITE_BLOCK, p, 5, 200, 500));
        list51 = concat(list51, blocks(CMD_READ_BLOCK, p, 5, 100, 100));
    }

    const std::vector<ChainRow> rows = {
        {"connect", [](CRemoteDevice& d) { d.setConnected(1); }, CMD_CONNECT, 1, 1, -1, 27,
         concat({{CMD_STATUS, 0, 0, 2, 100}}, blocks(CMD_READ_BLOCK, 0, 5, 100, 100))},
        {"recall", [](CRemoteDevice& d) { d.recallProgram(9); }, CMD_RECALL_CHAIN, 2, 1, 9, 27,
         concat({{CMD_RECALL_PROGRAM, 9, 0, 2, 10000}}, blocks(CMD_READ_BLOCK, 0, 5, 100, 100))},
        {"program list", [](CRemoteDevice& d) { d.refreshProgramList(); }, CMD_REFRESH_PROGRAMS, 2, 0, -1, 32, list47},
        {"file to device", [&](CRemoteDevice& d) { d.openProgramFile(one, false); d.readProgramFromFile(4); },
         CMD_FILE_TO_DEVICE, 2, 1, 4, 26, blocks(CMD_WRITE_BLOCK, 4, 5, 200, 500)},
        {"device to file", [](CRemoteDevice& d) { d.writeProgramToFile(6); }, CMD_DEVICE_TO_FILE, 2, 1, 6, 26,
         blocks(CMD_READ_BLOCK, 6, 2, 100, 100)},
        {"all file to device", [&](CRemoteDevice& d) { d.openProgramFile(all, false); d.readAllProgramsFromFile(); },
         CMD_ALL_FILE_TO_DEVICE, 5, 1, -1, 416, list50},
        {"all device to file", [](CRemoteDevice& d) { d.writeAllProgramsToFile(); }, CMD_ALL_DEVICE_TO_FILE, 1, 1, -1,
         416, list51},
        {"quit", [](CRemoteDevice& d) { d.quitDevice(); }, CMD_QUIT, 1, 1, -1, 1, {{CMD_DISCONNECT, 0, 0, 5, 100}}},
    };

    for (const ChainRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        engine.clear();
        connect();
        row.operation(device);
        ASSERT_EQ(engine.posted.size(), 1u);
        const CommandPacket& head = *engine.posted.front();
        EXPECT_EQ(head.cmd, row.cmd);
        EXPECT_EQ(head.address, 1);
        EXPECT_EQ(head.tries, row.tries);
        EXPECT_EQ(head.restartChain, row.restart);
        EXPECT_EQ(head.autoDelete, 1);
        // A head with a program carries only that one byte of data.
        if (row.headProgram >= 0)
        {
            EXPECT_EQ(head.length, 1);
            EXPECT_EQ(head.data[0], row.headProgram);
        }
        else
        {
            EXPECT_EQ(head.length, 0);
        }

        const std::vector<const CommandPacket*> members = membersOf(head);
        ASSERT_EQ(members.size(), row.memberCount);
        ASSERT_EQ(row.members.size(), row.memberCount);
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            const CommandPacket& m = *members[i];
            // Missing data bytes read as 0, so a member with no data compares as {cmd, 0, 0, …}.
            const Member seen{m.cmd, m.length > 0 ? m.data[0] : 0, m.length > 1 ? m.data[1] : 0, m.tries, m.waitMs};
            ASSERT_EQ(seen, row.members[i]) << "member " << i;
            EXPECT_EQ(m.autoDelete, 0);
            EXPECT_EQ(m.address, 1);
            // A block read sends program and block and expects 18 reply bytes. A block write sends
            // those two bytes plus 16 data bytes and expects a 2-byte reply.
            if (m.cmd == CMD_READ_BLOCK)
            {
                EXPECT_EQ(m.length, 2);
                EXPECT_EQ(m.replyLength, 18);
            }
            if (m.cmd == CMD_WRITE_BLOCK)
            {
                EXPECT_EQ(m.length, 18);
                EXPECT_EQ(m.replyLength, 2);
            }
        }
    }
}

// The 16 bytes of each block write are the block the file held at that place.
TEST_F(RemoteDeviceCommands, BlockWritesCarryTheFileBlocks)
{
    const QString all = makeFile("all.pros", kCollectionSize);
    connect();
    ASSERT_TRUE(device.openProgramFile(all, false));
    ASSERT_TRUE(device.readAllProgramsFromFile());
    ASSERT_EQ(engine.posted.size(), 1u);
    int offset = 0;
    for (const CommandPacket* m : membersOf(*engine.posted.front()))
    {
        for (int i = 0; i < kProgramBlockSize; ++i)
            ASSERT_EQ(m->data[2 + i], (offset + i) % 128) << "program " << int(m->data[0]) << " block " << int(m->data[1]);
        offset += kProgramBlockSize;
    }
    // The members covered the whole file: 416 members of kProgramBlockSize bytes each must add up
    // to kCollectionSize.
    EXPECT_EQ(offset, kCollectionSize);
}

TEST_F(RemoteDeviceCommands, ParameterSettersChangeTheModelFirstAndSendTheValueAsPassed)
{
    // Offline: the model changes and broadcasts, nothing is posted.
    device.setOutputGain(2, 70);
    // While offline the model still changes and broadcasts its refresh.
    EXPECT_EQ(device.outputGain(2), 70);
    EXPECT_TRUE(log.contains("refresh 8 2 0"));
    EXPECT_TRUE(engine.posted.empty());

    connect();
    // The model clamps the high-pass below the low-pass; the device gets the index as passed.
    device.setLPFFreq(1, 250);
    engine.clear();
    device.setHPFFreq(1, 300);
    EXPECT_EQ(device.hpfFreq(1), 250);
    ASSERT_EQ(engine.posted.size(), 1u);
    EXPECT_EQ(dataOf(*engine.posted.front()), (Bytes{1, 2, 44}));

    // The input link goes as the model's value after the change.
    engine.clear();
    // The requested 7 is sent as 1, the model's link value after the change.
    device.setInputLink(7);
    ASSERT_EQ(engine.posted.size(), 1u);
    EXPECT_EQ(dataOf(*engine.posted.front()), Bytes{1});

    // A mirrored change reaches the partner in the model only; the device hears of the output named.
    device.setOutputLink(1);
    engine.clear();
    device.setOutputGain(0, 60);
    EXPECT_EQ(device.outputGain(device.pairedOutput(0)), 60);
    ASSERT_EQ(engine.posted.size(), 1u);
    EXPECT_EQ(dataOf(*engine.posted.front()), (Bytes{0, 60}));

    // The graph's local moves change the model and send nothing.
    engine.clear();
    device.setHPFFreqLocal(3, 40);
    device.setLPFFreqLocal(3, 300);
    device.setEQPoint(3, 1, 200, 100, 20);
    EXPECT_EQ(device.hpfFreq(3), 40);
    EXPECT_EQ(device.lpfFreq(3), 300);
    EXPECT_EQ(device.eqGain(3, 1), 100);
    EXPECT_TRUE(engine.posted.empty());
}

// Nothing of 0x80 or more and no wrapped negative number goes on the wire: codes are clamped
// into their ranges, texts are blanked outside 0x20..0x7E, and a number naming no output,
// band, input, program or preset sends nothing.
TEST_F(RemoteDeviceCommands, OutOfRangeArgumentsNeverReachTheWire)
{
    struct Row
    {
        const char* name;
        std::function<void(CRemoteDevice&)> operation;
        // Expected data of the single posted packet. For example, an input gain of 200 is sent as
        // 92, a delay of 5000 as {2, 80} (336), and an EQ gain of 1000 as {1, 112}.
        Bytes data; // empty: nothing is posted
    };
    const std::vector<Row> rows = {
        {"negative gain", [](CRemoteDevice& d) { d.setOutputGain(1, -1); }, {1, 0}},
        {"gain above range", [](CRemoteDevice& d) { d.setInputGain(0, 200); }, {0, 92}},
        {"negative mute", [](CRemoteDevice& d) { d.setOutputMute(1, -3); }, {1, 0}},
        {"delay above range", [](CRemoteDevice& d) { d.setOutputDelay(0, 5000); }, {0, 2, 80}},
        {"negative frequency", [](CRemoteDevice& d) { d.sendHPFFreq(0, -5); }, {0, 0, 0}},
        {"eq gain above range", [](CRemoteDevice& d) { d.setEQGain(0, 0, 1000); }, {0, 0, 1, 112}},
        {"eq type -1", [](CRemoteDevice& d) { d.setEQType(0, 0, -1); }, {0, 0, 0}},
        {"name index 200", [](CRemoteDevice& d) { d.setOutputName(0, 200); }, {0, 28}},
        {"lock type 9", [](CRemoteDevice& d) { d.setLocked(9, "\x81" "b\n\x7f"); }, {}},
        {"lock type -1", [](CRemoteDevice& d) { d.setLocked(-1, "abcd"); }, {}},
        {"null password", [](CRemoteDevice& d) { d.setLocked(1, nullptr); }, {1, ' ', ' ', ' ', ' '}},
        {"output -1", [](CRemoteDevice& d) { d.setOutputGain(-1, 10); }, {}},
        {"output 6", [](CRemoteDevice& d) { d.setLimiterHold(6, 10); }, {}},
        {"band 5", [](CRemoteDevice& d) { d.setEQQ(0, 5, 10); }, {}},
        {"input 2", [](CRemoteDevice& d) { d.setInputGain(2, 10); }, {}},
        {"program 17", [](CRemoteDevice& d) { d.deleteProgram(17); }, {}},
        {"program -1", [](CRemoteDevice& d) { d.recallProgram(-1); }, {}},
        {"preset 4", [](CRemoteDevice& d) { d.recallPreset(4, 0, 0); }, {}},
        {"copy to 6", [](CRemoteDevice& d) { d.copyOutput(0, 6); }, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        engine.clear();
        connect();
        // The device is set idle before each row so that a row which posts nothing can be seen to
        // leave it idle.
        device.setIdle(true);
        log.clear();
        row.operation(device);
        if (row.data.empty())
        {
            EXPECT_TRUE(engine.posted.empty());
            EXPECT_TRUE(device.isIdle()) << "an operation that sends nothing keeps input";
            EXPECT_TRUE(log.matching("input").empty());
            continue;
        }
        ASSERT_EQ(engine.posted.size(), 1u);
        EXPECT_EQ(dataOf(*engine.posted.front()), row.data);
    }

    // Names and logo texts: every byte outside 0x20..0x7E becomes a blank.
    engine.clear();
    char name[16];
    // The literal is split so that a hex escape does not swallow the letters after it. The 16
    // bytes are 'A', 0xE9, 0x01, "bcdefghijklm" and 0x80, and each of the three out-of-range bytes
    // becomes a blank.
    std::memcpy(name, "A\xe9\x01" "bcdefghijklm\x80", 16);
    device.setProgramName(2, name);
    // Split for the same reason: '1' is a hex digit. The 0xFF and the tab at the ends become
    // blanks in the 20-byte text.
    device.setLogoText2("\xff" "123456789012345678\t");
    ASSERT_EQ(engine.posted.size(), 2u);
    const Bytes expectedName = [] {
        Bytes b{2};
        const char* text = "A  bcdefghijklm ";
        b.insert(b.end(), text, text + 16);
        return b;
    }();
    EXPECT_EQ(dataOf(*engine.posted[0]), expectedName);
    EXPECT_EQ(dataOf(*engine.posted[1]), textBytes16(" 123456789012345678 ", 20));
}

// A lock type outside 0..4 names no lock: offline and connected it changes nothing, broadcasts
// nothing and sends nothing (it used to lock everything).
TEST_F(RemoteDeviceCommands, LockTypeOutOfRangeChangesNothing)
{
    for (bool online : {false, true})
    {
        for (int type : {-1, 5, 9, 255})
        {
            SCOPED_TRACE(std::string(online ? "connected, type " : "offline, type ") + std::to_string(type));
            device.model()->setConnected(online ? 1 : 0);
            // The model is locked with type 1 before each request, so any change to the lock state
            // would show.
            device.model()->setLocked(1, nullptr);
            engine.clear();
            log.clear();
            device.setLocked(type, "abcd");
            // An out-of-range type leaves type 1 in force, with no packet and no event.
            EXPECT_EQ(device.lockState(), 1);
            EXPECT_TRUE(engine.posted.empty());
            EXPECT_TRUE(log.events().empty());
        }
    }
}

TEST_F(RemoteDeviceCommands, LongOperationsTakeInputAndIdleAwayBeforePosting)
{
    struct Row
    {
        const char* name;
        std::function<void(CRemoteDevice&)> operation;
        // Events logged between the call and the post, in order. Program 0 variants show no status
        // text, and a reset shows nothing.
        std::vector<std::string> events; // what observers and the status line see before the post
        // Renaming leaves the device idle; every other row takes idle away before posting.
        bool idleAfter;
    };
    char name[16];
    std::memcpy(name, kName, 16);
    const std::vector<Row> rows = {
        {"connect", [](CRemoteDevice& d) { d.setConnected(1); }, {"input 0"}, false},
        {"lock", [](CRemoteDevice& d) { d.setLocked(1, kPassword); }, {"input 0"}, false},
        {"store", [&](CRemoteDevice& d) { d.storeProgram(5, name); },
         {"input 0", "text Store Program 5. Please wait......"}, false},
        {"store 0", [&](CRemoteDevice& d) { d.storeProgram(0, name); }, {"input 0"}, false},
        {"recall", [](CRemoteDevice& d) { d.recallProgram(12); },
         {"input 0", "text Recall Program 12.Please wait......"}, false},
        {"recall 0", [](CRemoteDevice& d) { d.recallProgram(0); }, {"input 0"}, false},
        {"delete", [](CRemoteDevice& d) { d.deleteProgram(16); },
         {"input 0", "text Delete Program 16. Please wait......"}, false},
        {"rename", [](CRemoteDevice& d) { d.setProgramName(3, kName); },
         {"refresh 30 3 0", "text Set Program 3 Name. Please wait......"}, true},
        {"rename 0", [](CRemoteDevice& d) { d.setProgramName(0, kName); }, {"refresh 30 0 0"}, true},
        {"program list", [](CRemoteDevice& d) { d.refreshProgramList(); }, {"input 0"}, false},
        {"preset", [](CRemoteDevice& d) { d.recallPreset(0, 0, 0); }, {"input 0"}, false},
        {"device to file", [](CRemoteDevice& d) { d.writeProgramToFile(2); }, {"input 0"}, false},
        {"all device to file", [](CRemoteDevice& d) { d.writeAllProgramsToFile(); }, {"input 0"}, false},
        {"copy", [](CRemoteDevice& d) { d.copyOutput(0, 1); }, {"input 0", "text Output Channel Copying......"}, false},
        {"reset", [](CRemoteDevice& d) { d.resetAll(); }, {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        engine.clear();
        connect();
        device.setIdle(true);
        log.clear();
        row.operation(device);
        ASSERT_EQ(engine.posted.size(), 1u);
        EXPECT_EQ(log.events(), row.events);
        EXPECT_EQ(device.isIdle(), row.idleAfter);
    }

    // Levels are asked for only while idle.
    engine.clear();
    // Not idle, so the level request must post nothing.
    device.setIdle(false);
    device.requestLevels();
    EXPECT_TRUE(engine.posted.empty());
}

TEST_F(RemoteDeviceCommands, StoreReplacesABlankNameInTheCallersBuffer)
{
    char name[16];
    std::memset(name, ' ', 16);
    // Offline, the blank name is replaced in the caller's own buffer and stored in the model at
    // once.
    device.storeProgram(4, name);
    EXPECT_EQ(std::string(name, 16), "    Untitled    ");
    char stored[16];
    device.programName(4, stored);
    EXPECT_EQ(std::string(stored, 16), "    Untitled    ");
    EXPECT_TRUE(device.isProgramValid(4));

    connect();
    std::memset(name, ' ', 16);
    device.storeProgram(5, name);
    EXPECT_EQ(std::string(name, 16), "    Untitled    ");
    ASSERT_EQ(engine.posted.size(), 1u);
    // The packet's data starts with the program number, so the name is read from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine.posted.front()->data + 1), 16), "    Untitled    ");
    EXPECT_FALSE(device.isProgramValid(5)) << "connected, the model stores only on the device's answer";
}

TEST_F(RemoteDeviceCommands, FileOperationsForwardToTheModelOffline)
{
    const QString one = makeFile("one.pro", kProgramSize);
    ASSERT_TRUE(device.openProgramFile(one, false));
    EXPECT_TRUE(device.readProgramFromFile(0));
    EXPECT_EQ(log.matching("refresh 48"), std::vector<std::string>{"refresh 48 0 0"});

    const QString out = dir.filePath("out.pro");
    ASSERT_TRUE(device.openProgramFile(out, true));
    EXPECT_TRUE(device.writeProgramToFile(0));
    EXPECT_EQ(log.matching("refresh 49"), std::vector<std::string>{"refresh 49 0 0"});
    EXPECT_EQ(QFile(out).size(), kProgramSize);
    EXPECT_TRUE(engine.posted.empty());

    // Connected, a file that cannot be read sends nothing and keeps input.
    connect();
    device.setIdle(true);
    log.clear();
    // A read with no readable file returns false, posts nothing and leaves input and idle as they
    // were.
    EXPECT_FALSE(device.readProgramFromFile(3)) << "no file is open";
    EXPECT_FALSE(device.readAllProgramsFromFile());
    EXPECT_TRUE(engine.posted.empty());
    EXPECT_TRUE(device.isIdle());
    // Each failed read logs one refresh event, in call order.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"refresh 48 3 1", "refresh 50 0 1"}));
    // Program 18 is refused by writeProgramToFile, and nothing is posted for it.
    EXPECT_FALSE(device.writeProgramToFile(18));
    EXPECT_TRUE(engine.posted.empty());
}

TEST_F(RemoteDeviceCommands, RecordsBuiltWithoutAnEngineAreFreed)
{
    // This device has no engine, so records built by the edit, connect and transfer calls have
    // nowhere to be posted.
    CRemoteDevice lone;
    lone.model()->setConnected(1);
    lone.setOutputGain(0, 10);
    lone.setConnected(1);
    lone.writeAllProgramsToFile();
    EXPECT_EQ(lone.protocol(), nullptr); // the address sanitizer build finds any leak here
}

TEST_F(RemoteDeviceCommands, SetProtocolRegistersTheDeviceAsListener)
{
    ASSERT_EQ(engine.listeners.size(), 1u);
    EXPECT_EQ(engine.listeners.front(), static_cast<IProtocolEvent*>(&device));
    CRecordingProtocol other;
    // Moving to another engine removes the device from the old engine's listeners and adds it to
    // the new one's.
    device.setProtocol(&other);
    EXPECT_TRUE(engine.listeners.empty());
    EXPECT_EQ(other.listeners.size(), 1u);
    // A null protocol leaves the device registered with no engine.
    device.setProtocol(nullptr);
    EXPECT_TRUE(other.listeners.empty());
}
