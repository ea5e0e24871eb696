/*
 * Exercises CLocalDevice, the in-memory IDEVICE model, through its setters, getters, program store
 * and observer broadcasts. The fixture keeps one device with a RecordingObserver attached for its
 * lifetime. Table tests build a fresh CLocalDevice and observer for each row, so rows cannot
 * affect one another. Output link and layout can only come from a program, so setLinkAndLayout
 * recalls a crafted program 0; the observer is then cleared so only the refreshes of the step
 * under test remain. The checks cover clamping, mirroring to the paired output, rejection of
 * out-of-range numbers, packing into program 0, and resets.
 */
#include "device/CLocalDevice.h"
#include "device/CommandCode.h"
#include "tests/model/DeviceImage.h"
#include "tests/model/RecordingObserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Refreshes = std::vector<Refresh>;

// The observer is removed in the destructor body, before either member is destroyed. Being
// declared after the device, the observer is destroyed first.
class LocalDevice : public ::testing::Test
{
protected:
    LocalDevice() { device.addObserver(&observer); }
    ~LocalDevice() override { device.removeObserver(&observer); }

    // Recalling the crafted program broadcasts refreshes, and the clear drops them so a test sees
    // only its own.
    void linkOutputs(int link, int layout)
    {
        setLinkAndLayout(device, link, layout);
        observer.clear();
    }

    CLocalDevice device;
    RecordingObserver observer;
};

