/*
 * Checks CProtocol's framing without a device. sendPacket writes request frames to a ScriptedPort,
 * and the written bytes are compared with hand-built frames. The static parseByte is fed reply
 * bytes one at a time while the record's parseState is sampled after each. Small helpers build
 * CommandPacket records and collect the states and reply bytes. Requests run from 0xF1 to 0xF7,
 * replies the other way from 0xF7 to 0xF1, and a reply parse is complete only at state 9.
 */
#include "ScriptedPort.h"

#include "device/CProtocol.h"
#include "device/CommandPacket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a record with address 1 and a single try. replyLength tells the parser how many data
// bytes to expect, and fields not set here keep CommandPacket's defaults.
CommandPacket makeRecord(std::uint8_t cmd, const Bytes& data, std::uint8_t replyLength = 0)
{
    CommandPacket record;
    record.cmd = cmd;
    record.address = 1;
    record.length = std::uint8_t(data.size());
    std::copy(data.begin(), data.end(), record.data);
    record.replyLength = replyLength;
    record.tries = 1;
    return record;
}

// Feeds bytes one by one and returns the parser state after each.
std::vector<int> feedStates(CommandPacket& record, const Bytes& bytes)
{
    std::vector<int> states;
    for (std::uint8_t b : bytes)
    {
        // parseByte is called through the class with no engine or port, so parsing depends only on
        // the record's own state and expectations.
        CProtocol::parseByte(&record, b);
        states.push_back(record.parseState);
    }
    return states;
}

Bytes replyOf(const CommandPacket& record, int count)
{
    // Copies only the first count reply bytes. The caller takes count from the expected reply, so
    // bytes past it are never compared here.
    return Bytes(record.reply, record.reply + count);
}

} // namespace

