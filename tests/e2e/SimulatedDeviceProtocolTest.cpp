/*
 * Drives a simulated device end to end over the pseudo-terminal: each test sends raw request
 * frames through a fresh `SimulatedDeviceLink` and checks both the reply frames and the device's
 * memory. Most tests snapshot program 0 straight from the device, send one command, and diff the
 * snapshot into ByteChange lists. Those lists are compared as text so a mismatch prints the block
 * and byte positions. Multi-byte parameters appear as two 7-bit bytes, high * 128 + low. Output n
 * (counted from 0) occupies blocks 4n to 4n+3, and block 25 holds the input gains, output link,
 * layout, valid mark and input link.
 */
#include "SimulatedDeviceLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

using Program = CSimulatedMemory::Program;

// One changed byte of a program: block, byte within the block, new value.
struct ByteChange
{
    int block;
    int byte;
    int value;
};

// The bytes in which two programs differ.
std::vector<ByteChange> differences(const Program& before, const Program& after)
{
    // Scans block by block, then byte by byte, so the list comes out in that order. Expected lists
    // must be written in the same order because the comparison is on the described text.
    std::vector<ByteChange> changes;
    for (int b = 0; b < CSimulatedMemory::kBlocks; ++b)
        for (int i = 0; i < CSimulatedMemory::kBlockSize; ++i)
            if (before[b][i] != after[b][i])
                changes.push_back({b, i, after[b][i]});
    return changes;
}

// An empty list gives an empty string, which tests compare against "" for "nothing changed".
std::string describe(const std::vector<ByteChange>& changes)
{
    std::string text;
    for (const ByteChange& c : changes)
        text += "[" + std::to_string(c.block) + "," + std::to_string(c.byte) +
                "]=" + std::to_string(c.value) + " ";
    return text;
}

// Copies at most one block's worth of bytes; shorter input leaves the rest of the block zero.
CSimulatedMemory::Block blockOf(const Bytes& bytes)
{
    CSimulatedMemory::Block block{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), block.size()), block.begin());
    return block;
}

Bytes bytesOf(const CSimulatedMemory::Block& block)
{
    return Bytes(block.begin(), block.end());
}

// Block 25 with the given input gains, output link and layout, marked valid.
Bytes globalBlock(int gainA, int gainB, int outputLink, int layout, int inputLink = 0)
{
    // Byte 4 set to 'Z' is what marks a program valid: deleting a program turns it to 0, and
    // writing it makes the program valid. Bytes 6 to 15 stay zero.
    Bytes bytes(16, 0);
    bytes[0] = std::uint8_t(gainA);
    bytes[1] = std::uint8_t(gainB);
    bytes[2] = std::uint8_t(outputLink);
    bytes[3] = std::uint8_t(layout);
    bytes[4] = 'Z';
    bytes[5] = std::uint8_t(inputLink);
    return bytes;
}

class SimulatedDeviceProtocol : public ::testing::Test
{
protected:
    // A link that failed to set up stops the test here instead of producing timeouts in every
    // exchange.
    void SetUp() override { ASSERT_TRUE(m_link.isReady()); }

    // Writes a block through the line, checking the two-byte acknowledgement.
    void writeBlock(int program, int block, const Bytes& bytes)
    {
        // The request data is program, block, then the block's bytes; the reply data echoes only
        // the program and block.
        Bytes data = {std::uint8_t(program), std::uint8_t(block)};
        data.insert(data.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(m_link.replyData(26, data), (Bytes{std::uint8_t(program), std::uint8_t(block)}));
    }

    // Read directly from the device's memory, not over the line, so it shows what the commands
    // stored.
    Program working() { return m_link.device().program(0); }

    SimulatedDeviceLink m_link;
};

} // namespace

TEST_F(SimulatedDeviceProtocol, AnswersTheSearchProbeAndTheWorkedStatusExample)
{
    // Hand-built probe frame, independent of `requestFrame`; its checksum is 0x6D because
    // (0x21+0x4A+0x01+0x01+0x00) = 109.
    m_link.send({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7});
    EXPECT_EQ(hex(m_link.readReply()), "F7 21 4A 01 01 00 6D F1");

    // Input link on, unlocked: the status reply is the worked example 00 01 00 00.
    EXPECT_EQ(m_link.replyData(5, {1}), (Bytes{1}));
    // Status request. The reply carries length 4, and its checksum 0x73 =
    // 0x21+0x4A+0x01+0x02+0x04+0x01 = 115.
    m_link.send({0xF1, 0x21, 0x4A, 0x01, 0x02, 0x00, 0x6E, 0xF7});
    EXPECT_EQ(hex(m_link.readReply()), "F7 21 4A 01 02 04 00 01 00 00 73 F1");
    // Reaching here after the status exchange, the device reports itself connected.
    EXPECT_TRUE(m_link.device().isConnected());
}

