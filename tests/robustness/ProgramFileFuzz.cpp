/*
 * Checks one fuzz input against the device model's program-file handling. The header bytes choose
 * the transfers, the program numbers and a seed for the starting state; the rest is written as the
 * file. check sets up a CLocalDevice in a mixed state and opens the file. It then performs one or
 * two reads and compares each result with an expectation derived from the bytes: an open succeeds
 * exactly when the first program's bytes are all below 0x80, and a read succeeds when its program
 * exists, the file opened, and enough seven-bit bytes remain. Snapshots taken before and after
 * each step show what changed, and a RefreshLog observer records what was broadcast. generate
 * produces inputs at boundary and random lengths, made of real packed programs or random bytes.
 */
#include "ProgramFileFuzz.h"

#include "ImageValues.h"

#include "device/CLocalDevice.h"
#include "device/CommandCode.h"
#include "device/IDISPWIDGET.h"
#include "device/ProgramBlock.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace filefuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Refresh
{
    int cmd;
    int arg1;
    int arg2;
};

// An observer that records every refresh call, so check can verify exactly what an open or read
// broadcast. Time-outs are ignored.
struct RefreshLog : IDISPWIDGET
{
    void refresh(int cmd, int arg1, int arg2) override { refreshes.push_back({cmd, arg1, arg2}); }
    void timeOut() override {}
    // Cleared before each read, so only that read's broadcasts are judged.
    std::vector<Refresh> refreshes;
};

// The whole program memory and the live parameters.
struct Snapshot
{
    // Every program's bytes concatenated, with program p starting at p * kProgramSize, which is
    // how check locates the programs a read wrote.
    Bytes memory;
    std::vector<ImageValue> live;
    // Each output's pairedOutput result, compared in sameLive as part of the live state.
    std::vector<int> partners;
};

// Fills the buffer one block at a time, placing block b at offset b * kProgramBlockSize.
Bytes programBytes(const CLocalDevice& device, int program)
{
    Bytes bytes(kProgramSize);
    for (int block = 0; block < kProgramBlockCount; ++block)
        device.programBlock(program, block, bytes.data() + block * kProgramBlockSize);
    return bytes;
}

Snapshot snapshotOf(const CLocalDevice& device)
{
    Snapshot s;
    for (int program = 0; program < kProgramCount; ++program)
    {
        const Bytes bytes = programBytes(device, program);
        s.memory.insert(s.memory.end(), bytes.begin(), bytes.end());
    }
    s.live = imageValues(device);
    for (int ch = 0; ch < kOutputCount; ++ch)
        s.partners.push_back(device.pairedOutput(ch));
    return s;
}

// Leaves memory out, because a successful read must change it. Callers compare memory separately.
bool sameLive(const Snapshot& a, const Snapshot& b)
{
    return differences(a.live, b.live).empty() && a.partners == b.partners;
}

// A starting state with something in every corner: live parameters, stored programs, and
// programs holding any seven-bit bytes (as a file read may have left them).
void prepare(CLocalDevice& device, std::uint8_t seed)
{
    // The seed is a single header byte, so there are only 256 distinct starting states.
    std::mt19937 random(seed);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int program = 0; program < kProgramCount; ++program)
    {
        // Case 0 stores a program built from random settings, and case 1 fills the blocks with raw
        // seven-bit bytes. Cases 2 and 3 leave the program as it was, so about half of the
        // programs are untouched.
        switch (pick(0, 3))
        {
        case 0:
        {
            randomizeParameters(device, random);
            device.setOutputLink(pick(0, 1));
            char name[kProgramNameLength];
            for (char& c : name)
                c = char(pick(0x20, 0x7E));
            device.storeProgram(program, name);
            break;
        }
        case 1:
            for (int block = 0; block < kProgramBlockCount; ++block)
            {
                ProgramBlock bytes;
                for (std::uint8_t& b : bytes)
                    b = std::uint8_t(pick(0, 0x7F));
                device.setProgramBlock(program, block, bytes.data());
            }
            break;
        default:
            break;
        }
    }
    // The final randomization makes the live parameters differ from every stored program, so any
    // read that leaked into the live state would show.
    randomizeParameters(device, random);
}

struct Transfer
{
    bool all;
    int program;
};

// Treats choice as two base-(kProgramCount+2) digits, each shifted down by one. Choice 0 gives
// first = -1, and choice kProgramCount+1 gives first = kProgramCount. kind % 4 picks one of four
// patterns: a single read, a whole collection, two singles, or a collection followed by a single.
std::vector<Transfer> transfersOf(std::uint8_t kind, std::uint8_t choice)
{
    // Numbers -1 and 18 name no program: such a read must fail and change nothing.
    const int first = choice % (kProgramCount + 2) - 1;
    const int second = (choice / (kProgramCount + 2)) % (kProgramCount + 2) - 1;
    switch (kind % 4)
    {
    case 0:
        return {{false, first}};
    case 1:
        return {{true, 0}};
    case 2:
        return {{false, first}, {false, second}};
    default:
        return {{true, 0}, {false, first}};
    }
}