TEST(FrameWriter, WritesTheWorkedExampleRequests)
{
    struct Case
    {
        const char* name;
        std::uint8_t cmd;
        Bytes data;
        Bytes frame;
    };
    // Each frame reads 0xF1 0x21 0x4A, address, command, data count, data, checksum, 0xF7. The
    // checksum is the low seven bits of the sum from 0x21 through the last data byte: for output
    // gain 0x21+0x4A+1+8+2+0+0x50 = 198, and 198 & 0x7F = 0x46.
    const Case cases[] = {
        {"output gain", 8, {0x00, 0x50}, {0xF1, 0x21, 0x4A, 0x01, 0x08, 0x02, 0x00, 0x50, 0x46, 0xF7}},
        {"high-pass index 300", 11, {0x02, 0x02, 0x2C}, {0xF1, 0x21, 0x4A, 0x01, 0x0B, 0x03, 0x02, 0x02, 0x2C, 0x2A, 0xF7}},
        {"status, no data", 2, {}, {0xF1, 0x21, 0x4A, 0x01, 0x02, 0x00, 0x6E, 0xF7}},
        {"search probe", 1, {}, {0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        CProtocol engine;
        engine.setSerialPort(&port);
        CommandPacket record = makeRecord(c.cmd, c.data);
        EXPECT_TRUE(engine.sendPacket(&record));
        EXPECT_EQ(port.written(), c.frame);
        // sendPacket leaves the checksum it wrote in the record and index at the number of data
        // bytes written, so index is zero for the two commands without data.
        EXPECT_EQ(record.checksum, c.frame[c.frame.size() - 2]);
        EXPECT_EQ(record.index, c.data.size());
    }
}

TEST(FrameWriter, ChecksumWrapsAtEightBitsBeforeTheMask)
{
    // Sixteen bytes of 0x7F carry the sum past 255 several times; the mask applies last.
    Bytes data{5, 12};
    // The eighteen data bytes are checked against requestFrame, which builds the expected frame
    // from the same command and data.
    data.insert(data.end(), 16, 0x7F);
    ScriptedPort port;
    CProtocol engine;
    engine.setSerialPort(&port);
    CommandPacket record = makeRecord(26, data);
    ASSERT_TRUE(engine.sendPacket(&record));
    EXPECT_EQ(port.written(), requestFrame(26, data));
}

TEST(FrameWriter, RefusesWithoutWritingAByte)
{
    struct Case
    {
        const char* name;
        bool portSet;
        bool portOpen;
        Bytes data;
        int length;      // -1: the size of data
        int replyLength;
    };
    // Every case must fail before any byte reaches the port: a missing or closed port, a data byte
    // of 0x80 or more anywhere in the data, a length of 33, or a reply length of 34.
    const Case cases[] = {
        {"no port", false, true, {1, 2}, -1, 0},
        {"closed port", true, false, {1, 2}, -1, 0},
        {"data byte 0x80", true, true, {1, 0x80}, -1, 0},
        {"data byte 0xFF among valid ones", true, true, {1, 2, 0xFF, 3}, -1, 0},
        {"more than 32 data bytes", true, true, {}, 33, 0},
        {"reply longer than the record holds", true, true, {1}, -1, 34},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        if (!c.portOpen)
            port.close();
        CProtocol engine;
        if (c.portSet)
            engine.setSerialPort(&port);
        CommandPacket record = makeRecord(8, c.data, std::uint8_t(c.replyLength));
        if (c.length >= 0)
            record.length = std::uint8_t(c.length);
        EXPECT_FALSE(engine.sendPacket(&record));
        EXPECT_TRUE(port.written().empty());
    }
    CProtocol engine;
    // A null record is refused too; this engine has no port set.
    EXPECT_FALSE(engine.sendPacket(nullptr));
}

TEST(ReplyParser, WalksTheStatesOfTheWorkedExampleReplies)
{
    struct Case
    {
        const char* name;
        std::uint8_t cmd;
        std::uint8_t replyLength;
        Bytes bytes;
        std::vector<int> states;
        Bytes reply;
    };
    // States: 1 after 0xF7, 2 after 0x21, 3 after 0x4A, 4 after the address, 5 after the command,
    // 6 after the length and during data, 7 once the last data byte is stored, 8 after a good
    // checksum, 9 after 0xF1. The status checksum is 0x21+0x4A+1+2+4+0+1+0+0 = 115 = 0x73.
    const Case cases[] = {
        {"status reply with four bytes",
         2,
         4,
         {0xF7, 0x21, 0x4A, 0x01, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 0x73, 0xF1},
         {1, 2, 3, 4, 5, 6, 6, 6, 6, 7, 8, 9},
         {0x00, 0x01, 0x00, 0x00}},
        {"search reply without data goes from 5 straight to 7",
         1,
         0,
         {0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF1},
         {1, 2, 3, 4, 5, 7, 8, 9},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandPacket record = makeRecord(c.cmd, {}, c.replyLength);
        // Filling the reply with 0x55 marks bytes the parser never wrote, so the check below
        // catches any write past the expected reply.
        std::fill(std::begin(record.reply), std::end(record.reply), 0x55);
        EXPECT_EQ(feedStates(record, c.bytes), c.states);
        EXPECT_EQ(replyOf(record, int(c.reply.size())), c.reply);
        // Nothing beyond the expected reply is touched (all of it for a zero-length reply).
        EXPECT_EQ(record.reply[c.reply.size()], 0x55);
    }
}

TEST(ReplyParser, JudgesFramesByTheTable)
{
    const Bytes status = replyFrame(2, {0x00, 0x01, 0x00, 0x00});
    Bytes statusWithHighByte = status;
    statusWithHighByte.insert(statusWithHighByte.begin() + 7, 0x80); // after the first data byte
    Bytes statusBadChecksum = status;
    // Index 10 is the checksum of the twelve-byte frame; 0x74 is one more than the correct 0x73.
    statusBadChecksum[10] = 0x74;
    Bytes secondStart{0xF7, 0x21, 0x4A, 0x01, 0x02, 0x04, 0x09};
    secondStart.insert(secondStart.end(), status.begin(), status.end());
    // The stray 0xF1 0x21 0x4A before any 0xF7 must not advance the parser.
    Bytes noise{0x00, 0x13, 0xF1, 0x21, 0x4A, 0x7F};
    noise.insert(noise.end(), status.begin(), status.end());
    Bytes trailing = status;
    trailing.insert(trailing.end(), {0x21, 0x4A, 0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x10, 0xF1});

    struct Case
    {
        const char* name;
        std::uint8_t address;
        std::uint8_t cmd;
        std::uint8_t replyLength;
        Bytes bytes;
        int state;
        Bytes reply; // checked when the state is 9
    };
    // A mismatched address, command or length freezes the state where matching stopped instead of
    // returning to 0, while a frame with no 0xF7 never leaves state 0.
    const Case cases[] = {
        {"plain reply", 1, 2, 4, status, 9, {0x00, 0x01, 0x00, 0x00}},
        {"noise before the start byte is dropped", 1, 2, 4, noise, 9, {0x00, 0x01, 0x00, 0x00}},
        {"a second F7 mid-frame restarts the frame", 1, 2, 4, secondStart, 9, {0x00, 0x01, 0x00, 0x00}},
        {"a data byte of 0x80 or more is skipped", 1, 2, 4, statusWithHighByte, 9, {0x00, 0x01, 0x00, 0x00}},
        {"bytes after a complete frame are dropped", 1, 2, 4, trailing, 9, {0x00, 0x01, 0x00, 0x00}},
        {"a bad checksum is not complete even with F1 after it", 1, 2, 4, statusBadChecksum, 7, {}},
        {"another address stays in state 3", 5, 2, 4, status, 3, {}},
        {"another command stays in state 4", 1, 3, 4, status, 4, {}},
        {"another length stays in state 5", 1, 2, 2, status, 5, {}},
        {"zero-length reply", 1, 1, 0, replyFrame(1), 9, {}},
        {"zero-length reply with a bad checksum", 1, 1, 0, {0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6C, 0xF1}, 7, {}},
        {"zero-length expected, data sent", 1, 1, 0, replyFrame(1, {0x05}), 5, {}},
        {"no start byte at all", 1, 2, 4, Bytes(status.begin() + 1, status.end()), 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandPacket record = makeRecord(c.cmd, {}, c.replyLength);
        // The address is set after makeRecord, so the same status frame, which carries address 1,
        // no longer matches.
        record.address = c.address;
        feedStates(record, c.bytes);
        EXPECT_EQ(record.parseState, c.state);
        if (c.state == 9)
        {
            EXPECT_EQ(replyOf(record, int(c.reply.size())), c.reply);
        }
    }
}

TEST(ReplyParser, ASkippedHighByteLetsTheNextDataByteTakeItsPlace)
{
    // The checksum counts only the stored bytes, so the frame stays valid without 0x90.
    Bytes frame = replyFrame(35, {1, 2, 3, 4, 5, 6, 7, 0});
    frame.insert(frame.begin() + 8, 0x90);
    CommandPacket record = makeRecord(35, {}, 8);
    feedStates(record, frame);
    EXPECT_EQ(record.parseState, 9);
    EXPECT_EQ(replyOf(record, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST(ReplyParser, ABlockReplyForAnotherBlockDoesNotComplete)
{
    Bytes block(16, 0x11);
    // The read reply carries program, block index and sixteen 0x11 bytes, eighteen in all,
    // matching replyLength 18.
    auto readReply = [&](std::uint8_t program, std::uint8_t blockIndex) {
        Bytes data{program, blockIndex};
        data.insert(data.end(), block.begin(), block.end());
        return replyFrame(27, data);
    };
    struct Case
    {
        const char* name;
        std::uint8_t cmd;
        Bytes request;
        std::uint8_t replyLength;
        Bytes bytes;
        int state;
    };
    // For commands 27 and 26, the first two reply bytes must match the first two request bytes. A
    // mismatch sends the parser back to state 0, so a correct frame that follows can still
    // complete it, as the fourth case shows.
    const Case cases[] = {
        {"read, the block asked for", 27, {5, 12}, 18, readReply(5, 12), 9},
        {"read, another block", 27, {5, 12}, 18, readReply(5, 11), 0},
        {"read, another program", 27, {5, 12}, 18, readReply(4, 12), 0},
        {"read, a late reply and then the right one", 27, {5, 12}, 18,
         [&] {
             Bytes both = readReply(5, 11);
             const Bytes right = readReply(5, 12);
             both.insert(both.end(), right.begin(), right.end());
             return both;
         }(),
         9},
        {"write, the block asked for", 26, {5, 12}, 2, replyFrame(26, {5, 12}), 9},
        {"write, another block", 26, {5, 12}, 2, replyFrame(26, {5, 11}), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandPacket record = makeRecord(c.cmd, c.request, c.replyLength);
        feedStates(record, c.bytes);
        EXPECT_EQ(record.parseState, c.state);
        if (c.state == 9)
        {
            // On completion the first two reply bytes echo the program and block that were asked
            // for.
            EXPECT_EQ(record.reply[0], c.request[0]);
            EXPECT_EQ(record.reply[1], c.request[1]);
        }
    }
}