TEST_F(SimulatedDeviceProtocol, RepliesCarryTheLengthOfEveryCommand)
{
    std::vector<std::pair<int, Bytes>> requests = {
        {2, {}},
        {3, {}},
        {4, {0, 'A', 'B', 'C', 'D'}},
        {5, {0}},
        {6, {0, 0}},
        {7, {0, 80}},
        {8, {0, 80}},
        {9, {0, 0}},
        {10, {0, 0, 0}},
        {11, {0, 0, 0}},
        {12, {0, 7}},
        {13, {0, 3, 10}},
        {14, {0, 7}},
        {15, {0, 0, 1, 110}},
        {16, {0, 0, 0, 120}},
        {17, {0, 0, 16}},
        {18, {0, 0, 0}},
        {19, {0, 0, 2}},
        {20, {0, 30}},
        {21, {0, 11}},
        {22, {0, 0}},
        {23, {0, 11}},
        {24, {0, 0}},
        {25, {0, 0}},
        {27, {0, 0}},
        {29, {0}},
        {31, {9, 0, 0}},
        {33, {16}},
        {35, {}},
        {36, {0, 0}},
        {37, {}},
        {39, {0, 0, 1, 110, 0, 120}},
    };
    // Program 12, block 3, then sixteen zero bytes: 18 data bytes for the block write.
    Bytes block = {12, 3};
    block.resize(18, 0);
    requests.push_back({26, block});
    for (int cmd : {28, 30})
    {
        // A program number followed by a 16-byte name padded with spaces, for the store and rename
        // commands.
        Bytes named = {12};
        named.resize(17, ' ');
        requests.push_back({cmd, named});
    }
    requests.push_back({40, Bytes(20, 'x')});
    requests.push_back({41, Bytes(20, 'y')});
    // Commands not listed answer with no data, so their reply frame is exactly 8 bytes; command 27
    // gives 8 + 18 = 26.
    const std::array<int, 42> replyLength = []
    {
        std::array<int, 42> lengths{};
        lengths[2] = 4;
        lengths[3] = 1;
        lengths[4] = 1;
        lengths[5] = 1;
        lengths[26] = 2;
        lengths[27] = 18;
        lengths[35] = 8;
        return lengths;
    }();
    for (const auto& [cmd, data] : requests)
    {
        const Bytes frame = m_link.exchange(std::uint8_t(cmd), data);
        ASSERT_GE(frame.size(), 8u) << "command " << cmd;
        EXPECT_EQ(frame.size(), 8u + std::size_t(replyLength[cmd])) << "command " << cmd;
        // Rebuilding the frame from its own payload checks the header, the length byte, the
        // checksum and the end byte.
        EXPECT_EQ(frame, expectedReply(std::uint8_t(cmd), Bytes(frame.begin() + 6, frame.end() - 2)))
            << "command " << cmd;
    }
}

// Each parameter command lands in exactly the bytes of the working program that the block
// layout gives it, and nowhere else.
TEST_F(SimulatedDeviceProtocol, ParameterCommandsEditTheirBytesOfTheWorkingProgram)
{
    struct Case
    {
        const char* what;
        int cmd;
        Bytes data;
        std::vector<ByteChange> changes;
    };
    // Two-byte values split as high * 128 + low: delay 336 is {2, 80}, high-pass 300 is {2, 44},
    // and EQ gain 240 is {1, 112}. EQ bands take six bytes each across blocks 4n and 4n+1, so band
    // 3's Q at offset 16 spills into the second block. The bypass byte 18 is 0x10 set over the
    // default type 2.
    const Case cases[] = {
        {"gain of output 1 to 92", 8, {0, 92}, {{2, 0, 92}}},
        {"mute of output 2", 6, {1, 1}, {{7, 0, 1}}},
        {"phase of output 6", 9, {5, 1}, {{22, 1, 1}}},
        {"delay 336 of output 4", 10, {3, 2, 80}, {{14, 2, 2}, {14, 3, 80}}},
        {"high-pass 300 of output 3", 11, {2, 2, 44}, {{10, 4, 2}, {10, 5, 44}}},
        {"high-pass slope of output 1", 12, {0, 11}, {{2, 6, 11}}},
        {"low-pass 256 of output 2", 13, {1, 2, 0}, {{6, 7, 2}, {6, 8, 0}}},
        {"low-pass slope of output 5", 14, {4, 20}, {{18, 9, 20}}},
        {"EQ frequency 300 of output 2 band 3", 15, {1, 2, 2, 44}, {{4, 12, 2}, {4, 13, 44}}},
        {"EQ gain 240 of output 1 band 3", 16, {0, 2, 1, 112}, {{0, 14, 1}, {0, 15, 112}}},
        {"EQ Q of output 1 band 3 (second block)", 17, {0, 2, 50}, {{1, 0, 50}}},
        {"EQ bypass of output 1 band 5", 18, {0, 4, 1}, {{1, 13, 18}}},
        {"EQ type Low-Shelf of output 4 band 1", 19, {3, 0, 1}, {{12, 5, 1}}},
        {"limiter threshold of output 1", 20, {0, 35}, {{2, 10, 35}}},
        {"limiter attack of output 6", 21, {5, 99}, {{22, 11, 99}}},
        {"limiter hold of output 3", 22, {2, 100}, {{10, 12, 100}}},
        {"limiter release of output 2", 23, {1, 50}, {{6, 13, 50}}},
        {"channel name of output 5", 24, {4, 28}, {{18, 14, 28}}},
        {"source of output 6", 25, {5, 3}, {{22, 15, 3}}},
        {"gain of input B", 7, {1, 70}, {{25, 1, 70}}},
        {"input link, copying input A into input B", 5, {1}, {{25, 1, 80}, {25, 5, 1}}},
        {"EQ point of output 3 band 5",
         39,
         {2, 4, 3, 10, 1, 112},
         {{9, 8, 3}, {9, 9, 10}, {9, 10, 1}, {9, 11, 112}}},
    };
    // Cases run in order without a reset, so later cases start from earlier edits. The input-link
    // case copies the 70 set on input B back to 80 because of this. Each diff is taken against a
    // snapshot from just before its own command.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Program before = working();
        const Bytes reply = m_link.exchange(std::uint8_t(c.cmd), c.data);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(describe(differences(before, working())), describe(c.changes));
    }
}

