/*
 * Checks CLocalDevice::recallPreset against tables. prepare puts two devices into the same
 * non-default state; one recalls a preset and the other stays as the reference. kExpectedFilters
 * gives each preset's filter frequencies on outputs 1 to 4. kRows gives, for each preset, link and
 * source mode, the names and sources on those outputs and the output link afterwards.
 * expectResetAndUntouched then checks the fixed reset values, and that outputs 5 and 6, the
 * layout, the selections, the delay unit, the lock and the stored memory match the reference.
 */
#include "device/CLocalDevice.h"
#include "tests/model/DeviceImage.h"
#include "tests/model/RecordingObserver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Refreshes = std::vector<Refresh>;

struct Filters
{
    // Indexed by output 0 to 3.
    int hpf[4];
    int lpf[4];
    // Indexed by output, then band. The tests loop over kEqBandCount bands, so that count must not
    // exceed 5.
    int eq[4][5];
};

// The crossover of outputs 1 to 4 of each preset, whatever the options.
const Filters kExpectedFilters[4] = {
    {{129, 269, 129, 269},
     {269, 394, 269, 394},
     {{155, 178, 202, 227, 238}, {286, 310, 334, 358, 369}, {155, 178, 202, 227, 238}, {286, 310, 334, 358, 369}}},
    {{47, 129, 269, 47},
     {129, 269, 394, 129},
     {{60, 72, 84, 96, 108}, {155, 178, 202, 227, 238}, {286, 310, 334, 358, 369}, {60, 72, 84, 96, 108}}},
    {{21, 138, 252, 346},
     {138, 252, 346, 394},
     {{47, 72, 84, 108, 119}, {155, 178, 191, 214, 227}, {263, 286, 298, 310, 322}, {346, 358, 369, 382, 394}}},
    {{21, 138, 21, 138},
     {138, 394, 138, 394},
     {{47, 72, 84, 108, 119}, {178, 227, 263, 310, 346}, {47, 72, 84, 108, 119}, {178, 227, 263, 310, 346}}},
};

// preset, link and sourceMode are the arguments to recallPreset. names and sources are the
// expected values on outputs 1 to 4, and outputLink is the expected link afterwards.
struct Row
{
    int preset, link, sourceMode;
    int names[4];
    int sources[4];
    int outputLink;
};

// Out-of-range arguments are pinned by example. Preset 0 with link 5 and source mode -1 expects
// the same as link 1 with mode 0, and preset 1 with link -2 and mode 3 the same as link 1 with
// mode 1. Preset 2 expects outputLink 0 whatever link is asked.
const Row kRows[] = {
    {0, 0, 0, {10, 12, 18, 20}, {0, 0, 1, 1}, 0},
    {0, 1, 0, {2, 6, 2, 6}, {0, 0, 1, 1}, 1},
    {0, 0, 1, {2, 12, 18, 20}, {0, 0, 2, 2}, 0},
    {0, 1, 1, {2, 12, 18, 20}, {0, 0, 2, 2}, 1},
    {0, 5, -1, {2, 6, 2, 6}, {0, 0, 1, 1}, 1},
    {1, 0, 0, {2, 3, 6, 8}, {0, 0, 0, 1}, 0},
    {1, 1, 0, {2, 3, 6, 8}, {0, 0, 0, 1}, 1},
    {1, 0, 1, {2, 3, 6, 8}, {0, 0, 0, 2}, 0},
    {1, 1, 1, {2, 3, 6, 8}, {0, 0, 0, 2}, 1},
    {1, -2, 3, {2, 3, 6, 8}, {0, 0, 0, 2}, 1},
    {2, 0, 0, {2, 4, 5, 6}, {0, 0, 0, 0}, 0},
    {2, 1, 0, {2, 4, 5, 6}, {0, 0, 0, 0}, 0},
    {2, 0, 1, {2, 4, 5, 6}, {2, 2, 2, 2}, 0},
    {2, 1, 1, {2, 4, 5, 6}, {2, 2, 2, 2}, 0},
    {3, 0, 0, {7, 12, 7, 20}, {2, 0, 2, 0}, 0},
    {3, 1, 0, {2, 6, 2, 6}, {2, 0, 2, 0}, 1},
    {3, 0, 1, {7, 12, 7, 20}, {2, 0, 2, 0}, 0},
    {3, 1, 1, {2, 6, 2, 6}, {2, 0, 2, 0}, 1},
};

