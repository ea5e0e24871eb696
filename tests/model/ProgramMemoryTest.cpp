/*
 * Tests how CLocalDevice packs its live settings into stored program memory and unpacks them on
 * recall. Each program is a run of 16-byte blocks: each output owns four (two of EQ, two of
 * channel settings), followed by a name block and a global block holding input gains, links,
 * layout and a valid byte. Values above 127 are split into seven-bit pairs, high byte first, and
 * codes are clamped into range on store and on recall, keeping every stored byte below 0x80. Tests
 * work through IDEVICE calls, helpers from DeviceImage.h and a fixture observer that records each
 * refresh broadcast.
 */
#include "device/CLocalDevice.h"
#include "tests/model/DeviceImage.h"
#include "tests/model/RecordingObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Refreshes = std::vector<Refresh>;

// Copies exactly kProgramNameLength bytes with no terminator, so every caller passes a name padded
// with spaces to that full length.
std::vector<char> nameOf(const char* text) { return std::vector<char>(text, text + kProgramNameLength); }

void store(IDEVICE& d, int program, const char* text)
{
    std::vector<char> name = nameOf(text);
    d.storeProgram(program, name.data());
}

// Returns all kProgramNameLength bytes, padding included, so tests compare against padded strings.
std::string programNameOf(const IDEVICE& d, int program)
{
    char name[kProgramNameLength];
    d.programName(program, name);
    return std::string(name, kProgramNameLength);
}

class ProgramMemoryTest : public ::testing::Test
{
protected:
    // Registering in the constructor puts every broadcast of a test into observer.refreshes; the
    // destructor body unregisters it while device and observer are both still alive.
    ProgramMemoryTest() { device.addObserver(&observer); }
    ~ProgramMemoryTest() override { device.removeObserver(&observer); }

    CLocalDevice device;
    RecordingObserver observer;
};

TEST_F(ProgramMemoryTest, StoreBroadcastsNameThenStore)
{
    store(device, 4, "Stage Left      ");
    // The name broadcast comes before the store broadcast, each carrying the program number as its
    // first argument.
    EXPECT_EQ(observer.refreshes, (Refreshes{{30, 4, 0}, {28, 4, 0}}));
    EXPECT_TRUE(device.isProgramValid(4));
    EXPECT_EQ(programNameOf(device, 4), "Stage Left      ");
}