TEST_F(SimulatedDeviceProtocol, ReadingProgramZeroBackShowsEveryEdit)
{
    m_link.send(
        {0xF1, 0x21, 0x4A, 0x01, 0x0B, 0x03, 0x02, 0x02, 0x2C, 0x2A, 0xF7}); // high-pass 300, output 3
    EXPECT_EQ(hex(m_link.readReply()), hex(expectedReply(11)));
    m_link.exchange(8, {0, 92});

    // The read reply's data is program, block, then the 16 block bytes, so parameter byte k sits
    // at index 2 + k.
    const Bytes output1 = m_link.replyData(27, {0, 2});
    ASSERT_EQ(output1.size(), 18u);
    EXPECT_EQ(output1[0], 0);
    EXPECT_EQ(output1[1], 2);
    EXPECT_EQ(output1[2], 92);
    const Bytes output3 = m_link.replyData(27, {0, 10});
    ASSERT_EQ(output3.size(), 18u);
    // Output 3's high-pass stored as 2 * 128 + 44 = 300 in bytes 4 and 5 of block 10.
    EXPECT_EQ(output3[2 + 4], 2);
    EXPECT_EQ(output3[2 + 5], 44);

    const Bytes global = m_link.replyData(27, {0, 25});
    ASSERT_EQ(global.size(), 18u);
    EXPECT_EQ(global[2 + 4], 'Z');
    // The block as read over the line must equal the block in the device's memory byte for byte.
    EXPECT_EQ(Bytes(global.begin() + 2, global.end()), bytesOf(m_link.device().programBlock(0, 25)));
}

TEST_F(SimulatedDeviceProtocol, WrittenBlockReadsBackAndOutOfRangeBlocksAreNotAnswered)
{
    // The last byte is 127, the largest value that fits in seven bits.
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 127};
    writeBlock(16, 7, bytes);
    const Bytes read = m_link.replyData(27, {16, 7});
    EXPECT_EQ(read, (Bytes{16, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 127}));
    EXPECT_EQ(m_link.device().programBlock(16, 7), blockOf(bytes));

    // Program 17 and block 26 lie just past the ranges the device answers, so each read must get
    // no reply at all.
    for (const Bytes& request : {Bytes{17, 0}, Bytes{0, 26}})
    {
        m_link.send(requestFrame(27, request));
        m_link.expectOnlyProbeReply();
    }
    // A block write to program 17 must likewise go unanswered.
    Bytes write = {17, 0};
    write.resize(18, 0);
    m_link.send(requestFrame(26, write));
    m_link.expectOnlyProbeReply();
}