// The sources an unknown preset must leave on outputs 1 to 4.
constexpr int kStartSources[kOutputCount] = {3, 3, 3, 3, 1, 2};

// Every output and input away from its defaults, outputs linked under layout 1.
void prepare(CLocalDevice& d, int startLink)
{
    setLinkAndLayout(d, 0, 1);
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        d.setOutputName(ch, 20 + ch);
        d.setOutputSource(ch, kStartSources[ch]);
        d.setOutputGain(ch, 10 + ch);
        d.setOutputMute(ch, 1);
        d.setOutputPhase(ch, 1);
        d.setOutputDelay(ch, 100 + ch);
        d.setLPFFreq(ch, 300);
        d.setHPFFreq(ch, 100);
        d.setHPFSlope(ch, 1);
        d.setLPFSlope(ch, 2);
        for (int band = 0; band < kEqBandCount; ++band)
        {
            d.setEQType(ch, band, 0);
            d.setEQPoint(ch, band, 300, 50, 60);
            d.setEQBypass(ch, band, 1);
        }
        d.setLimiterThreshold(ch, 1);
        d.setLimiterAttack(ch, 2);
        d.setLimiterHold(ch, 3);
        d.setLimiterRelease(ch, 4);
        d.setOutputLevel(ch, 50);
    }
    d.setInputGain(0, 20);
    d.setInputGain(1, 30);
    d.setInputLevel(0, 40);
    d.setInputLink(1); // copies input A into B
    // Set again because linking the inputs copied input A's gain of 20 into B.
    d.setInputGain(1, 30);
    // Both start values are tried, so the tests show that outputLink follows the row, or stays at
    // the start value for unknown presets.
    d.setOutputLink(startLink);
    d.setCurrentOutput(2);
    d.setCurrentBand(3);
    d.setDelayUnit(2);
    d.setLocked(1, nullptr);
}

// Flattens every setting of an output, with all its bands, so two outputs compare in one
// expectation.
std::vector<int> outputImage(const IDEVICE& d, int ch)
{
    std::vector<int> v = {d.outputName(ch), d.outputSource(ch), d.outputGain(ch), d.outputMute(ch),
                          d.outputPhase(ch), d.outputDelay(ch), d.outputLevel(ch), d.hpfFreq(ch), d.hpfSlope(ch),
                          d.lpfFreq(ch), d.lpfSlope(ch), d.limiterThreshold(ch), d.limiterAttack(ch),
                          d.limiterHold(ch), d.limiterRelease(ch)};
    for (int band = 0; band < kEqBandCount; ++band)
        v.insert(v.end(), {d.eqFreq(ch, band), d.eqGain(ch, band), d.eqQ(ch, band), d.eqType(ch, band),
                           d.eqBypass(ch, band)});
    return v;
}

// What a preset resets on outputs 1 to 4 and both inputs, and what it leaves alone.
void expectResetAndUntouched(const CLocalDevice& d, const CLocalDevice& before)
{
    for (int ch = 0; ch < 4; ++ch)
    {
        SCOPED_TRACE(testing::Message() << "output " << ch + 1);
        EXPECT_EQ(d.outputGain(ch), 80);
        EXPECT_EQ(d.outputMute(ch), 0);
        EXPECT_EQ(d.outputPhase(ch), 0);
        EXPECT_EQ(d.outputDelay(ch), 0);
        EXPECT_EQ(d.outputLevel(ch), 0);
        EXPECT_EQ(d.hpfSlope(ch), 7);
        EXPECT_EQ(d.lpfSlope(ch), 7);
        for (int band = 0; band < kEqBandCount; ++band)
        {
            EXPECT_EQ(d.eqGain(ch, band), 120);
            EXPECT_EQ(d.eqQ(ch, band), 16);
            EXPECT_EQ(d.eqType(ch, band), 2);
            EXPECT_EQ(d.eqBypass(ch, band), 0);
        }
        EXPECT_EQ(d.limiterThreshold(ch), 30);
        EXPECT_EQ(d.limiterAttack(ch), 11);
        EXPECT_EQ(d.limiterHold(ch), 0);
        EXPECT_EQ(d.limiterRelease(ch), 11);
    }
    // Outputs 5 and 6 must match the untouched reference in every setting.
    for (int ch = 4; ch < kOutputCount; ++ch)
        EXPECT_EQ(outputImage(d, ch), outputImage(before, ch)) << "output " << ch + 1;
    EXPECT_EQ(d.inputGain(0), 80);
    EXPECT_EQ(d.inputGain(1), 80);
    EXPECT_EQ(d.inputLevel(0), 0);
    // The input link stays at 1 even though both input gains reset to 80.
    EXPECT_EQ(d.inputLink(), 1);
    for (int ch = 0; ch < kOutputCount; ++ch)
        EXPECT_EQ(d.pairedOutput(ch), before.pairedOutput(ch)); // the layout stays
    EXPECT_EQ(d.currentOutput(), 2);
    EXPECT_EQ(d.currentBand(), 3);
    EXPECT_EQ(d.delayUnit(), 2);
    EXPECT_EQ(d.lockState(), 1);
    // Stored programs must be unchanged.
    EXPECT_EQ(memoryBytes(d), memoryBytes(before));
}