TEST_F(ProgramMemoryTest, StoreWritesInputsLinksLayoutAndValidByteIntoBlock25)
{
    // Recalling this block sets the live input gains to 70 and 90, so the store below has known
    // inputs to write back.
    ProgramBlock crafted{70, 90, 1, 0, 'Z', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    device.setProgramBlock(9, kGlobalBlock, crafted.data());
    device.recallProgram(9);
    ASSERT_EQ(device.inputGain(0), 70);
    ASSERT_EQ(device.inputGain(1), 90);

    ProgramBlock dirty;
    dirty.fill(0x55);
    device.setProgramBlock(3, kGlobalBlock, dirty.data()); // the store clears the whole block first
    store(device, 3, "Block 25        ");
    // Bytes 0 and 1 hold the input gains, 2 the output link, 3 the layout, 4 the valid byte 'Z', 5
    // the input link; bytes 6 to 15 come back zero, so none of the 0x55 filler survives.
    EXPECT_EQ(blockOf(device, 3, kGlobalBlock), (ProgramBlock{70, 90, 1, 0, 'Z', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Writes every field of output 4 and checks blocks 16 to 19 byte for byte.
TEST_F(ProgramMemoryTest, PackedOutputFollowsTheBlockLayout)
{
    const int ch = 4;
    device.setOutputGain(ch, 91);
    device.setOutputPhase(ch, 1);
    device.setOutputDelay(ch, 336);
    device.setHPFFreq(ch, 129);
    device.setHPFSlope(ch, 27);
    device.setLPFFreq(ch, 394);
    device.setLPFSlope(ch, 11);
    device.setLimiterThreshold(ch, 35);
    device.setLimiterAttack(ch, 99);
    device.setLimiterHold(ch, 100);
    device.setLimiterRelease(ch, 98);
    device.setOutputName(ch, 28);
    device.setOutputSource(ch, 3);
    device.setOutputMute(ch, 1);
    const int freqs[kEqBandCount] = {35, 127, 128, 300, 394};
    const int gains[kEqBandCount] = {0, 127, 128, 200, 240};
    for (int band = 0; band < kEqBandCount; ++band)
    {
        device.setEQType(ch, band, 2);
        device.setEQPoint(ch, band, freqs[band], gains[band], 20 * band);
    }
    device.setEQType(ch, 2, 1); // Low-Shelf, frequency 128 stays
    device.setEQBypass(ch, 2, 1);
    device.setEQType(ch, 4, 0); // High-Shelf, frequency 394 stays

    store(device, 2, "Layout          ");

    // Each band takes six bytes: frequency pair, gain pair, Q, then one byte of type and bypass.
    // Five bands fill 30 of 32 bytes, so band 2's Q and type byte spill into block 17. In 0x11 the
    // low bits give type 1 and the 0x10 bit the bypass.
    const ProgramBlock eqFirst = {0, 35, 0, 0, 0, 2,       // band 0: 35, gain 0, Q 0, PEQ
                                  0, 127, 0, 127, 20, 2,   // band 1: 127, gain 127, Q 20
                                  1, 0, 1, 0};             // band 2: 128, gain 128 ...
    const ProgramBlock eqSecond = {40, 0x11,               // ... Q 40, Low-Shelf + bypass
                                   2, 44, 1, 72, 60, 2,    // band 3: 300, gain 200, Q 60
                                   3, 10, 1, 112, 80, 0,   // band 4: 394, gain 240, Q 80, High-Shelf
                                   0, 0};
    // Delay 336 packs as {2, 80}, high-pass 129 as {1, 1} and low-pass 394 as {3, 10}; mute alone
    // opens block 19.
    const ProgramBlock channelFirst = {91, 1, 2, 80, 1, 1, 27, 3, 10, 11, 35, 99, 100, 98, 28, 3};
    const ProgramBlock channelSecond = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(blockOf(device, 2, 16), eqFirst);
    EXPECT_EQ(blockOf(device, 2, 17), eqSecond);
    EXPECT_EQ(blockOf(device, 2, 18), channelFirst);
    EXPECT_EQ(blockOf(device, 2, 19), channelSecond);

    // Recalling the program into a fresh image gives every value back.
    CLocalDevice other;
    // Copying every block into a fresh device and recalling it must rebuild the whole live image,
    // not only the fields checked below.
    for (int block = 0; block < kProgramBlockCount; ++block)
        other.setProgramBlock(2, block, blockOf(device, 2, block).data());
    other.recallProgram(2);
    EXPECT_EQ(liveImage(other), liveImage(device));
    EXPECT_EQ(other.eqType(ch, 2), 1);
    EXPECT_EQ(other.eqBypass(ch, 2), 1);
    EXPECT_EQ(other.eqFreq(ch, 4), 394);
    EXPECT_EQ(other.outputDelay(ch), 336);
    EXPECT_EQ(other.eqGain(ch, 4), 240);
}

TEST_F(ProgramMemoryTest, SevenBitPairsSplitHighByteFirst)
{
    struct Row
    {
        const char* what;
        std::function<void(IDEVICE&)> set;
        int block, byte;
        std::uint8_t high, low;
    };
    // Each pair is value / 128 then value % 128: 394 gives {3, 10}, 336 gives {2, 80}, 240 gives
    // {1, 112}, 300 gives {2, 44}, and 127 fits the low byte alone as {0, 127}. Blocks follow 4 ×
    // output: output 5's EQ starts at block 20, its delay at block 22.
    const Row rows[] = {
        {"eq frequency 394", [](IDEVICE& d) { d.setEQFreq(0, 0, 394); }, 0, 0, 3, 10},
        {"delay 336", [](IDEVICE& d) { d.setOutputDelay(0, 336); }, 2, 2, 2, 80},
        {"eq gain 240", [](IDEVICE& d) { d.setEQGain(1, 1, 240); }, 4, 8, 1, 112},
        {"eq gain 128", [](IDEVICE& d) { d.setEQGain(5, 0, 128); }, 20, 2, 1, 0},
        {"low-pass 127", [](IDEVICE& d) { d.setLPFFreq(3, 127); }, 14, 7, 0, 127},
        {"delay 10", [](IDEVICE& d) { d.setOutputDelay(5, 10); }, 22, 2, 0, 10},
        {"high-pass 300", [](IDEVICE& d) { d.setHPFFreq(2, 300); }, 10, 4, 2, 44},
    };
    // Each row uses a fresh device, so only the one field set by the row differs from the
    // defaults.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        row.set(d);
        // The live image is taken before the store, so the recall into the other device is
        // compared with the settings that were packed.
        const std::vector<int> live = liveImage(d);
        store(d, 1, "Pairs           ");
        const ProgramBlock b = blockOf(d, 1, row.block);
        EXPECT_EQ(b[std::size_t(row.byte)], row.high);
        EXPECT_EQ(b[std::size_t(row.byte + 1)], row.low);

        CLocalDevice other;
        for (int block = 0; block < kProgramBlockCount; ++block)
            other.setProgramBlock(1, block, blockOf(d, 1, block).data());
        other.recallProgram(1);
        EXPECT_EQ(liveImage(other), live);
    }
}

TEST_F(ProgramMemoryTest, MuteSitsAloneInTheSecondChannelBlock)
{
    device.setOutputMute(3, 1);
    store(device, 6, "Mute            ");
    // Output 3's second channel block is 4 × 3 + 3 = 15; mute is its only byte. Storing unmuted
    // over the same slot must leave the block all zeros.
    EXPECT_EQ(blockOf(device, 6, 15), (ProgramBlock{1}));
    device.setOutputMute(3, 0);
    store(device, 6, "Mute            ");
    EXPECT_EQ(blockOf(device, 6, 15), ProgramBlock{});
}

TEST_F(ProgramMemoryTest, DeleteEmptiesTheSlotButKeepsItsBytes)
{
    store(device, 5, "Delete Me       ");
    observer.clear();
    device.deleteProgram(5);
    // The observer was cleared after the store, so only the delete broadcast is checked.
    EXPECT_EQ(observer.refreshes, (Refreshes{{33, 5, 0}}));
    EXPECT_FALSE(device.isProgramValid(5));
    // Only validity is dropped: programName shows blanks, yet block 24 still holds the stored
    // name.
    EXPECT_EQ(programNameOf(device, 5), std::string(16, ' '));
    const ProgramBlock name = blockOf(device, 5, kNameBlock);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Delete Me       ");
}

TEST_F(ProgramMemoryTest, NamesAreCopiedIntoBlock24AndShownOnlyForValidPrograms)
{
    device.setProgramName(7, "Only A Name     ");
    // Naming alone broadcasts just this refresh and does not mark the slot valid.
    EXPECT_EQ(observer.refreshes, (Refreshes{{30, 7, 0}}));
    EXPECT_EQ(programNameOf(device, 7), std::string(16, ' ')); // slot 7 is still empty
    device.setProgramValid(7, true);
    EXPECT_EQ(programNameOf(device, 7), "Only A Name     ");
    // The valid byte of the global block is 'Z' for a valid slot and 0 otherwise.
    EXPECT_EQ(blockOf(device, 7, kGlobalBlock)[kGlobalValid], 'Z');
    device.setProgramValid(7, false);
    EXPECT_EQ(blockOf(device, 7, kGlobalBlock)[kGlobalValid], 0);

    // Bytes of 0x7F or more are blanked, as on the wire; control bytes are kept.
    device.setProgramName(7, "Caf\xE9 \x7F\x01         ");
    const ProgramBlock name = blockOf(device, 7, kNameBlock);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Caf   \x01         ");
}

TEST_F(ProgramMemoryTest, RecallLoadsEvenAnEmptySlotAndLeavesSessionStateAlone)
{
    device.setOutputGain(1, 10);
    device.setInputGain(0, 10);
    device.setOutputLevel(1, 55);
    device.setInputLevel(0, 44);
    device.setCurrentOutput(3);
    device.setCurrentBand(2);
    device.setConnected(1);
    device.setLocked(2, "pass");
    device.setDeviceAddress(7);
    device.setDelayUnit(1);
    device.setIdle(true);
    observer.clear();

    ASSERT_FALSE(device.isProgramValid(17));
    // The slot was never stored, yet recall still loads it: gains become 80, while levels,
    // selection, connection, lock, address, delay unit and idle flag keep the values set above.
    device.recallProgram(17);

    EXPECT_EQ(observer.refreshes, (Refreshes{{46, 17, 1}}));
    EXPECT_EQ(device.outputGain(1), 80);
    EXPECT_EQ(device.inputGain(0), 80);
    EXPECT_EQ(device.outputLevel(1), 55);
    EXPECT_EQ(device.inputLevel(0), 44);
    EXPECT_EQ(device.currentOutput(), 3);
    EXPECT_EQ(device.currentBand(), 2);
    EXPECT_EQ(device.isConnected(), 1);
    EXPECT_EQ(device.lockState(), 2);
    EXPECT_EQ(device.deviceAddress(), 7);
    EXPECT_EQ(device.delayUnit(), 1);
    EXPECT_TRUE(device.isIdle());
}

// Bytes a device or a file might hold that lie outside the codes' ranges.
TEST_F(ProgramMemoryTest, UnpackClampsEveryCodeIntoItsRange)
{
    // Each row writes its bytes at the given block and byte of program 0, recalls them, then
    // checks the clamped code.
    struct Row
    {
        const char* what;
        int block, byte;
        std::vector<std::uint8_t> bytes;
        std::function<int(const IDEVICE&)> get;
        int expected;
    };
    // Pairs combine as high × 128 + low before clamping: {127, 127} is 16383 and {3, 11} is 395,
    // both clamped to 394; {2, 0} is 256, clamped to 240; delay {2, 81} is 337, clamped to 336.
    // Type 2 is expected from both 0x0F and 0x73, and bypass 1 from 0x73, whose 0x10 bit is set.
    const Row rows[] = {
        {"eq frequency", 0, 0, {127, 127}, [](const IDEVICE& d) { return d.eqFreq(0, 0); }, 394},
        {"eq frequency 395", 0, 6, {3, 11}, [](const IDEVICE& d) { return d.eqFreq(0, 1); }, 394},
        {"eq gain", 0, 8, {2, 0}, [](const IDEVICE& d) { return d.eqGain(0, 1); }, 240},
        {"eq q", 1, 0, {101}, [](const IDEVICE& d) { return d.eqQ(0, 2); }, 100},
        {"eq type", 1, 7, {0x0F}, [](const IDEVICE& d) { return d.eqType(0, 3); }, 2},
        {"eq bypass", 1, 7, {0x73}, [](const IDEVICE& d) { return d.eqBypass(0, 3); }, 1},
        {"eq type beside bypass", 1, 7, {0x73}, [](const IDEVICE& d) { return d.eqType(0, 3); }, 2},
        {"gain", 2, 0, {93}, [](const IDEVICE& d) { return d.outputGain(0); }, 92},
        {"phase", 2, 1, {5}, [](const IDEVICE& d) { return d.outputPhase(0); }, 1},
        {"delay", 2, 2, {2, 81}, [](const IDEVICE& d) { return d.outputDelay(0); }, 336},
        {"high-pass", 2, 4, {127, 0}, [](const IDEVICE& d) { return d.hpfFreq(0); }, 394},
        {"high-pass slope", 2, 6, {28}, [](const IDEVICE& d) { return d.hpfSlope(0); }, 27},
        {"low-pass", 2, 7, {4, 0}, [](const IDEVICE& d) { return d.lpfFreq(0); }, 394},
        {"low-pass slope", 2, 9, {127}, [](const IDEVICE& d) { return d.lpfSlope(0); }, 27},
        {"threshold", 2, 10, {36}, [](const IDEVICE& d) { return d.limiterThreshold(0); }, 35},
        {"attack", 2, 11, {100}, [](const IDEVICE& d) { return d.limiterAttack(0); }, 99},
        {"hold", 2, 12, {101}, [](const IDEVICE& d) { return d.limiterHold(0); }, 100},
        {"release", 2, 13, {100}, [](const IDEVICE& d) { return d.limiterRelease(0); }, 99},
        {"channel name", 2, 14, {29}, [](const IDEVICE& d) { return d.outputName(0); }, 28},
        {"source", 2, 15, {4}, [](const IDEVICE& d) { return d.outputSource(0); }, 3},
        {"mute", 3, 0, {2}, [](const IDEVICE& d) { return d.outputMute(0); }, 1},
        {"input A gain", 25, 0, {127}, [](const IDEVICE& d) { return d.inputGain(0); }, 92},
        {"input B gain", 25, 1, {100}, [](const IDEVICE& d) { return d.inputGain(1); }, 92},
        {"output link", 25, 2, {3}, [](const IDEVICE& d) { return d.outputLink(); }, 1},
        {"input link", 25, 5, {9}, [](const IDEVICE& d) { return d.inputLink(); }, 1},
        {"byte of 0x80 or more", 2, 0, {0xC8}, [](const IDEVICE& d) { return d.outputGain(0); }, 92},
        {"layout above 0x7F", 25, 3, {0x80}, [](const IDEVICE& d) { return d.pairedOutput(0); }, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        ProgramBlock b = blockOf(d, 0, row.block);
        // Only the row's bytes change; the rest of the block keeps what the fresh device held for
        // program 0.
        std::copy(row.bytes.begin(), row.bytes.end(), b.begin() + row.byte);
        d.setProgramBlock(0, row.block, b.data());
        d.recallProgram(0);
        EXPECT_EQ(row.get(d), row.expected);
        // Stored again, every byte of the program fits on the wire.
        store(d, 1, "Clamped         ");
        // Packing clamps again, so no byte reaches 0x80 even after an out-of-range read.
        for (std::uint8_t byte : programBytes(d, 1))
            EXPECT_LT(byte, 0x80);
    }
}

TEST_F(ProgramMemoryTest, PackingClampsValuesTheSettersKeptOutOfRange)
{
    // Whatever these setters keep, the store must clamp: gain 200 returns as 92, delay 5000 as
    // 336, high-pass -20 as 0, mute 7 as 1.
    device.setOutputGain(0, 200);
    device.setOutputDelay(1, 5000);
    device.setEQGain(2, 0, 250);
    device.setEQQ(2, 1, 130);
    device.setLimiterHold(3, 255);
    device.setOutputName(4, 99);
    device.setOutputSource(5, 9);
    device.setOutputMute(5, 7);
    device.setHPFFreq(5, -20);
    store(device, 1, "Out Of Range    ");
    for (std::uint8_t byte : programBytes(device, 1))
        EXPECT_LT(byte, 0x80);
    // Recalling slot 1 into the same device replaces the out-of-range live values with the clamped
    // stored ones.
    device.recallProgram(1);
    EXPECT_EQ(device.outputGain(0), 92);
    EXPECT_EQ(device.outputDelay(1), 336);
    EXPECT_EQ(device.eqGain(2, 0), 240);
    EXPECT_EQ(device.eqQ(2, 1), 100);
    EXPECT_EQ(device.limiterHold(3), 100);
    EXPECT_EQ(device.outputName(4), 28);
    EXPECT_EQ(device.outputSource(5), 3);
    EXPECT_EQ(device.outputMute(5), 1);
    EXPECT_EQ(device.hpfFreq(5), 0);
}

// A random image within every range, the filters in order and shelves on their side.
void randomImage(IDEVICE& d, std::mt19937& rng)
{
    // A fresh distribution per call gives a uniform pick from 0 to max inclusive.
    auto pick = [&](int max) { return std::uniform_int_distribution<int>(0, max)(rng); };
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        d.setOutputName(ch, pick(28));
        d.setOutputSource(ch, pick(3));
        d.setOutputGain(ch, pick(92));
        d.setOutputMute(ch, pick(1));
        d.setOutputPhase(ch, pick(1));
        d.setOutputDelay(ch, pick(336));
        const int a = pick(394), b = pick(394);
        // Low-pass goes to 394 first, so the high-pass set next never lies above the current
        // low-pass; the low-pass then drops to the larger pick, keeping high-pass at or below
        // low-pass.
        d.setLPFFreq(ch, 394);
        d.setHPFFreq(ch, std::min(a, b));
        d.setLPFFreq(ch, std::max(a, b));
        d.setHPFSlope(ch, pick(27));
        d.setLPFSlope(ch, pick(27));
        for (int band = 0; band < kEqBandCount; ++band)
        {
            d.setEQType(ch, band, pick(2));
            d.setEQPoint(ch, band, pick(394), pick(240), pick(100));
            d.setEQBypass(ch, band, pick(1));
        }
        d.setLimiterThreshold(ch, pick(35));
        d.setLimiterAttack(ch, pick(99));
        d.setLimiterHold(ch, pick(100));
        d.setLimiterRelease(ch, pick(99));
    }
    d.setInputGain(0, pick(92));
    d.setInputGain(1, pick(92));
}

TEST_F(ProgramMemoryTest, RandomImagesSurviveStoreTransferAndRecall)
{
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(20241217);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        CLocalDevice source;
        // Link changes every round, layout every two rounds and input link every six, so each
        // twelve rounds cover all 2 × 3 × 2 combinations, five times over in sixty rounds.
        const int link = round % 2, layout = (round / 2) % 3, inputLink = (round / 6) % 2;
        setLinkAndLayout(source, link, layout);
        source.setOutputLink(0); // fill every output independently
        randomImage(source, rng);
        source.setOutputLink(link);
        if (inputLink)
            source.setInputLink(1);
        const int program = round % kProgramCount;
        store(source, program, "Random          ");

        CLocalDevice target;
        for (int block = 0; block < kProgramBlockCount; ++block)
            target.setProgramBlock(program, block, blockOf(source, program, block).data());
        target.recallProgram(program);
        EXPECT_EQ(liveImage(target), liveImage(source));
        // Storing the recalled image again must give the same bytes as the source program, so
        // packing and unpacking agree in both directions.
        store(target, program, "Random          ");
        EXPECT_EQ(programBytes(target, program), programBytes(source, program));
    }
}

TEST_F(ProgramMemoryTest, RandomValidBlocksSurviveRecallAndStore)
{
    std::mt19937 rng(7);
    // Codes are drawn straight as bytes within range; pair splits v into v >> 7 and v & 0x7F, so
    // 336 becomes {2, 80}.
    auto pick = [&](int max) { return std::uint8_t(std::uniform_int_distribution<int>(0, max)(rng)); };
    auto pair = [&](std::uint8_t* at, int max) {
        const int v = std::uniform_int_distribution<int>(0, max)(rng);
        at[0] = std::uint8_t(v >> 7);
        at[1] = std::uint8_t(v & 0x7F);
    };
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        CLocalDevice d;
        // Programs 1 to 16 are used in turn.
        const int program = 1 + round % 16;
        for (int ch = 0; ch < kOutputCount; ++ch)
        {
            // kPairSize bytes cover two consecutive blocks, written half by half below at
            // eqPairBlock(ch) and channelPairBlock(ch).
            std::uint8_t eq[kPairSize] = {};
            for (int band = 0; band < kEqBandCount; ++band)
            {
                std::uint8_t* at = eq + band * kEqBandStride;
                pair(at + kEqFreqHigh, 394);
                pair(at + kEqGainHigh, 240);
                at[kEqQ] = pick(100);
                // Type 0 to 2 sits in the low bits and bypass adds 16, as in the 0x11 packed
                // above.
                at[kEqTypeBypass] = std::uint8_t(pick(2) + 16 * pick(1));
            }
            std::uint8_t chan[kPairSize] = {};
            chan[kChGain] = pick(92);
            chan[kChPhase] = pick(1);
            pair(chan + kChDelayHigh, 336);
            pair(chan + kChHpfFreqHigh, 394);
            chan[kChHpfSlope] = pick(27);
            pair(chan + kChLpfFreqHigh, 394);
            chan[kChLpfSlope] = pick(27);
            chan[kChLimThreshold] = pick(35);
            chan[kChLimAttack] = pick(99);
            chan[kChLimHold] = pick(100);
            chan[kChLimRelease] = pick(99);
            chan[kChName] = pick(28);
            chan[kChSource] = pick(3);
            chan[kChMute] = pick(1);
            for (int half = 0; half < 2; ++half)
            {
                d.setProgramBlock(program, eqPairBlock(ch) + half, eq + half * kProgramBlockSize);
                d.setProgramBlock(program, channelPairBlock(ch) + half, chan + half * kProgramBlockSize);
            }
        }
        const ProgramBlock name = {'R', 'a', 'n', 'd', 'o', 'm', ' ', 'B', 'l', 'o', 'c', 'k', 's', ' ', ' ', ' '};
        d.setProgramBlock(program, kNameBlock, name.data());
        // Two input gains, output link, any layout code up to 127, the valid byte 'Z' and the
        // input link; the other ten bytes stay zero.
        const ProgramBlock global = {pick(92), pick(92), pick(1), pick(127), 'Z', pick(1)};
        d.setProgramBlock(program, kGlobalBlock, global.data());
        const std::vector<std::uint8_t> before = programBytes(d, program);

        d.recallProgram(program);
        store(d, program, "Random Blocks   ");
        // Every byte was within range, so recall then store must give back the same program bytes
        // exactly.
        EXPECT_EQ(programBytes(d, program), before);
    }
}

} // namespace
