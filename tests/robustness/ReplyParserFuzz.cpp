/*
 * Fuzzes the reply parser by driving CProtocol::parseByte one byte at a time over a record built
 * from five header bytes, and comparing the record after every byte with ReferenceParser, an
 * independent state machine fed the same byte. Each step checks the record's invariants: a state
 * in range, unchanged request fields, an index within the reply length, and no reply byte written
 * outside the reply length or at 0x80 or above. Records whose reply length exceeds kMaxReply skip
 * the reference and are checked only for these invariants. generate builds inputs that mix random
 * bytes with sound and spoilt frames so that both completion and refusal get exercised.
 */
#include "ReplyParserFuzz.h"

#include "device/CProtocol.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace replyfuzz {

namespace {

constexpr std::uint8_t kStart = 0xF7;
constexpr std::uint8_t kEnd = 0xF1;
constexpr std::uint8_t kFixed1 = 0x21;
constexpr std::uint8_t kFixed2 = 0x4A;
// Never a data byte (those are below 0x80): marks reply bytes the parser has not written.
constexpr std::uint8_t kUntouched = 0xA5;

// Header byte 0: 0..0x7F chooses a reply length 0..33; with the top bit set it chooses a
// length the records never expect (34..161), for which only memory safety is checked.
int replyLengthOf(std::uint8_t b)
{
    // With the top bit set the length always lands beyond the reply array: 0x85 gives 34 + 5 = 39.
    // Otherwise the byte wraps into 0..kMaxReply.
    return (b & 0x80) ? 34 + (b & 0x7F) : b % (CommandPacket::kMaxReply + 1);
}

// The parser as the frame table states it, kept apart from the product's code.
struct ReferenceParser
{
    // States 0 to 8 walk the frame and 9 means complete; state 7 waits for the checksum and state
    // 8 for the end byte.
    int state = 0;
    int index = 0;
    // Adds up every accepted byte after the start byte, the fixed bytes included; only the low
    // seven bits are ever compared.
    unsigned sum = 0;
    std::uint8_t reply[CommandPacket::kMaxReply];

    // Fills the reply with kUntouched so check can see exactly which bytes both parsers wrote.
    ReferenceParser() { std::memset(reply, kUntouched, sizeof reply); }

    void feed(std::uint8_t b, const CommandPacket& request)
    {
        // Data bytes are all below 0x80, so a start byte restarts the frame from any state, even
        // in the middle of the data.
        if (b == kStart)
            state = 0;
        const int length = request.replyLength;
        switch (state)
        {
        case 0:
            if (b == kStart)
            {
                index = 0;
                sum = 0;
                state = 1;
            }
            break;
        case 1:
            acceptIf(b == kFixed1, b, 2);
            break;
        case 2:
            acceptIf(b == kFixed2, b, 3);
            break;
        case 3:
            acceptIf(b == request.address, b, 4);
            break;
        case 4:
            acceptIf(b == request.cmd, b, 5);
            break;
        case 5:
            // A zero-length reply skips the data state and goes straight to the checksum.
            acceptIf(b == length, b, length == 0 ? 7 : 6);
            break;
        case 6:
            // Bytes of 0x80 or more are skipped inside the data without breaking the frame.
            if (b < 0x80)
            {
                sum += b;
                reply[index++] = b;
                if (index == length)
                    state = 7;
            }
            break;
        case 7:
            // A wrong checksum byte is ignored rather than resetting, so a later matching byte can
            // still advance the state.
            if (b == (sum & 0x7F))
                state = 8;
            break;
        case 8:
            if (b == kEnd)
                state = namesTheRequestedBlock(request) ? 9 : 0;
            break;
        default:
            break;
        }
    }

    void acceptIf(bool match, std::uint8_t b, int next)
    {
        // A byte that does not match leaves the state as it was, so the parser keeps waiting for
        // the expected byte.
        if (!match)
            return;
        sum += b;
        state = next;
    }