TEST_F(SimulatedDeviceProtocol, StoreRecallNameAndDeleteMovePrograms)
{
    CSimulatedDevice& device = m_link.device();
    EXPECT_TRUE(device.isProgramValid(0));
    EXPECT_FALSE(device.isProgramValid(5));

    m_link.exchange(8, {0, 60});
    // The store request is the target program followed by a 16-byte name.
    Bytes store = {5};
    const Bytes name = textBytes("  Main Hall  L  ");
    store.insert(store.end(), name.begin(), name.end());
    EXPECT_EQ(m_link.exchange(28, store), expectedReply(28));
    EXPECT_TRUE(device.isProgramValid(5));
    EXPECT_EQ(device.programBlock(5, 25)[4], 'Z');
    EXPECT_EQ(bytesOf(device.programBlock(5, 24)), name);
    EXPECT_EQ(device.programBlock(5, 2)[0], 60);
    // Blocks 0 to 23 are the six outputs; the stored program must match the working program in
    // each of them.
    for (int b = 0; b < 24; ++b)
        EXPECT_EQ(device.programBlock(5, b), device.programBlock(0, b)) << "block " << b;

    // Edit the working program, then recall: the stored gain comes back.
    m_link.exchange(8, {0, 20});
    EXPECT_EQ(device.programBlock(0, 2)[0], 20);
    EXPECT_EQ(m_link.exchange(29, {5}), expectedReply(29));
    EXPECT_EQ(device.programBlock(0, 2)[0], 60);
    // The recall replaced the whole working program, not just the edited gain.
    EXPECT_EQ(device.program(0), device.program(5));

    Bytes rename = {5};
    const Bytes newName = textBytes("Balcony         ");
    rename.insert(rename.end(), newName.begin(), newName.end());
    EXPECT_EQ(m_link.exchange(30, rename), expectedReply(30));
    EXPECT_EQ(bytesOf(device.programBlock(5, 24)), newName);

    // Delete clears only the valid byte; the name stays in block 24.
    EXPECT_EQ(m_link.exchange(33, {5}), expectedReply(33));
    EXPECT_FALSE(device.isProgramValid(5));
    EXPECT_EQ(device.programBlock(5, 25)[4], 0);
    EXPECT_EQ(bytesOf(device.programBlock(5, 24)), newName);
    // The cleared valid byte is also what a block read over the line returns.
    const Bytes block25 = m_link.replyData(27, {5, 25});
    ASSERT_EQ(block25.size(), 18u);
    EXPECT_EQ(block25[2 + 4], 0);

    // Programs outside 0..16 are not answered.
    for (int cmd : {28, 30})
    {
        Bytes request = {17};
        request.insert(request.end(), name.begin(), name.end());
        m_link.send(requestFrame(std::uint8_t(cmd), request));
        m_link.expectOnlyProbeReply();
    }
    for (int cmd : {29, 33})
    {
        m_link.send(requestFrame(std::uint8_t(cmd), {17}));
        m_link.expectOnlyProbeReply();
    }
}

TEST_F(SimulatedDeviceProtocol, RecallingAnEmptyProgramKeepsTheWorkingProgramValid)
{
    CSimulatedDevice& device = m_link.device();
    ASSERT_FALSE(device.isProgramValid(9));
    // Sets output 4's gain to 10 so the recall below visibly restores the default 80 in block 14.
    m_link.exchange(8, {3, 10});
    EXPECT_EQ(m_link.exchange(29, {9}), expectedReply(29));
    EXPECT_TRUE(device.isProgramValid(0));
    EXPECT_EQ(device.programBlock(0, 14)[0], 80); // the empty slot holds the defaults
}