TEST_F(LocalDevice, StartsAtTheDefaults)
{
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        SCOPED_TRACE(ch);
        EXPECT_EQ(device.outputGain(ch), 80);
        EXPECT_EQ(device.outputMute(ch), 0);
        EXPECT_EQ(device.outputPhase(ch), 0);
        EXPECT_EQ(device.outputDelay(ch), 0);
        EXPECT_EQ(device.outputLevel(ch), 0);
        EXPECT_EQ(device.hpfFreq(ch), 0);
        EXPECT_EQ(device.hpfSlope(ch), 7);
        EXPECT_EQ(device.lpfFreq(ch), 394);
        EXPECT_EQ(device.lpfSlope(ch), 7);
        for (int band = 0; band < kEqBandCount; ++band)
        {
            EXPECT_EQ(device.eqFreq(ch, band), 238);
            EXPECT_EQ(device.eqGain(ch, band), 120);
            EXPECT_EQ(device.eqQ(ch, band), 16);
            EXPECT_EQ(device.eqType(ch, band), 2);
            EXPECT_EQ(device.eqBypass(ch, band), 0);
        }
        EXPECT_EQ(device.limiterThreshold(ch), 30);
        EXPECT_EQ(device.limiterAttack(ch), 11);
        EXPECT_EQ(device.limiterHold(ch), 0);
        EXPECT_EQ(device.limiterRelease(ch), 11);
        EXPECT_EQ(device.outputName(ch), 0);
        EXPECT_EQ(device.outputSource(ch), 0);
    }
    for (int in = 0; in < kInputCount; ++in)
    {
        EXPECT_EQ(device.inputGain(in), 80);
        EXPECT_EQ(device.inputLevel(in), 0);
    }
    EXPECT_EQ(device.inputLink(), 0);
    EXPECT_EQ(device.isConnected(), 0);
    EXPECT_EQ(device.lockState(), 0);
    EXPECT_EQ(device.deviceAddress(), 1);
    EXPECT_EQ(device.outputView(), 1);
    EXPECT_EQ(device.currentOutput(), 0);
    EXPECT_EQ(device.currentBand(), 0);
    EXPECT_EQ(device.outputLink(), 0);
    EXPECT_EQ(device.delayUnit(), 0);
    EXPECT_FALSE(device.isIdle());
    // Under the default layout 0, output 0 is paired with output 2.
    EXPECT_EQ(device.pairedOutput(0), 2); // layout 0

    // Only program 0 starts valid; every other program starts invalid.
    EXPECT_TRUE(device.isProgramValid(0));
    for (int program = 1; program < kProgramCount; ++program)
        EXPECT_FALSE(device.isProgramValid(program)) << program;
    char name[kProgramNameLength];
    device.programName(0, name);
    // Names are 16 characters with no terminator, so the whole buffer is compared against 16
    // spaces.
    EXPECT_EQ(std::string(name, kProgramNameLength), std::string(16, ' '));
    const ProgramBlock global = blockOf(device, 0, kGlobalBlock);
    EXPECT_EQ(global, (ProgramBlock{80, 80, 0, 0, 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Each row gives the link, the input, the code sent, the resulting gains of inputs 0 and 1, and
// the expected refreshes. Code 100 is stored as 92 and −5 as 0. With the link on, the other input
// gets the same gain and a second refresh follows the one for the input that was set. Inputs 2 and
// −1 change nothing and broadcast nothing.
TEST_F(LocalDevice, InputGainClampsAndFollowsTheInputLink)
{
    struct Row
    {
        int link, input, code, gainA, gainB;
        Refreshes refreshes;
    };
    const Row rows[] = {
        {0, 0, 100, 92, 80, {{7, 0, 0}}},
        {0, 1, 50, 80, 50, {{7, 1, 0}}},
        {0, 0, -5, 0, 80, {{7, 0, 0}}},
        {1, 0, 100, 92, 92, {{7, 0, 0}, {7, 1, 0}}},
        {1, 1, 60, 60, 60, {{7, 1, 0}, {7, 0, 0}}},
        {1, 2, 60, 80, 80, {}},
        {0, -1, 60, 80, 80, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "link " << row.link << " input " << row.input << " code " << row.code);
        CLocalDevice d;
        RecordingObserver o;
        d.setInputLink(row.link);
        // The observer is attached after setInputLink, so the link's own refresh is not recorded.
        d.addObserver(&o);
        d.setInputGain(row.input, row.code);
        EXPECT_EQ(d.inputGain(0), row.gainA);
        EXPECT_EQ(d.inputGain(1), row.gainB);
        EXPECT_EQ(o.refreshes, row.refreshes);
        d.removeObserver(&o);
    }
}

// Switching the link, even off, copies input 0's gain (70) onto input 1 and refreshes input 1
// only. Any non-zero argument becomes 1 and any other becomes 0: 7 gives 1 and −3 gives 0.
TEST_F(LocalDevice, InputLinkCopiesInputAEitherWay)
{
    device.setInputGain(0, 70);
    device.setInputGain(1, 60);
    observer.clear();
    device.setInputLink(0);
    EXPECT_EQ(device.inputLink(), 0);
    EXPECT_EQ(device.inputGain(1), 70);
    EXPECT_EQ(observer.refreshes, (Refreshes{{7, 1, 0}}));

    device.setInputLink(7);
    EXPECT_EQ(device.inputLink(), 1);
    device.setInputLink(-3);
    EXPECT_EQ(device.inputLink(), 0);
}

// A new high-pass index is capped at the current low-pass, and a new low-pass index is raised to
// the current high-pass. For example, high-pass 300 against low-pass 250 stores 250. Low-pass is
// set first so the high-pass setup is checked against the intended low-pass.
TEST_F(LocalDevice, FilterFrequenciesKeepTheirOrder)
{
    struct Row
    {
        const char* what;
        int hpf, lpf; // set up before
        bool setHigh;
        int index, expected;
    };
    const Row rows[] = {
        {"high-pass above low-pass", 0, 250, true, 300, 250},
        {"high-pass below low-pass", 0, 250, true, 200, 200},
        {"high-pass equal to low-pass", 0, 250, true, 250, 250},
        {"low-pass below high-pass", 20, 394, false, 10, 20},
        {"low-pass above high-pass", 20, 394, false, 300, 300},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        d.setLPFFreq(1, row.lpf);
        d.setHPFFreq(1, row.hpf);
        if (row.setHigh)
            d.setHPFFreq(1, row.index);
        else
            d.setLPFFreq(1, row.index);
        EXPECT_EQ(row.setHigh ? d.hpfFreq(1) : d.lpfFreq(1), row.expected);
    }
}

// The link is off while the outputs are prepared, so nothing mirrors. Output 0's 300 is capped at
// its own low-pass of 250, and partner 2 takes that 250 even though its own low-pass is 100.
TEST_F(LocalDevice, PartnerTakesTheClampedFilterFrequencyUnchanged)
{
    linkOutputs(1, 0);
    device.setOutputLink(0);
    device.setLPFFreq(2, 100); // the partner's own low-pass does not limit what it receives
    device.setLPFFreq(0, 250);
    device.setOutputLink(1);
    device.setHPFFreq(0, 300);
    EXPECT_EQ(device.hpfFreq(0), 250);
    EXPECT_EQ(device.hpfFreq(2), 250);
}

// Type 0 cannot sit below index 238 and type 1 cannot sit above it, while type 2 takes any index.
// A type change moves an out-of-side frequency to 238: type 2 at 100 becomes 238 when switched to
// type 0. The start frequency is set while the band still has the default type 2, so it is stored
// unclamped.
TEST_F(LocalDevice, ShelfBandsStayOnTheirSideOfOneKilohertz)
{
    enum Op { Freq, Point, Type };
    struct Row
    {
        const char* what;
        int type, start;
        Op op;
        int value, expected;
    };
    const Row rows[] = {
        {"high-shelf freq below", 0, 238, Freq, 100, 238},
        {"high-shelf freq above", 0, 238, Freq, 300, 300},
        {"low-shelf freq above", 1, 238, Freq, 300, 238},
        {"low-shelf freq below", 1, 238, Freq, 100, 100},
        {"PEQ freq anywhere", 2, 238, Freq, 5, 5},
        {"high-shelf point below", 0, 238, Point, 100, 238},
        {"low-shelf point above", 1, 238, Point, 300, 238},
        {"PEQ point anywhere", 2, 238, Point, 394, 394},
        {"PEQ at 100 to high-shelf", 2, 100, Type, 0, 238},
        {"PEQ at 300 to low-shelf", 2, 300, Type, 1, 238},
        {"PEQ at 300 to high-shelf", 2, 300, Type, 0, 300},
        {"PEQ at 100 to low-shelf", 2, 100, Type, 1, 100},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        d.setEQFreq(3, 4, row.start);
        d.setEQType(3, 4, row.type);
        switch (row.op)
        {
        case Freq: d.setEQFreq(3, 4, row.value); break;
        // setEQPoint stores gain and Q even when its frequency is clamped.
        case Point: d.setEQPoint(3, 4, row.value, 130, 40); break;
        case Type: d.setEQType(3, 4, row.value); break;
        }
        EXPECT_EQ(d.eqFreq(3, 4), row.expected);
        if (row.op == Point)
        {
            EXPECT_EQ(d.eqGain(3, 4), 130);
            EXPECT_EQ(d.eqQ(3, 4), 40);
        }
    }
}

// A mirrored type change clamps each output by its own frequency. Output 0's 100 rises to 238,
// while partner 2's 300 is already on the allowed side and stays.
TEST_F(LocalDevice, MirroredTypeChangeClampsEachPartnerByItsOwnFrequency)
{
    linkOutputs(1, 0);
    device.setOutputLink(0);
    device.setEQFreq(0, 1, 100);
    device.setEQFreq(2, 1, 300);
    device.setOutputLink(1);
    device.setEQType(0, 1, 0);
    EXPECT_EQ(device.eqType(2, 1), 0);
    EXPECT_EQ(device.eqFreq(0, 1), 238);
    EXPECT_EQ(device.eqFreq(2, 1), 300);
}

// One row per parameter setter: how to set and read it, its refresh and whether it mirrors.
struct SetterRow
{
    const char* name;
    // Setters and getters go through IDEVICE, so the table exercises only the interface.
    std::function<void(IDEVICE&, int ch, int value)> set;
    std::function<int(const IDEVICE&, int ch)> get;
    // Chosen to differ from the default, so a stored value is visible.
    int value;
    // The command code of the single refresh that the setter must broadcast.
    int cmd;
    // When set, the refresh's second field is the band (kBand) instead of the output.
    bool byBand;
    // Whether the setter is copied onto the linked partner; source and mute are not.
    bool mirrored;
};

constexpr int kBand = 3;

const std::vector<SetterRow>& setterRows()
{
    // Built once on first use. The eq point getter packs frequency, gain and Q into one int, so
    // one comparison covers all three: 150, 100 and 50 give 15010050.
    static const std::vector<SetterRow> rows = {
        {"name", [](IDEVICE& d, int c, int v) { d.setOutputName(c, v); }, [](const IDEVICE& d, int c) { return d.outputName(c); }, 12, 24, false, true},
        {"source", [](IDEVICE& d, int c, int v) { d.setOutputSource(c, v); }, [](const IDEVICE& d, int c) { return d.outputSource(c); }, 2, 25, false, false},
        {"gain", [](IDEVICE& d, int c, int v) { d.setOutputGain(c, v); }, [](const IDEVICE& d, int c) { return d.outputGain(c); }, 70, 8, false, true},
        {"mute", [](IDEVICE& d, int c, int v) { d.setOutputMute(c, v); }, [](const IDEVICE& d, int c) { return d.outputMute(c); }, 1, 6, false, false},
        {"phase", [](IDEVICE& d, int c, int v) { d.setOutputPhase(c, v); }, [](const IDEVICE& d, int c) { return d.outputPhase(c); }, 1, 9, false, true},
        {"delay", [](IDEVICE& d, int c, int v) { d.setOutputDelay(c, v); }, [](const IDEVICE& d, int c) { return d.outputDelay(c); }, 300, 10, false, true},
        {"hpf freq", [](IDEVICE& d, int c, int v) { d.setHPFFreq(c, v); }, [](const IDEVICE& d, int c) { return d.hpfFreq(c); }, 100, 11, false, true},
        {"hpf slope", [](IDEVICE& d, int c, int v) { d.setHPFSlope(c, v); }, [](const IDEVICE& d, int c) { return d.hpfSlope(c); }, 20, 12, false, true},
        {"lpf freq", [](IDEVICE& d, int c, int v) { d.setLPFFreq(c, v); }, [](const IDEVICE& d, int c) { return d.lpfFreq(c); }, 300, 13, false, true},
        {"lpf slope", [](IDEVICE& d, int c, int v) { d.setLPFSlope(c, v); }, [](const IDEVICE& d, int c) { return d.lpfSlope(c); }, 3, 14, false, true},
        {"eq freq", [](IDEVICE& d, int c, int v) { d.setEQFreq(c, kBand, v); }, [](const IDEVICE& d, int c) { return d.eqFreq(c, kBand); }, 150, 15, true, true},
        {"eq gain", [](IDEVICE& d, int c, int v) { d.setEQGain(c, kBand, v); }, [](const IDEVICE& d, int c) { return d.eqGain(c, kBand); }, 200, 16, true, true},
        {"eq q", [](IDEVICE& d, int c, int v) { d.setEQQ(c, kBand, v); }, [](const IDEVICE& d, int c) { return d.eqQ(c, kBand); }, 77, 17, true, true},
        {"eq type", [](IDEVICE& d, int c, int v) { d.setEQType(c, kBand, v); }, [](const IDEVICE& d, int c) { return d.eqType(c, kBand); }, 0, 19, true, true},
        {"eq bypass", [](IDEVICE& d, int c, int v) { d.setEQBypass(c, kBand, v); }, [](const IDEVICE& d, int c) { return d.eqBypass(c, kBand); }, 1, 18, true, true},
        {"eq point", [](IDEVICE& d, int c, int v) { d.setEQPoint(c, kBand, v, 100, 50); }, [](const IDEVICE& d, int c) { return d.eqFreq(c, kBand) * 100000 + d.eqGain(c, kBand) * 100 + d.eqQ(c, kBand); }, 150, 39, true, true},
        {"limiter threshold", [](IDEVICE& d, int c, int v) { d.setLimiterThreshold(c, v); }, [](const IDEVICE& d, int c) { return d.limiterThreshold(c); }, 5, 20, false, true},
        {"limiter attack", [](IDEVICE& d, int c, int v) { d.setLimiterAttack(c, v); }, [](const IDEVICE& d, int c) { return d.limiterAttack(c); }, 50, 21, false, true},
        {"limiter hold", [](IDEVICE& d, int c, int v) { d.setLimiterHold(c, v); }, [](const IDEVICE& d, int c) { return d.limiterHold(c); }, 60, 22, false, true},
        {"limiter release", [](IDEVICE& d, int c, int v) { d.setLimiterRelease(c, v); }, [](const IDEVICE& d, int c) { return d.limiterRelease(c); }, 70, 23, false, true},
    };
    return rows;
}

TEST_F(LocalDevice, SettersMirrorToThePartnerBeforeTheirSingleBroadcast)
{
    struct LinkCase
    {
        int link, layout, ch, partner; // partner -1: nothing is mirrored
    };
    // Layout 0 pairs 1 with 3 and 2 with 0, and leaves 4 unpaired. Layout 1 pairs 3 with 0 and 2
    // with 5. Layout 2 and link 0 mirror nothing.
    const LinkCase cases[] = {
        {1, 0, 1, 3}, {1, 0, 2, 0}, {1, 1, 3, 0}, {1, 1, 2, 5}, {1, 0, 4, -1}, {1, 2, 0, -1}, {0, 0, 1, -1},
    };
    for (const SetterRow& row : setterRows())
    {
        for (const LinkCase& lc : cases)
        {
            SCOPED_TRACE(testing::Message() << row.name << ", link " << lc.link << ", layout " << lc.layout
                                            << ", output " << lc.ch);
            CLocalDevice d;
            setLinkAndLayout(d, lc.link, lc.layout);
            std::vector<int> before;
            for (int ch = 0; ch < kOutputCount; ++ch)
                before.push_back(row.get(d, ch));

            RecordingObserver o;
            const int target = row.mirrored ? lc.partner : -1;
            int partnerSeen = -1;
            // The callback runs during the broadcast, so partnerSeen records the partner's value
            // at that moment.
            o.onRefresh = [&](const Refresh&) { partnerSeen = target >= 0 ? row.get(d, target) : -1; };
            d.addObserver(&o);
            row.set(d, lc.ch, row.value);
            d.removeObserver(&o);

            const int stored = row.get(d, lc.ch);
            // A value equal to the default would make the unchanged-output checks meaningless.
            EXPECT_NE(stored, before[std::size_t(lc.ch)]) << "the value must differ from the default";
            for (int ch = 0; ch < kOutputCount; ++ch)
            {
                const int expected = (ch == lc.ch || ch == target) ? stored : before[std::size_t(ch)];
                EXPECT_EQ(row.get(d, ch), expected) << "output " << ch;
            }
            // Exactly one refresh, even when the partner was written as well.
            EXPECT_EQ(o.refreshes, (Refreshes{{row.cmd, row.byBand ? kBand : lc.ch, 0}}));
            if (target >= 0)
            {
                EXPECT_EQ(partnerSeen, stored) << "the partner is written before the broadcast";
            }
        }
    }
}

TEST_F(LocalDevice, PairedOutputFollowsTheLayout)
{
    struct Row
    {
        int layout;
        int partners[kOutputCount];
    };
    // Layout 0 pairs 0 with 2 and 1 with 3. Layout 1 pairs each output with the one three places
    // away. Any other layout, such as 2 or 127, pairs nothing, and output numbers outside 0–5 give
    // −1.
    const Row rows[] = {
        {0, {2, 3, 0, 1, -1, -1}},
        {1, {3, 4, 5, 0, 1, 2}},
        {2, {-1, -1, -1, -1, -1, -1}},
        {127, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Row& row : rows)
    {
        CLocalDevice d;
        setLinkAndLayout(d, 0, row.layout);
        for (int ch = 0; ch < kOutputCount; ++ch)
            EXPECT_EQ(d.pairedOutput(ch), row.partners[ch]) << "layout " << row.layout << " output " << ch;
        EXPECT_EQ(d.pairedOutput(-1), -1);
        EXPECT_EQ(d.pairedOutput(6), -1);
    }
}

TEST_F(LocalDevice, NumbersOutOfRangeChangeNothingAndBroadcastNothing)
{
    struct Row
    {
        const char* what;
        std::function<void(CLocalDevice&)> call;
    };
    // Sixteen characters plus the terminator of the string literal.
    const char name[kProgramNameLength + 1] = "Out Of Range    ";
    const ProgramBlock block{1, 2, 3};
    const Row rows[] = {
        {"output gain 6", [](CLocalDevice& d) { d.setOutputGain(6, 10); }},
        {"output gain -1", [](CLocalDevice& d) { d.setOutputGain(-1, 10); }},
        {"output mute 6", [](CLocalDevice& d) { d.setOutputMute(6, 1); }},
        {"output source 7", [](CLocalDevice& d) { d.setOutputSource(7, 1); }},
        {"hpf 6", [](CLocalDevice& d) { d.setHPFFreq(6, 10); }},
        {"lpf slope -1", [](CLocalDevice& d) { d.setLPFSlope(-1, 10); }},
        {"eq gain band 5", [](CLocalDevice& d) { d.setEQGain(0, 5, 10); }},
        {"eq freq band -1", [](CLocalDevice& d) { d.setEQFreq(0, -1, 10); }},
        {"eq type output 6", [](CLocalDevice& d) { d.setEQType(6, 0, 0); }},
        {"eq point band 5", [](CLocalDevice& d) { d.setEQPoint(0, 5, 10, 10, 10); }},
        {"limiter output 6", [](CLocalDevice& d) { d.setLimiterHold(6, 10); }},
        {"input gain 2", [](CLocalDevice& d) { d.setInputGain(2, 10); }},
        {"input level -1", [](CLocalDevice& d) { d.setInputLevel(-1, 10); }},
        {"output level 6", [](CLocalDevice& d) { d.setOutputLevel(6, 10); }},
        {"current output 6", [](CLocalDevice& d) { d.setCurrentOutput(6); }},
        {"current band 5", [](CLocalDevice& d) { d.setCurrentBand(5); }},
        {"copy from 6", [](CLocalDevice& d) { d.copyOutput(6, 0); }},
        {"copy to -1", [](CLocalDevice& d) { d.copyOutput(0, -1); }},
        {"store 18", [&](CLocalDevice& d) { char n[16]; std::copy(name, name + 16, n); d.storeProgram(18, n); }},
        {"recall -1", [](CLocalDevice& d) { d.recallProgram(-1); }},
        {"delete 18", [](CLocalDevice& d) { d.deleteProgram(18); }},
        {"name 18", [&](CLocalDevice& d) { d.setProgramName(18, name); }},
        {"block 26", [&](CLocalDevice& d) { d.setProgramBlock(0, 26, block.data()); }},
        {"block of program 18", [&](CLocalDevice& d) { d.setProgramBlock(18, 0, block.data()); }},
        {"valid 18", [](CLocalDevice& d) { d.setProgramValid(18, true); }},
        {"pack output 6", [](CLocalDevice& d) { d.packOutput(0, 6); }},
        {"pack input 2", [](CLocalDevice& d) { d.packInput(0, 2); }},
        {"unpack output of program 18", [](CLocalDevice& d) { d.unpackOutput(18, 0); }},
        {"reset output 6", [](CLocalDevice& d) { d.resetOutput(6); }},
        {"reset input 2", [](CLocalDevice& d) { d.resetInput(2); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        // Non-default values, so a call that reset the device would be noticed.
        d.setOutputGain(0, 50); // something other than the defaults to lose
        d.setOutputSource(1, 3);
        const std::vector<int> live = liveImage(d);
        // The bytes of every program, so a stray write into any stored program is caught.
        const std::vector<std::uint8_t> memory = memoryBytes(d);
        RecordingObserver o;
        d.addObserver(&o);
        row.call(d);
        d.removeObserver(&o);
        EXPECT_EQ(liveImage(d), live);
        EXPECT_EQ(memoryBytes(d), memory);
        EXPECT_TRUE(o.refreshes.empty());
    }
}

TEST_F(LocalDevice, GettersOutOfRangeGiveSafeValues)
{
    // Out-of-range getters give 0, false, a blank name or a zeroed block.
    EXPECT_EQ(device.outputGain(6), 0);
    EXPECT_EQ(device.lpfFreq(-1), 0);
    EXPECT_EQ(device.eqFreq(0, 5), 0);
    EXPECT_EQ(device.eqQ(6, 0), 0);
    EXPECT_EQ(device.inputGain(2), 0);
    EXPECT_EQ(device.limiterRelease(6), 0);
    EXPECT_FALSE(device.isProgramValid(18));
    char name[kProgramNameLength];
    device.programName(18, name);
    EXPECT_EQ(std::string(name, kProgramNameLength), std::string(16, ' '));
    ProgramBlock b;
    // Filling with 0xEE first shows that programBlock wrote zeros for block 26 and did not simply
    // leave the buffer alone.
    b.fill(0xEE);
    device.programBlock(0, 26, b.data());
    EXPECT_EQ(b, ProgramBlock{});
}

TEST_F(LocalDevice, GlobalSettersStoreAndBroadcastTheirCodes)
{
    struct Row
    {
        const char* what;
        std::function<void(IDEVICE&)> call;
        std::function<int(const IDEVICE&)> get;
        int expected;
        Refreshes refreshes;
    };
    // Lock, current output, current band and delay unit broadcast their listed codes. The
    // connection, address, view, link, idle and level setters store silently. requestLevels and
    // refreshProgramList broadcast without changing any value.
    const Row rows[] = {
        {"lock", [](IDEVICE& d) { d.setLocked(2, "abcd"); }, [](const IDEVICE& d) { return d.lockState(); }, 2, {{4, 0, 0}}},
        {"current output", [](IDEVICE& d) { d.setCurrentOutput(3); }, [](const IDEVICE& d) { return d.currentOutput(); }, 3, {{42, 0, 0}}},
        {"current band", [](IDEVICE& d) { d.setCurrentBand(4); }, [](const IDEVICE& d) { return d.currentBand(); }, 4, {{44, 0, 0}}},
        {"delay unit", [](IDEVICE& d) { d.setDelayUnit(2); }, [](const IDEVICE& d) { return d.delayUnit(); }, 2, {{43, 0, 0}}},
        {"connected", [](IDEVICE& d) { d.setConnected(1); }, [](const IDEVICE& d) { return d.isConnected(); }, 1, {}},
        {"address", [](IDEVICE& d) { d.setDeviceAddress(5); }, [](const IDEVICE& d) { return d.deviceAddress(); }, 5, {}},
        {"output view", [](IDEVICE& d) { d.setOutputView(0); }, [](const IDEVICE& d) { return d.outputView(); }, 0, {}},
        {"output link", [](IDEVICE& d) { d.setOutputLink(1); }, [](const IDEVICE& d) { return d.outputLink(); }, 1, {}},
        {"idle", [](IDEVICE& d) { d.setIdle(true); }, [](const IDEVICE& d) { return int(d.isIdle()); }, 1, {}},
        {"input level", [](IDEVICE& d) { d.setInputLevel(1, 77); }, [](const IDEVICE& d) { return d.inputLevel(1); }, 77, {}},
        {"output level", [](IDEVICE& d) { d.setOutputLevel(5, 66); }, [](const IDEVICE& d) { return d.outputLevel(5); }, 66, {}},
        {"levels", [](IDEVICE& d) { d.requestLevels(); }, [](const IDEVICE& d) { return d.outputLevel(0); }, 0, {{35, 0, 0}}},
        {"program list", [](IDEVICE& d) { d.refreshProgramList(); }, [](const IDEVICE& d) { return int(d.isProgramValid(1)); }, 0, {{47, 0, 0}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLocalDevice d;
        RecordingObserver o;
        d.addObserver(&o);
        row.call(d);
        d.removeObserver(&o);
        EXPECT_EQ(row.get(d), row.expected);
        EXPECT_EQ(o.refreshes, row.refreshes);
    }
}

TEST_F(LocalDevice, ModelIgnoresTheOperationsOnlyARemoteDeviceActsOn)
{
    const std::vector<int> live = liveImage(device);
    const std::vector<std::uint8_t> memory = memoryBytes(device);
    // These calls are accepted, even with a null status, and leave the model and the observers
    // untouched.
    device.setCommStatus(nullptr);
    device.setLogoText1("Logo text one       ");
    device.setLogoText2("Logo text two       ");
    device.quitDevice();
    EXPECT_EQ(liveImage(device), live);
    EXPECT_EQ(memoryBytes(device), memory);
    EXPECT_TRUE(observer.refreshes.empty());
}

TEST_F(LocalDevice, ObserverBroadcastsReachEveryObserver)
{
    RecordingObserver second;
    device.addObserver(&second);
    // Each broadcast reaches both observers once. After second is removed, only the fixture's
    // observer counts the next tick.
    device.refreshObservers(48, 3, 1);
    device.timeOutObservers();
    device.enableInput(false);
    for (RecordingObserver* o : {&observer, &second})
    {
        EXPECT_EQ(o->refreshes, (Refreshes{{48, 3, 1}}));
        EXPECT_EQ(o->ticks, 1);
        EXPECT_EQ(o->inputs, std::vector<bool>{false});
    }
    device.removeObserver(&second);
    device.timeOutObservers();
    EXPECT_EQ(second.ticks, 1);
    EXPECT_EQ(observer.ticks, 2);
}

TEST_F(LocalDevice, CopyOutputCopiesSettingsPacksProgramZeroAndBroadcastsOnce)
{
    linkOutputs(1, 0); // output 2's partner 0 must not follow the copy
    // The link is off while output 0 is prepared, so none of these settings reach its partner 2.
    device.setOutputLink(0);
    device.setOutputGain(0, 60);
    device.setOutputMute(0, 1);
    device.setOutputPhase(0, 1);
    device.setOutputDelay(0, 200);
    device.setHPFFreq(0, 50);
    device.setHPFSlope(0, 2);
    device.setLPFFreq(0, 300);
    device.setLPFSlope(0, 9);
    for (int band = 0; band < kEqBandCount; ++band)
    {
        device.setEQType(0, band, band % 3);
        device.setEQPoint(0, band, 240 + band, 100 + band, 30 + band);
        device.setEQBypass(0, band, band % 2);
    }
    device.setLimiterThreshold(0, 1);
    device.setLimiterAttack(0, 2);
    device.setLimiterHold(0, 3);
    device.setLimiterRelease(0, 4);
    device.setOutputName(0, 5);
    device.setOutputSource(0, 1);
    device.setOutputLevel(0, 99);
    device.setOutputName(2, 9);
    device.setOutputSource(2, 3);
    device.setOutputLevel(2, 42);
    // The link is back on for the copy, which must still leave the target's partner alone.
    device.setOutputLink(1);
    const std::vector<std::uint8_t> before = programBytes(device, 0);
    observer.clear();

    device.copyOutput(0, 2);

    EXPECT_EQ(device.outputGain(2), 60);
    EXPECT_EQ(device.outputMute(2), 1);
    EXPECT_EQ(device.outputPhase(2), 1);
    EXPECT_EQ(device.outputDelay(2), 200);
    EXPECT_EQ(device.hpfFreq(2), 50);
    EXPECT_EQ(device.hpfSlope(2), 2);
    EXPECT_EQ(device.lpfFreq(2), 300);
    EXPECT_EQ(device.lpfSlope(2), 9);
    for (int band = 0; band < kEqBandCount; ++band)
    {
        // Compared with output 0's stored frequency, because the varying band types can clamp the
        // 240 + band indices.
        EXPECT_EQ(device.eqFreq(2, band), device.eqFreq(0, band));
        EXPECT_EQ(device.eqGain(2, band), 100 + band);
        EXPECT_EQ(device.eqQ(2, band), 30 + band);
        EXPECT_EQ(device.eqType(2, band), band % 3);
        EXPECT_EQ(device.eqBypass(2, band), band % 2);
    }
    EXPECT_EQ(device.limiterThreshold(2), 1);
    EXPECT_EQ(device.limiterAttack(2), 2);
    EXPECT_EQ(device.limiterHold(2), 3);
    EXPECT_EQ(device.limiterRelease(2), 4);
    // Name, source and level stay output 2's own: 9, 3 and 42.
    EXPECT_EQ(device.outputName(2), 9);
    EXPECT_EQ(device.outputSource(2), 3);
    EXPECT_EQ(device.outputLevel(2), 42);
    EXPECT_EQ(device.outputName(0), 5); // the partner of the target keeps its own settings
    EXPECT_EQ(device.outputGain(0), 60);
    // One refresh {36, 2, 1} for the whole copy.
    EXPECT_EQ(observer.refreshes, (Refreshes{{36, 2, 1}}));

    // Program 0 changes in blocks 8 to 11 only, which now hold output 2 (gain 60 at byte 0 of block 10).
    const std::vector<std::uint8_t> after = programBytes(device, 0);
    for (int i = 0; i < kProgramSize; ++i)
    {
        // A byte's block is its index divided by the block size; only blocks 8 to 11 may change.
        const int block = i / kProgramBlockSize;
        if (block < 8 || block > 11)
        {
            EXPECT_EQ(after[std::size_t(i)], before[std::size_t(i)]) << "byte " << i;
        }
    }
    EXPECT_EQ(blockOf(device, 0, 10)[kChGain], 60);
    EXPECT_EQ(blockOf(device, 0, 10)[kChName], 9);
    EXPECT_EQ(blockOf(device, 0, 11)[0], 1); // mute
}

TEST_F(LocalDevice, ResetsKeepSourcesLayoutAndDelayUnit)
{
    // Layout 1 with the link on, so the later check shows that resetGlobals keeps the layout.
    linkOutputs(1, 1);
    device.setOutputSource(4, 3);
    device.setOutputGain(4, 10);
    device.setOutputLevel(4, 10);
    device.setDelayUnit(2);
    device.setInputGain(1, 10);
    device.setInputLevel(1, 10);
    device.setInputLink(1);
    // A null code is accepted when setting the lock state.
    device.setLocked(3, nullptr);
    device.setConnected(1);
    device.setDeviceAddress(9);
    device.setOutputView(0);
    device.setCurrentOutput(3);
    device.setCurrentBand(2);

    // The output reset restores the defaults (gain 80, level 0) but keeps source 3.
    device.resetOutput(4);
    EXPECT_EQ(device.outputSource(4), 3);
    EXPECT_EQ(device.outputGain(4), 80);
    EXPECT_EQ(device.outputLevel(4), 0);

    device.resetInput(1);
    EXPECT_EQ(device.inputGain(1), 80);
    EXPECT_EQ(device.inputLevel(1), 0);

    // Globals return to their defaults except the delay unit (2) and the layout.
    device.resetGlobals();
    EXPECT_EQ(device.isConnected(), 0);
    EXPECT_EQ(device.lockState(), 0);
    EXPECT_EQ(device.deviceAddress(), 1);
    EXPECT_EQ(device.outputView(), 1);
    EXPECT_EQ(device.currentOutput(), 0);
    EXPECT_EQ(device.currentBand(), 0);
    EXPECT_EQ(device.outputLink(), 0);
    EXPECT_EQ(device.inputLink(), 0);
    EXPECT_EQ(device.delayUnit(), 2);
    EXPECT_EQ(device.pairedOutput(0), 3); // layout 1 kept
}

// resetAll restores live defaults but keeps output sources and the delay unit. It stores those
// defaults into every program: program 0 stays valid, every other program becomes invalid, and
// program 5's stored name and blocks now equal program 0's.
TEST_F(LocalDevice, ResetAllStoresDefaultsIntoEveryProgram)
{
    device.setOutputGain(0, 10);
    device.setOutputSource(0, 2);
    device.setDelayUnit(1);
    char name[kProgramNameLength];
    std::copy_n("Kept Program    ", kProgramNameLength, name);
    device.storeProgram(5, name);
    observer.clear();

    device.resetAll();

    EXPECT_EQ(device.outputGain(0), 80);
    EXPECT_EQ(device.outputSource(0), 2);
    EXPECT_EQ(device.delayUnit(), 1);
    EXPECT_TRUE(device.isProgramValid(0));
    for (int program = 1; program < kProgramCount; ++program)
        EXPECT_FALSE(device.isProgramValid(program));
    EXPECT_EQ(blockOf(device, 5, kNameBlock), blockOf(device, 0, kNameBlock));
    EXPECT_EQ(blockOf(device, 5, 0), blockOf(device, 0, 0));
    Refreshes expected;
    // Each program broadcasts 30 and then 28, in program order.
    for (int program = 0; program < kProgramCount; ++program)
        expected.insert(expected.end(), {{30, program, 0}, {28, program, 0}});
    EXPECT_EQ(observer.refreshes, expected);
}

} // namespace