    // A block reply carries its program in byte 0 and its block in byte 1.
    bool namesTheRequestedBlock(const CommandPacket& request) const
    {
        // A reply shorter than two bytes cannot name a program and block, so it is accepted.
        if (request.replyLength < 2)
            return true;
        if (request.cmd == CMD_READ_BLOCK)
            return reply[0] == request.data[0] && reply[1] == request.data[1];
        // A write-block reply is matched on its block byte only.
        if (request.cmd == CMD_WRITE_BLOCK)
            return reply[1] == request.data[1];
        return true;
    }
};

std::string hexOf(const std::uint8_t* bytes, std::size_t count)
{
    std::ostringstream out;
    // Prints unpadded hex, so 0x0A appears as "a".
    out << std::hex;
    for (std::size_t i = 0; i < count; ++i)
        out << (i ? " " : "") << int(bytes[i]);
    return out.str();
}

// The fields the parser must never write.
std::string untouchedFieldsDiffer(const CommandPacket& now, const CommandPacket& before)
{
    if (now.cmd != before.cmd || now.address != before.address || now.length != before.length)
        return "the header fields changed";
    if (std::memcmp(now.data, before.data, sizeof now.data) != 0)
        return "the request data changed";
    if (now.replyLength != before.replyLength || now.tries != before.tries || now.waitMs != before.waitMs)
        return "the reply length, tries or wait changed";
    if (now.failed != before.failed || now.autoDelete != before.autoDelete ||
        now.restartChain != before.restartChain || now.next != before.next)
        return "the flags or the chain link changed";
    return {};
}

} // namespace