std::string describe(const Transfer& t, std::size_t position, std::size_t size)
{
    return (t.all ? std::string("reading all programs") : "reading program " + std::to_string(t.program)) +
           " at byte " + std::to_string(position) + " of " + std::to_string(size) + ": ";
}

// After a successful read: every program byte is below 0x80, the program recalls into values
// within their ranges, and packing those values gives them back unchanged.
std::string checkReadProgram(CLocalDevice& device, int program)
{
    // Recalling a program and packing into program 17 change both the live parameters and program
    // 17, which is why check takes a fresh snapshot before each transfer.
    const Snapshot now = snapshotOf(device);
    if (std::any_of(now.memory.begin(), now.memory.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return "a byte of 0x80 or more in the program memory";
    device.recallProgram(program);
    const std::vector<ImageValue> recalled = imageValues(device);
    if (const std::string out = firstValueOutOfRange(recalled); !out.empty())
        return "after recalling program " + std::to_string(program) + ", " + out;
    // Program 17 serves as a scratch slot for the round trip: pack the recalled values, check the
    // bytes, recall them, and compare.
    device.packLiveParameters(17);
    const Bytes packed = programBytes(device, 17);
    if (std::any_of(packed.begin(), packed.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return "packing the recalled program gives a byte of 0x80 or more";
    device.recallProgram(17);
    if (!differences(recalled, imageValues(device)).empty())
        return "packing and recalling program " + std::to_string(program) + " changes " +
               differences(recalled, imageValues(device)).front().name();
    return {};
}

bool writeFile(const QString& path, const std::uint8_t* bytes, std::size_t size)
{
    QFile file(path);
    // Truncate keeps an earlier, longer input from leaving a tail in the shared file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(bytes), qint64(size)) == qint64(size);
}

} // namespace

std::string check(const std::uint8_t* input, std::size_t size, const QString& folder, Coverage* coverage)
{
    // An input too short to hold the header has nothing to check, so it passes.
    if (size < kHeaderSize)
        return {};
    const std::uint8_t* content = input + kHeaderSize;
    const std::size_t length = size - kHeaderSize;
    const QString path = QDir(folder).filePath(QStringLiteral("fuzz.pro"));
    if (!writeFile(path, content, length))
        return "cannot write the test file";

    RefreshLog log; // outlives the device that tells it
    CLocalDevice device;
    prepare(device, input[2]);
    // Added after prepare, so the broadcasts from setting up the device are not logged.
    device.addObserver(&log);

    // The open looks at the first program only; a read looks at the bytes it reads.
    auto sevenBit = [content](std::size_t from, std::size_t count) {
        // On an empty range none_of is true, so an empty file is expected to open.
        return std::none_of(content + from, content + from + count, [](std::uint8_t b) { return b >= 0x80; });
    };
    const Snapshot beforeOpen = snapshotOf(device);
    const bool opened = device.openProgramFile(path, false);
    if (opened != sevenBit(0, std::min<std::size_t>(length, kProgramSize)))
        return opened ? "a file whose first program has a byte of 0x80 or more opened"
                      : "a file with a seven-bit first program did not open";
    if (!log.refreshes.empty())
        return "opening a file broadcast something";
    if (!sameLive(snapshotOf(device), beforeOpen) || snapshotOf(device).memory != beforeOpen.memory)
        return "opening a file changed the image";
    if (coverage && !opened)
        ++coverage->refusedOpens;

    // Advances only after a successful read. A failed read leaves the next transfer reading from
    // the same place in the file.
    std::size_t position = 0;
    for (const Transfer& t : transfersOf(input[0], input[1]))
    {
        const std::string where = describe(t, position, length);
        const std::size_t needed = t.all ? std::size_t(kCollectionSize) : std::size_t(kProgramSize);
        const bool named = t.all || (t.program >= 0 && t.program < kProgramCount);
        // For example, with length kProgramSize + 1, a first read of program 3 can succeed, but a
        // second single read at position kProgramSize finds only one byte left and must fail.
        const bool expected = named && opened && length - position >= needed && sevenBit(position, needed);
        const Snapshot before = snapshotOf(device);
        log.refreshes.clear();
        const bool read = t.all ? device.readAllProgramsFromFile() : device.readProgramFromFile(t.program);
        if (read != expected)
            return where + (read ? "succeeded without the bytes for it" : "failed although the bytes were there");
        const Snapshot after = snapshotOf(device);
        if (!sameLive(after, before))
            return where + "a read changed the live parameters";
        const int cmd = t.all ? CMD_ALL_FILE_TO_DEVICE : CMD_FILE_TO_DEVICE;

        if (!read)
        {
            if (coverage)
                ++coverage->failedReads;
            if (after.memory != before.memory)
                return where + "a failed read changed the program memory";
            const bool toldFailed = log.refreshes.size() == 1 && log.refreshes[0].cmd == cmd &&
                                    log.refreshes[0].arg2 == kTransferFailed;
            // A failed read of an existing program must send exactly one refresh carrying
            // kTransferFailed. For an unnamed number, either silence or that one refresh is
            // accepted.
            if (named ? !toldFailed : !(log.refreshes.empty() || toldFailed))
                return where + "a failed read was not announced as failed";
            continue;
        }

        if (coverage)
            ++coverage->succeededReads;
        // A whole-collection read fills kStoredProgramCount programs starting at
        // kFirstStoredProgram. A single read fills only its own program.
        const int first = t.all ? kFirstStoredProgram : t.program;
        const int count = t.all ? kStoredProgramCount : 1;
        const std::size_t programStart = std::size_t(first) * kProgramSize;
        const std::size_t programEnd = programStart + std::size_t(count) * kProgramSize;
        if (!std::equal(after.memory.begin() + std::ptrdiff_t(programStart),
                        after.memory.begin() + std::ptrdiff_t(programEnd), content + position))
            return where + "the program memory does not hold the file's bytes";
        // Every byte outside the written range must match the snapshot taken before the read.
        for (std::size_t i = 0; i < after.memory.size(); ++i)
            if ((i < programStart || i >= programEnd) && after.memory[i] != before.memory[i])
                return where + "a read changed another program (byte " + std::to_string(i) + ")";
        // A collection read must send one refresh with arg1 1 and arg2 0. A read of program 0 must
        // send nothing. Any other program must send one refresh naming that program.
        const bool announced = t.all ? log.refreshes.size() == 1 && log.refreshes[0].cmd == cmd &&
                                           log.refreshes[0].arg1 == 1 && log.refreshes[0].arg2 == 0
                               : t.program == 0 ? log.refreshes.empty()
                                                : log.refreshes.size() == 1 && log.refreshes[0].cmd == cmd &&
                                                      log.refreshes[0].arg1 == t.program && log.refreshes[0].arg2 == 0;
        if (!announced)
            return where + "a successful read was announced wrongly";
        position += needed;
        for (int program = first; program < first + count; ++program)
            if (const std::string broken = checkReadProgram(device, program); !broken.empty())
                return where + broken;
    }
    device.closeProgramFile();
    device.removeObserver(&log);
    return {};
}

std::vector<std::uint8_t> generate(std::mt19937& random)
{
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Bytes input = {std::uint8_t(pick(0, 255)), std::uint8_t(pick(0, 255)), std::uint8_t(pick(0, 255))};

    // Lengths placed on and around the 16-byte, program-size and collection-size boundaries, where
    // off-by-one handling would show.
    static const int kLengths[] = {0, 1, 15, 16, 17, kProgramSize - 16, kProgramSize - 1, kProgramSize,
                                   kProgramSize + 1, 2 * kProgramSize, kCollectionSize - 1, kCollectionSize,
                                   kCollectionSize + 1, kCollectionSize + kProgramSize, kCollectionSize + kProgramSize - 1};
    // One time in three the length is uniform up to a collection plus two programs; otherwise it
    // is taken from the boundary table.
    const int length = pick(0, 2) == 0 ? pick(0, kCollectionSize + 2 * kProgramSize)
                                       : kLengths[pick(0, int(std::size(kLengths)) - 1)];

    Bytes content;
    if (pick(0, 1) == 0)
    {
        // Packed programs of a model with random settings: real files.
        CLocalDevice source;
        // Each pass stores random settings into slot 1 and appends that program's packed bytes,
        // until the content is long enough. It is then cut to the exact length.
        while (int(content.size()) < length)
        {
            randomizeParameters(source, random);
            char name[kProgramNameLength];
            for (char& c : name)
                c = char(pick(0x20, 0x7E));
            source.storeProgram(1, name);
            const Bytes program = programBytes(source, 1);
            content.insert(content.end(), program.begin(), program.end());
        }
        content.resize(std::size_t(length));
    }
    else
    {
        content.resize(std::size_t(length));
        for (std::uint8_t& b : content)
            b = std::uint8_t(pick(0, 0x7F));
    }
    // A quarter of the non-empty contents get one to three bytes of 0x80 or more at random
    // positions. The positions may repeat.
    if (!content.empty() && pick(0, 3) == 0)
        for (int n = pick(1, 3); n > 0; --n)
            content[std::size_t(pick(0, length - 1))] = std::uint8_t(pick(0x80, 0xFF));

    input.insert(input.end(), content.begin(), content.end());
    return input;
}

} // namespace filefuzz