TEST(FactoryPreset, EveryPresetLinkAndSourceModeSetsItsTableRow)
{
    for (const Row& row : kRows)
    {
        for (int startLink : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "preset " << row.preset << ", link " << row.link << ", source mode "
                                            << row.sourceMode << ", link before " << startLink);
            // Both devices are prepared the same way and only d recalls the preset, so before
            // shows what prepare left without repeating its values.
            CLocalDevice before, d;
            prepare(before, startLink);
            prepare(d, startLink);
            RecordingObserver o;
            // The observer is attached only around the recall, so it records that call's
            // notifications alone.
            d.addObserver(&o);
            d.recallPreset(row.preset, row.link, row.sourceMode);
            d.removeObserver(&o);

            // Exactly one refresh, carrying the preset number.
            EXPECT_EQ(o.refreshes, (Refreshes{{31, row.preset, 0}}));
            const Filters& filters = kExpectedFilters[row.preset];
            for (int ch = 0; ch < 4; ++ch)
            {
                SCOPED_TRACE(testing::Message() << "output " << ch + 1);
                EXPECT_EQ(d.hpfFreq(ch), filters.hpf[ch]);
                EXPECT_EQ(d.lpfFreq(ch), filters.lpf[ch]);
                for (int band = 0; band < kEqBandCount; ++band)
                    EXPECT_EQ(d.eqFreq(ch, band), filters.eq[ch][band]) << "band " << band + 1;
                EXPECT_EQ(d.outputName(ch), row.names[ch]);
                EXPECT_EQ(d.outputSource(ch), row.sources[ch]);
            }
            EXPECT_EQ(d.outputLink(), row.outputLink);
            expectResetAndUntouched(d, before);
        }
    }
}

TEST(FactoryPreset, UnknownPresetOnlyResets)
{
    // Each value lies outside the four presets in kExpectedFilters.
    for (int preset : {4, -1, 99})
    {
        for (int startLink : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "preset " << preset << ", link before " << startLink);
            CLocalDevice before, d;
            prepare(before, startLink);
            prepare(d, startLink);
            RecordingObserver o;
            d.addObserver(&o);
            // Link 1 and source mode 1 are asked for, yet the output link must stay at startLink
            // and the sources must stay at kStartSources.
            d.recallPreset(preset, 1, 1);
            d.removeObserver(&o);

            // The refresh carries the preset number even when the number is unknown.
            EXPECT_EQ(o.refreshes, (Refreshes{{31, preset, 0}}));
            for (int ch = 0; ch < 4; ++ch)
            {
                // Names, filter frequencies and band frequencies on outputs 1 to 4 take the values
                // the reset alone gives: 0, 0, 394 and 238.
                EXPECT_EQ(d.outputName(ch), 0);
                EXPECT_EQ(d.outputSource(ch), kStartSources[ch]);
                EXPECT_EQ(d.hpfFreq(ch), 0);
                EXPECT_EQ(d.lpfFreq(ch), 394);
                for (int band = 0; band < kEqBandCount; ++band)
                    EXPECT_EQ(d.eqFreq(ch, band), 238);
            }
            EXPECT_EQ(d.outputLink(), startLink);
            expectResetAndUntouched(d, before);
        }
    }
}

} // namespace