std::string check(const std::uint8_t* input, std::size_t size, Coverage* coverage)
{
    if (size < kHeaderSize)
        return {};
    // Header byte 0 sets the expected reply length and bytes 1 and 2 set the command and address;
    // bytes 3 and 4 become the two request data bytes the block checks compare against.
    auto record = std::make_unique<CommandPacket>();
    record->replyLength = std::uint8_t(replyLengthOf(input[0]));
    record->cmd = input[1];
    record->address = input[2];
    record->length = 2;
    record->data[0] = input[3];
    record->data[1] = input[4];
    record->tries = 3;
    record->waitMs = 100;
    std::memset(record->reply, kUntouched, sizeof record->reply);
    // A snapshot of every field taken before the first byte; untouchedFieldsDiffer compares
    // against it after each byte.
    const CommandPacket before = *record;

    // The reference's reply array holds kMaxReply bytes, so longer expected lengths never reach
    // it.
    const bool inContract = record->replyLength <= CommandPacket::kMaxReply;
    ReferenceParser reference;
    bool completedOnce = false;
    for (std::size_t at = kHeaderSize; at < size; ++at)
    {
        const std::uint8_t b = input[at];
        // Kept so a failure message shows the state the byte arrived in, and so the step into
        // completion can be told apart from staying complete.
        const int stateBefore = record->parseState;
        CProtocol::parseByte(record.get(), b);
        if (inContract)
            reference.feed(b, *record);

        // Where a broken rule was found; built only then.
        const auto where = [&] {
            std::ostringstream text;
            text << "byte " << at - kHeaderSize << " (0x" << std::hex << int(b) << ") in state " << std::dec
                 << stateBefore << ", reply length " << int(record->replyLength) << ", command "
                 << int(record->cmd) << ": ";
            return text.str();
        };
        const CommandPacket& r = *record;
        if (r.parseState < 0 || r.parseState > CProtocol::kStateComplete)
            return where() + "state " + std::to_string(r.parseState) + " is no parser state";
        if (const std::string changed = untouchedFieldsDiffer(r, before); !changed.empty())
            return where() + changed;
        if (r.index > r.replyLength)
            return where() + "the data index passed the reply length";
        // Bytes past the reply length must stay kUntouched, and any written byte must be a
        // seven-bit data byte.
        for (int i = 0; i < CommandPacket::kMaxReply; ++i)
        {
            const bool writable = i < r.replyLength;
            if (r.reply[i] != kUntouched && (!writable || r.reply[i] >= 0x80))
                return where() + "reply byte " + std::to_string(i) + " holds what no data byte can be";
        }
        if (!inContract)
            continue;

        if (r.parseState != reference.state)
            return where() + "state " + std::to_string(r.parseState) + ", the frame table says " +
                   std::to_string(reference.state);
        // The index and the running sum are compared only once a frame has started; before that
        // the parser may hold anything.
        if (reference.state >= 1 && r.index != reference.index)
            return where() + "data index " + std::to_string(r.index) + ", expected " +
                   std::to_string(reference.index);
        if (reference.state >= 1 && (r.checksum & 0x7F) != (reference.sum & 0x7F))
            return where() + "running checksum differs";
        if (std::memcmp(r.reply, reference.reply, sizeof r.reply) != 0)
            return where() + "reply bytes " + hexOf(r.reply, r.replyLength) + ", expected " +
                   hexOf(reference.reply, r.replyLength);

        // On entering the complete state the checksum is recomputed from the record's own fields
        // and reply, independently of both parsers.
        if (r.parseState == CProtocol::kStateComplete && stateBefore != CProtocol::kStateComplete)
        {
            unsigned sum = kFixed1 + kFixed2 + r.address + r.cmd + r.replyLength;
            for (int i = 0; i < r.replyLength; ++i)
                sum += r.reply[i];
            if ((sum & 0x7F) != (r.checksum & 0x7F))
                return where() + "a completed reply whose checksum is wrong";
            if (!reference.namesTheRequestedBlock(r))
                return where() + "a completed block reply for another block";
            if (coverage)
                ++coverage->completedByLength[std::size_t(r.replyLength)];
            completedOnce = true;
        }
        // The end byte arriving in state 8 but landing in state 0 means a sound frame was refused
        // because it named another block.
        if (coverage && stateBefore == 8 && b == kEnd && r.parseState == 0)
            ++coverage->blockRepliesRefused;
    }
    if (coverage)
    {
        // Counts inputs, not replies: several completions in one input add one.
        coverage->completed += completedOnce ? 1 : 0;
        coverage->bytes += int(size - kHeaderSize);
    }
    return {};
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both bounds are inclusive.
int uniform(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool chance(std::mt19937& random, double p)
{
    // True with probability p.
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p;
}

// A reply frame for the record; block replies name the requested block most of the time.
Bytes soundFrame(std::mt19937& random, const Bytes& header)
{
    const int length = replyLengthOf(header[0]);
    const std::uint8_t cmd = header[1];
    Bytes data(static_cast<std::size_t>(length));
    for (std::uint8_t& b : data)
        b = std::uint8_t(uniform(random, 0, 0x7F));
    // In 60% of the frames the block bytes copy the request, so frames for another block, which
    // the parser must refuse, also occur. The mask keeps them seven-bit.
    if ((cmd == CMD_READ_BLOCK || cmd == CMD_WRITE_BLOCK) && length >= 2 && chance(random, 0.6))
    {
        data[0] = header[3] & 0x7F;
        data[1] = header[4] & 0x7F;
    }
    Bytes frame = {kStart, kFixed1, kFixed2, header[2], cmd, std::uint8_t(length)};
    frame.insert(frame.end(), data.begin(), data.end());
    unsigned sum = 0;
    // The checksum starts after the start byte. For a zero-length reply with address 1 and command
    // 2 it is 0x21 + 0x4A + 1 + 2 + 0 = 0x6E.
    for (std::size_t i = 1; i < frame.size(); ++i)
        sum += frame[i];
    frame.push_back(std::uint8_t(sum & 0x7F));
    frame.push_back(kEnd);
    return frame;
}

// One of the ways a line spoils a frame.
void spoil(std::mt19937& random, Bytes& frame)
{
    // The frame must not be empty; generate stops spoiling once a cut leaves nothing.
    const std::size_t at = std::size_t(uniform(random, 0, int(frame.size()) - 1));
    switch (uniform(random, 0, 8))
    {
    case 0: // a flipped bit
        frame[at] ^= std::uint8_t(1u << uniform(random, 0, 7));
        break;
    case 1: // a lost byte
        frame.erase(frame.begin() + std::ptrdiff_t(at));
        break;
    case 2: // an extra byte
        frame.insert(frame.begin() + std::ptrdiff_t(at), std::uint8_t(uniform(random, 0, 255)));
        break;
    case 3: // a start byte in the middle
        frame.insert(frame.begin() + std::ptrdiff_t(at), kStart);
        break;
    case 4: // a byte of 0x80 or more among the data, which the parser skips
    {
        // For frames longer than 8 bytes the byte goes after the six header bytes and no later
        // than the checksum. With 12 bytes and at 5 the position is min(10, 11) = 10.
        const std::size_t inData = frame.size() > 8 ? std::min(frame.size() - 2, 6 + at % 8) : at;
        frame.insert(frame.begin() + std::ptrdiff_t(inData), std::uint8_t(uniform(random, 0x80, 0xFF)));
        break;
    }
    case 5: // a wrong checksum
        if (frame.size() >= 2)
            frame[frame.size() - 2] = std::uint8_t((frame[frame.size() - 2] + uniform(random, 1, 0x7F)) & 0x7F);
        break;
    case 6: // cut short
        // Keeps only the first at bytes; at 0 empties the frame.
        frame.resize(at);
        break;
    case 7: // another command, address or length
        if (frame.size() > 5)
            frame[std::size_t(uniform(random, 3, 5))] = std::uint8_t(uniform(random, 0, 0x7F));
        break;
    default: // sent twice
    {
        const Bytes once = frame;
        frame.insert(frame.end(), once.begin(), once.end());
        break;
    }
    }
}

} // namespace

std::vector<std::uint8_t> generate(std::mt19937& random)
{
    Bytes input(kHeaderSize);
    // In 90% of inputs the reply length stays within the contract; the rest test out-of-contract
    // lengths, which only get the memory checks.
    input[0] = chance(random, 0.9) ? std::uint8_t(uniform(random, 0, CommandPacket::kMaxReply))
                                   : std::uint8_t(0x80 | uniform(random, 0, 0x7F));
    const int pick = uniform(random, 0, 9);
    // A pick of 0 to 3 gives a read-block command (40%), 4 to 5 a write-block command (20%), 6 to
    // 8 any seven-bit code, and 9 any byte.
    input[1] = std::uint8_t(pick < 4 ? CMD_READ_BLOCK : pick < 6 ? CMD_WRITE_BLOCK
                                     : pick < 9 ? uniform(random, 0, 0x7F) : uniform(random, 0, 255));
    input[2] = chance(random, 0.85) ? 1 : std::uint8_t(uniform(random, 0, 255));
    input[3] = std::uint8_t(uniform(random, 0, 17));
    input[4] = std::uint8_t(uniform(random, 0, 25));

    // Each of 1 to 6 segments is random bytes, a sound frame, a frame spoilt one to three times,
    // or a run of start bytes. The odds are 1, 2, 2 and 1 in 6.
    const int segments = uniform(random, 1, 6);
    for (int s = 0; s < segments; ++s)
    {
        Bytes part;
        switch (uniform(random, 0, 5))
        {
        case 0:
            part.resize(std::size_t(uniform(random, 0, 24)));
            for (std::uint8_t& b : part)
                b = std::uint8_t(uniform(random, 0, 255));
            break;
        case 1:
        case 2:
            part = soundFrame(random, input);
            break;
        case 3:
        case 4:
            part = soundFrame(random, input);
            for (int n = uniform(random, 1, 3); n > 0 && !part.empty(); --n)
                spoil(random, part);
            break;
        default:
            part.assign(std::size_t(uniform(random, 1, 3)), kStart);
            break;
        }
        input.insert(input.end(), part.begin(), part.end());
    }
    return input;
}

} // namespace replyfuzz