TEST_F(SimulatedDeviceProtocol, WritingAProgramWithTheValidByteMakesItValid)
{
    // Writing block 25 with the 'Z' valid mark is enough to make program 3 valid.
    writeBlock(3, 25, globalBlock(70, 90, 1, 0, 1));
    EXPECT_TRUE(m_link.device().isProgramValid(3));
    EXPECT_EQ(m_link.replyData(27, {3, 25}),
              (Bytes{3, 25, 70, 90, 1, 0, 'Z', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The lock answers the type in force after each request; it locks only an unlocked device
// and unlocks only with the password it was locked with.
TEST_F(SimulatedDeviceProtocol, LockFollowsItsRules)
{
    struct Step
    {
        const char* what;
        int type;
        const char* password;
        int answer;
    };
    // Steps run in order on one device, each starting from the lock left by the one before.
    const Step steps[] = {
        {"unlock while unlocked", 0, "ABCD", 0},
        {"lock Changes And View", 2, "ABCD", 2},
        {"lock again while locked is refused", 3, "WXYZ", 2},
        {"unlock with a wrong password", 0, "ABCE", 2},
        {"unlock with the new password of the refused lock", 0, "WXYZ", 2},
        {"unlock with no master password", 0, "    ", 2},
        {"unlock with the password", 0, "ABCD", 0},
        {"lock Everthing with another password", 4, "1234", 4},
        {"the old password no longer unlocks", 0, "ABCD", 4},
        {"unlock", 0, "1234", 0},
        {"an unknown type does not lock", 5, "ABCD", 0},
        {"lock Changes Only", 1, "pass", 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The request data is the lock type followed by a four-character password.
        Bytes data = {std::uint8_t(step.type)};
        const Bytes password = textBytes(step.password);
        data.insert(data.end(), password.begin(), password.end());
        EXPECT_EQ(m_link.replyData(4, data), (Bytes{std::uint8_t(step.answer)}));
        EXPECT_EQ(m_link.device().lockType(), step.answer);
    }
    // The password held is the one from the last accepted lock, not from any refused request.
    EXPECT_EQ(m_link.device().password(), "pass");
    const Bytes status = m_link.replyData(2);
    ASSERT_EQ(status.size(), 4u);
    // Byte 0 of the status reply reports the lock type in force, here 1.
    EXPECT_EQ(status[0], 1);
}

TEST_F(SimulatedDeviceProtocol, StatusReportsALockSetDirectly)
{
    // A lock set directly on the device, not over the line, still shows in the status and unlocks
    // with its password.
    m_link.device().setLock(3, "KEY1");
    EXPECT_EQ(m_link.replyData(2), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(m_link.replyData(4, {0, 'K', 'E', 'Y', '1'}), (Bytes{0}));
}

TEST_F(SimulatedDeviceProtocol, LevelsMoveWithinTheMeterScale)
{
    std::vector<Bytes> replies;
    // Sixteen polls of the level command; each reply has eight meter bytes in 0..7.
    for (int i = 0; i < 16; ++i)
    {
        replies.push_back(m_link.replyData(35));
        ASSERT_EQ(replies.back().size(), 8u);
        for (std::uint8_t level : replies.back())
            EXPECT_LE(level, 7);
    }
    // Two polls in a row must differ, so the levels are not fixed.
    EXPECT_NE(replies[0], replies[1]);
    for (int meter = 0; meter < 8; ++meter)
    {
        // Per meter, the lowest and highest reading over the sixteen polls must reach both ends of
        // the 0..7 scale.
        const auto [low, high] = std::minmax_element(replies.begin(), replies.end(),
                                                     [meter](const Bytes& a, const Bytes& b) {
                                                         return a[std::size_t(meter)] < b[std::size_t(meter)];
                                                     });
        EXPECT_EQ((*low)[std::size_t(meter)], 0) << "meter " << meter;
        EXPECT_EQ((*high)[std::size_t(meter)], 7) << "meter " << meter;
    }
}

TEST_F(SimulatedDeviceProtocol, KeepsTheTwoDeviceTexts)
{
    EXPECT_EQ(m_link.exchange(40, textBytes("Sonvale Audio Works ")), expectedReply(40));
    EXPECT_EQ(m_link.exchange(41, textBytes("  Q6 Processor      ")), expectedReply(41));
    // Trailing and leading spaces are kept exactly as sent.
    EXPECT_EQ(m_link.device().logoText1(), "Sonvale Audio Works ");
    EXPECT_EQ(m_link.device().logoText2(), "  Q6 Processor      ");
}

TEST_F(SimulatedDeviceProtocol, DisconnectEndsTheConnection)
{
    // A status request first, so there is a connection to end.
    m_link.replyData(2);
    ASSERT_TRUE(m_link.device().isConnected());
    EXPECT_EQ(m_link.replyData(3), (Bytes{0}));
    EXPECT_FALSE(m_link.device().isConnected());
}

TEST_F(SimulatedDeviceProtocol, ResetAllRestoresThePowerOnPrograms)
{
    const Program powerOn = working();
    // Edits the working program and stores program 4, so the reset has something to undo in both
    // places.
    m_link.exchange(8, {0, 10});
    Bytes store = {4};
    const Bytes name = textBytes("Four            ");
    store.insert(store.end(), name.begin(), name.end());
    m_link.exchange(28, store);
    EXPECT_EQ(m_link.exchange(37), expectedReply(37));
    EXPECT_EQ(working(), powerOn);
    EXPECT_FALSE(m_link.device().isProgramValid(4));
}

// Power-on working program: every parameter at its default in the block layout.
TEST_F(SimulatedDeviceProtocol, PowerOnProgramHoldsTheDefaults)
{
    const Program program = working();
    for (int ch = 0; ch < 6; ++ch)
    {
        SCOPED_TRACE("output " + std::to_string(ch + 1));
        // Block 4ch+2 holds the output's parameters, and block 4ch+3 is all zeros. The source byte
        // at 15 is only checked to be at most 3.
        const auto& channel = program[std::size_t(4 * ch + 2)];
        EXPECT_EQ(Bytes(channel.begin(), channel.begin() + 15),
                  (Bytes{80, 0, 0, 0, 0, 0, 7, 3, 10, 7, 30, 11, 0, 11, 0}));
        EXPECT_LE(channel[15], 3);
        EXPECT_EQ(bytesOf(program[std::size_t(4 * ch + 3)]), Bytes(16, 0));
        Bytes eq;
        for (int b = 0; b < 2; ++b)
            eq.insert(eq.end(), program[std::size_t(4 * ch + b)].begin(),
                      program[std::size_t(4 * ch + b)].end());
        // Each of the five bands defaults to frequency 1 * 128 + 110 = 238, gain 0 * 128 + 120 =
        // 120, then 16 and type 2. Bytes 30 and 31 of the 32 EQ bytes stay zero.
        for (int band = 0; band < 5; ++band)
            EXPECT_EQ(Bytes(eq.begin() + 6 * band, eq.begin() + 6 * band + 6),
                      (Bytes{1, 110, 0, 120, 16, 2}));
        EXPECT_EQ(eq[30], 0);
        EXPECT_EQ(eq[31], 0);
    }
    EXPECT_EQ(bytesOf(program[24]), textBytes("                "));
    EXPECT_EQ(bytesOf(program[25]), globalBlock(80, 80, 0, 0));
}

// The device applies the model's rules to what it is sent: stereo partners follow when the
// outputs are linked, the filters keep their order, shelves stay on their side of 1 kHz, and
// input B follows input A while the inputs are linked.
TEST_F(SimulatedDeviceProtocol, LinkedOutputsMirrorExactlyTheMirroredParameters)
{
    struct Case
    {
        const char* what;
        int layout;
        int cmd;
        Bytes data;
        std::vector<ByteChange> changes;
    };
    const Case cases[] = {
        {"gain of output 2 follows on output 4 (layout 0)", 0, 8, {1, 70}, {{6, 0, 70}, {14, 0, 70}}},
        {"gain of output 4 follows on output 1 (layout 1)", 1, 8, {3, 70}, {{2, 0, 70}, {14, 0, 70}}},
        {"output 5 has no partner in layout 0", 0, 8, {4, 70}, {{18, 0, 70}}},
        {"no partner in layout 2", 2, 8, {0, 70}, {{2, 0, 70}}},
        {"mute is never mirrored", 0, 6, {0, 1}, {{3, 0, 1}}},
        {"source is never mirrored", 0, 25, {0, 3}, {{2, 15, 3}}},
        {"EQ gain of output 3 band 2 follows on output 6 (layout 1)",
         1,
         16,
         {2, 1, 0, 100},
         {{8, 9, 100}, {20, 9, 100}}},
        {"EQ point of output 1 band 1 follows on output 3 (layout 0)",
         0,
         39,
         {0, 0, 2, 0, 1, 0},
         {{0, 0, 2}, {0, 1, 0}, {0, 2, 1}, {0, 3, 0}, {8, 0, 2}, {8, 1, 0}, {8, 2, 1}, {8, 3, 0}}},
        {"channel name of output 1 follows on output 3", 0, 24, {0, 9}, {{2, 14, 9}, {10, 14, 9}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from the power-on programs, so cases do not depend on each other.
        m_link.exchange(37); // back to the power-on programs
        // Output link on, with the layout under test; a different layout changes which output is
        // the partner.
        writeBlock(0, 25, globalBlock(80, 80, 1, c.layout));
        const Program before = working();
        ASSERT_FALSE(m_link.exchange(std::uint8_t(c.cmd), c.data).empty());
        EXPECT_EQ(describe(differences(before, working())), describe(c.changes));
    }
}

TEST_F(SimulatedDeviceProtocol, UnlinkedOutputsAreNotMirrored)
{
    // Output link off, so output 2's gain lands only in block 6 and output 4 is untouched.
    writeBlock(0, 25, globalBlock(80, 80, 0, 0));
    const Program before = working();
    m_link.exchange(8, {1, 70});
    EXPECT_EQ(describe(differences(before, working())), describe({{6, 0, 70}}));
}

TEST_F(SimulatedDeviceProtocol, ClampsLikeTheModel)
{
    CSimulatedDevice& device = m_link.device();
    // Low-pass of output 1 to 250, then a high-pass of 300 stops at 250.
    m_link.exchange(13, {0, 1, 122});
    m_link.exchange(11, {0, 2, 44});
    EXPECT_EQ(device.programBlock(0, 2)[4], 1);
    EXPECT_EQ(device.programBlock(0, 2)[5], 122);
    // High-pass of output 2 to 20, then a low-pass of 10 stops at 20.
    m_link.exchange(11, {1, 0, 20});
    m_link.exchange(13, {1, 0, 10});
    EXPECT_EQ(device.programBlock(0, 6)[7], 0);
    EXPECT_EQ(device.programBlock(0, 6)[8], 20);

    // A PEQ band at 100 switched to High-Shelf moves to 238; a High-Shelf band refuses 100.
    m_link.exchange(15, {0, 0, 0, 100});
    EXPECT_EQ(device.programBlock(0, 0)[1], 100);
    // Type 0 is applied to band 1, and the frequency left at 100 is pushed up to 1 * 128 + 110 =
    // 238.
    m_link.exchange(19, {0, 0, 0});
    EXPECT_EQ(device.programBlock(0, 0)[0], 1);
    EXPECT_EQ(device.programBlock(0, 0)[1], 110);
    m_link.exchange(15, {0, 0, 0, 100});
    EXPECT_EQ(device.programBlock(0, 0)[1], 110);
    // 300 is accepted on this band and stored as 2 * 128 + 44.
    m_link.exchange(15, {0, 0, 2, 44});
    EXPECT_EQ(device.programBlock(0, 0)[0], 2);
    EXPECT_EQ(device.programBlock(0, 0)[1], 44);
    // A Low-Shelf band refuses 300; its bypass keeps the type in the low four bits.
    m_link.exchange(19, {0, 1, 1});
    m_link.exchange(15, {0, 1, 2, 44});
    EXPECT_EQ(device.programBlock(0, 0)[6], 1);
    EXPECT_EQ(device.programBlock(0, 0)[7], 110);
    m_link.exchange(18, {0, 1, 1});
    // 0x11 is the bypass bit 0x10 over type 1.
    EXPECT_EQ(device.programBlock(0, 0)[11], 0x11);

    // Codes beyond their range are stored at the top of the range.
    m_link.exchange(7, {0, 100});
    EXPECT_EQ(device.programBlock(0, 25)[0], 92);
    // A delay of 127 * 128 + 127 is stored as 2 * 128 + 80 = 336.
    m_link.exchange(10, {0, 127, 127});
    EXPECT_EQ(device.programBlock(0, 2)[2], 2);
    EXPECT_EQ(device.programBlock(0, 2)[3], 80);
    m_link.exchange(19, {0, 0, 9});
    EXPECT_EQ(device.programBlock(0, 0)[5], 2);
}

TEST_F(SimulatedDeviceProtocol, InputLinkCopiesInputAAndLinksTheGains)
{
    // Returns input A gain, input B gain and the input link byte from block 25.
    auto gains = [this]
    {
        const CSimulatedMemory::Block block = m_link.device().programBlock(0, 25);
        return Bytes{block[0], block[1], block[5]};
    };
    m_link.exchange(7, {0, 60});
    m_link.exchange(7, {1, 40});
    EXPECT_EQ(gains(), (Bytes{60, 40, 0}));
    // Setting the link either way copies input A into input B.
    EXPECT_EQ(m_link.replyData(5, {0}), (Bytes{0}));
    EXPECT_EQ(gains(), (Bytes{60, 60, 0}));
    m_link.exchange(7, {1, 40});
    // Any nonzero request, here 7, turns the link on and is answered as 1.
    EXPECT_EQ(m_link.replyData(5, {7}), (Bytes{1}));
    EXPECT_EQ(gains(), (Bytes{60, 60, 1}));
    // Linked, either gain moves both.
    m_link.exchange(7, {1, 50});
    EXPECT_EQ(gains(), (Bytes{50, 50, 1}));
    m_link.exchange(7, {0, 30});
    EXPECT_EQ(gains(), (Bytes{30, 30, 1}));
    // Unlinked, B moves alone.
    m_link.exchange(5, {0});
    m_link.exchange(7, {1, 44});
    EXPECT_EQ(gains(), (Bytes{30, 44, 0}));
}

TEST_F(SimulatedDeviceProtocol, OutOfRangeOutputsBandsAndInputsChangeNothing)
{
    const Program before = working();
    // Output 6, output 9, band 5, output 7 and input 2 are each past their range. They are still
    // answered with an empty reply and change no byte.
    for (const auto& [cmd, data] : std::vector<std::pair<int, Bytes>>{
             {8, {6, 10}}, {6, {9, 1}}, {15, {0, 5, 1, 0}}, {39, {7, 0, 1, 0, 0, 0}}, {7, {2, 10}}})
        EXPECT_EQ(m_link.exchange(std::uint8_t(cmd), data), expectedReply(std::uint8_t(cmd)))
            << "command " << cmd;
    EXPECT_EQ(describe(differences(before, working())), "");
}

// A preset rewrites outputs 1 to 4 and the input gains of the working program; outputs 5
// and 6, the input link and the layout stay.
TEST_F(SimulatedDeviceProtocol, PresetsRewriteTheWorkingProgram)
{
    struct Case
    {
        int preset;
        int link;
        int sourceMode;
        int names[4];
        int sources[4];
        int outputLink;
        int hpf1; // high-pass index of output 1
    };
    const Case cases[] = {
        {0, 0, 0, {10, 12, 18, 20}, {0, 0, 1, 1}, 0, 129}, {0, 1, 1, {2, 12, 18, 20}, {0, 0, 2, 2}, 1, 129},
        {1, 1, 0, {2, 3, 6, 8}, {0, 0, 0, 1}, 1, 47},      {2, 1, 1, {2, 4, 5, 6}, {2, 2, 2, 2}, 0, 21},
        {3, 0, 1, {7, 12, 7, 20}, {2, 0, 2, 0}, 0, 21},    {3, 1, 0, {2, 6, 2, 6}, {2, 0, 2, 0}, 1, 21},
        {4, 1, 1, {0, 0, 0, 0}, {3, 3, 3, 3}, 1, 0}, // no such preset: reset only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("preset " + std::to_string(c.preset) + " link " + std::to_string(c.link) + " mode " +
                     std::to_string(c.sourceMode));
        m_link.exchange(37);
        // Output link on, layout 1, input link on and gains 50 and 60, so the preset's rewrite of
        // the gains and output link is visible.
        writeBlock(0, 25, globalBlock(50, 60, 1, 1, 1));
        // Marks all six outputs with gain 40 + ch, name 27, source 3 and limiter threshold 5, so
        // the untouched outputs 5 and 6 can be told apart from rewritten ones.
        for (int ch = 0; ch < 6; ++ch)
        {
            m_link.exchange(8, {std::uint8_t(ch), std::uint8_t(40 + ch)});
            m_link.exchange(24, {std::uint8_t(ch), 27});
            m_link.exchange(25, {std::uint8_t(ch), 3});
            m_link.exchange(20, {std::uint8_t(ch), 5});
        }
        const Program before = working();

        EXPECT_EQ(
            m_link.exchange(31, {std::uint8_t(c.preset), std::uint8_t(c.link), std::uint8_t(c.sourceMode)}),
            expectedReply(31));
        const Program after = working();
        for (int ch = 0; ch < 4; ++ch)
        {
            const auto& channel = after[std::size_t(4 * ch + 2)];
            EXPECT_EQ(channel[14], c.names[ch]) << "name of output " << ch + 1;
            EXPECT_EQ(channel[15], c.sources[ch]) << "source of output " << ch + 1;
            EXPECT_EQ(channel[0], 80) << "gain of output " << ch + 1;
            EXPECT_EQ(channel[10], 30) << "limiter threshold of output " << ch + 1;
        }
        // The high-pass index is read as high * 128 + low, so 129 is stored as {1, 1}.
        EXPECT_EQ(after[2][4] * 128 + after[2][5], c.hpf1);
        for (int b = 16; b < 24; ++b)
            EXPECT_EQ(after[std::size_t(b)], before[std::size_t(b)])
                << "block " << b << " of outputs 5 and 6";
        // Gains back to 80 and the output link from the case, while layout 1 and the input link
        // stay.
        EXPECT_EQ(bytesOf(after[25]), globalBlock(80, 80, c.outputLink, 1, 1));
        EXPECT_EQ(after[24], before[24]);
    }
}

TEST_F(SimulatedDeviceProtocol, PresetTwoWritesEveryEqFrequencyOfItsTable)
{
    m_link.exchange(31, {2, 0, 0});
    const Program after = working();
    const int expected[4][5] = {{47, 72, 84, 108, 119},
                                {155, 178, 191, 214, 227},
                                {263, 286, 298, 310, 322},
                                {346, 358, 369, 382, 394}};
    for (int ch = 0; ch < 4; ++ch)
    {
        Bytes eq;
        for (int b = 0; b < 2; ++b)
            eq.insert(eq.end(), after[std::size_t(4 * ch + b)].begin(), after[std::size_t(4 * ch + b)].end());
        for (int band = 0; band < 5; ++band)
        {
            // Each band's frequency code is high * 128 + low in bytes 6 * band and 6 * band + 1;
            // byte 6 * band + 3 is the gain low byte.
            EXPECT_EQ(eq[std::size_t(6 * band)] * 128 + eq[std::size_t(6 * band + 1)], expected[ch][band])
                << "output " << ch + 1 << " band " << band + 1;
            EXPECT_EQ(eq[std::size_t(6 * band + 3)], 120);
        }
    }
}

// The copy takes every setting of the source output but its channel name and source.
TEST_F(SimulatedDeviceProtocol, CopyOutputTakesTheSettingsButNotNameAndSource)
{
    // Every parameter command is applied to output 1, plus a name and source of its own for output
    // 3, so the copy's exceptions show.
    const std::vector<std::pair<int, Bytes>> edits = {
        {8, {0, 60}},    {6, {0, 1}},       {9, {0, 1}},   {10, {0, 1, 4}},     {11, {0, 0, 90}},
        {12, {0, 3}},    {13, {0, 2, 100}}, {14, {0, 9}},  {16, {0, 2, 0, 90}}, {17, {0, 3, 40}},
        {18, {0, 4, 1}}, {19, {0, 1, 1}},   {20, {0, 21}}, {21, {0, 22}},       {22, {0, 23}},
        {23, {0, 24}},   {24, {0, 9}},      {25, {0, 2}},  {24, {2, 14}},       {25, {2, 1}},
    };
    for (const auto& [cmd, data] : edits)
        m_link.exchange(std::uint8_t(cmd), data);
    const Program before = working();

    // Copying output 1 onto output 3 fills blocks 8 to 11 from blocks 0 to 3.
    EXPECT_EQ(m_link.exchange(36, {0, 2}), expectedReply(36));
    const Program after = working();
    for (int b = 0; b < 4; ++b)
    {
        CSimulatedMemory::Block expected = before[std::size_t(b)];
        if (b == 2)
        {
            // Output 3 keeps the name 14 and source 1 it was given, not output 1's.
            expected[14] = 14;
            expected[15] = 1;
        }
        EXPECT_EQ(bytesOf(after[std::size_t(8 + b)]), bytesOf(expected)) << "block " << 8 + b;
    }
    // No block outside output 3's four changes.
    for (int b = 0; b < 26; ++b)
    {
        if (b < 8 || b > 11)
        {
            EXPECT_EQ(after[std::size_t(b)], before[std::size_t(b)]) << "block " << b;
        }
    }

    // Numbers outside the outputs are answered and change nothing.
    EXPECT_EQ(m_link.exchange(36, {0, 6}), expectedReply(36));
    EXPECT_EQ(working(), after);
}
