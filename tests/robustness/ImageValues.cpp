/*
 * Builds a flat, ordered list of every parameter a device image holds, names each one for failure
 * messages, and checks or compares such lists. imageValues reads the device through its getters in
 * a fixed order, and that order is what lets differences compare two lists by position.
 * randomizeParameters writes through the setters, so a test can set random values and then read
 * them back with imageValues.
 */
#include "ImageValues.h"

#include "device/CommandCode.h"
#include "device/IDEVICE.h"
#include "device/ProgramBlock.h"
#include "display/ValueCodes.h"

#include <sstream>

namespace {

// Maps a command code to the parameter's display name. Any code not listed falls to the default,
// which is how the output-link entry, whose cmd is -1, gets its name.
const char* parameterName(int cmd)
{
    switch (cmd)
    {
    case CMD_IN_GAIN:
        return "input gain";
    case CMD_INPUT_LINK:
        return "input link";
    case CMD_OUT_GAIN:
        return "gain";
    case CMD_OUT_MUTE:
        return "mute";
    case CMD_OUT_PHASE:
        return "phase";
    case CMD_OUT_DELAY:
        return "delay";
    case CMD_HPF_FREQ:
        return "high-pass frequency";
    case CMD_HPF_SLOPE:
        return "high-pass slope";
    case CMD_LPF_FREQ:
        return "low-pass frequency";
    case CMD_LPF_SLOPE:
        return "low-pass slope";
    case CMD_LIM_THRESHOLD:
        return "limiter threshold";
    case CMD_LIM_ATTACK:
        return "limiter attack";
    case CMD_LIM_HOLD:
        return "limiter hold";
    case CMD_LIM_RELEASE:
        return "limiter release";
    case CMD_OUT_NAME:
        return "channel name";
    case CMD_OUT_SOURCE:
        return "source";
    case CMD_EQ_FREQ:
        return "EQ frequency";
    case CMD_EQ_GAIN:
        return "EQ gain";
    case CMD_EQ_Q:
        return "EQ Q";
    case CMD_EQ_TYPE:
        return "EQ type";
    case CMD_EQ_BYPASS:
        return "EQ bypass";
    default:
        return "output link";
    }
}

} // namespace

// Builds the name from optional unit and band prefixes. For example, {CMD_EQ_GAIN, 2, 3} gives
// "output 2 band 3 EQ gain". The input and output links have unit -1, so they get no prefix at
// all.
std::string ImageValue::name() const
{
    std::ostringstream out;
    // Input gain is the only entry whose unit counts inputs, so it is checked before the general
    // unit test.
    if (cmd == CMD_IN_GAIN)
        out << "input " << unit << " ";
    else if (unit >= 0)
        out << "output " << unit << " ";
    if (band >= 0)
        out << "band " << band << " ";
    out << parameterName(cmd);
    return out.str();
}

std::vector<ImageValue> imageValues(const IDEVICE& d)
{
    std::vector<ImageValue> values;
    for (int input = 0; input < kInputCount; ++input)
        values.push_back({CMD_IN_GAIN, input, -1, d.inputGain(input), kGainCodeMax});
    values.push_back({CMD_INPUT_LINK, -1, -1, d.inputLink(), kFlagMax});
    // The output link has no command code here, so cmd -1 selects parameterName's default branch.
    values.push_back({-1, -1, -1, d.outputLink(), kFlagMax});
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        const ImageValue channel[] = {
            {CMD_OUT_GAIN, ch, -1, d.outputGain(ch), kGainCodeMax},
            {CMD_OUT_MUTE, ch, -1, d.outputMute(ch), kFlagMax},
            {CMD_OUT_PHASE, ch, -1, d.outputPhase(ch), kFlagMax},
            {CMD_OUT_DELAY, ch, -1, d.outputDelay(ch), kDelayCodeMax},
            {CMD_HPF_FREQ, ch, -1, d.hpfFreq(ch), kFrequencyIndexMax},
            {CMD_HPF_SLOPE, ch, -1, d.hpfSlope(ch), kSlopeCodeMax},
            {CMD_LPF_FREQ, ch, -1, d.lpfFreq(ch), kFrequencyIndexMax},
            {CMD_LPF_SLOPE, ch, -1, d.lpfSlope(ch), kSlopeCodeMax},
            {CMD_LIM_THRESHOLD, ch, -1, d.limiterThreshold(ch), kLimiterThresholdMax},
            {CMD_LIM_ATTACK, ch, -1, d.limiterAttack(ch), kLimiterAttackMax},
            {CMD_LIM_HOLD, ch, -1, d.limiterHold(ch), kLimiterHoldMax},
            {CMD_LIM_RELEASE, ch, -1, d.limiterRelease(ch), kLimiterReleaseMax},
            {CMD_OUT_NAME, ch, -1, d.outputName(ch), kChannelNameIndexMax},
            {CMD_OUT_SOURCE, ch, -1, d.outputSource(ch), kOutputSourceMax},
        };
        values.insert(values.end(), std::begin(channel), std::end(channel));
        // EQ bands follow each output's channel settings, so one output's entries are contiguous:
        // the channel settings first, then kEqBandCount groups of five.
        for (int band = 0; band < kEqBandCount; ++band)
        {
            const ImageValue eq[] = {
                {CMD_EQ_FREQ, ch, band, d.eqFreq(ch, band), kFrequencyIndexMax},
                {CMD_EQ_GAIN, ch, band, d.eqGain(ch, band), kEqGainCodeMax},
                {CMD_EQ_Q, ch, band, d.eqQ(ch, band), kQIndexMax},
                {CMD_EQ_TYPE, ch, band, d.eqType(ch, band), kEqTypeMax},
                {CMD_EQ_BYPASS, ch, band, d.eqBypass(ch, band), kFlagMax},
            };
            values.insert(values.end(), std::begin(eq), std::end(eq));
        }
    }
    return values;
}

// Scans in list order and reports only the first offender. A mute of -1 on output 3 would give
// "output 3 mute is -1, outside 0.." followed by kFlagMax.
std::string firstValueOutOfRange(const std::vector<ImageValue>& values)
{
    for (const ImageValue& v : values)
        if (v.value < 0 || v.value > v.max)
            return v.name() + " is " + std::to_string(v.value) + ", outside 0.." + std::to_string(v.max);
    return {};
}

// Pairs entries by index, so both lists must come from imageValues and follow the same order. If
// the sizes differ, only the shared prefix is compared. The returned entries carry a's values.
std::vector<ImageValue> differences(const std::vector<ImageValue>& a, const std::vector<ImageValue>& b)
{
    std::vector<ImageValue> differing;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i].value != b[i].value)
            differing.push_back(a[i]);
    return differing;
}

// Leaves the output link untouched, so callers that want it random set it themselves, as prepare
// does.
void randomizeParameters(IDEVICE& d, std::mt19937& random)
{
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    d.setInputLink(pick(0, 1));
    for (int input = 0; input < kInputCount; ++input)
        d.setInputGain(input, pick(0, kGainCodeMax));
    for (int ch = 0; ch < kOutputCount; ++ch)
    {
        d.setOutputGain(ch, pick(0, kGainCodeMax));
        d.setOutputMute(ch, pick(0, kFlagMax));
        d.setOutputPhase(ch, pick(0, kFlagMax));
        d.setOutputDelay(ch, pick(0, kDelayCodeMax));
        d.setHPFSlope(ch, pick(0, kSlopeCodeMax));
        d.setLPFSlope(ch, pick(0, kSlopeCodeMax));
        // The low-pass, high-pass and EQ frequencies use narrower index ranges than the
        // 0..kFrequencyIndexMax that imageValues checks against, so a randomized image always
        // passes firstValueOutOfRange.
        d.setLPFFreq(ch, pick(kLpfFreqIndexMin, kFrequencyIndexMax));
        d.setHPFFreq(ch, pick(0, kHpfFreqIndexMax));
        d.setLimiterThreshold(ch, pick(0, kLimiterThresholdMax));
        d.setLimiterAttack(ch, pick(0, kLimiterAttackMax));
        d.setLimiterHold(ch, pick(0, kLimiterHoldMax));
        d.setLimiterRelease(ch, pick(0, kLimiterReleaseMax));
        d.setOutputName(ch, pick(0, kChannelNameIndexMax));
        d.setOutputSource(ch, pick(0, kOutputSourceMax));
        for (int band = 0; band < kEqBandCount; ++band)
        {
            d.setEQType(ch, band, pick(0, kEqTypeMax));
            d.setEQFreq(ch, band, pick(kEqFreqIndexMin, kFrequencyIndexMax));
            d.setEQGain(ch, band, pick(0, kEqGainCodeMax));
            d.setEQQ(ch, band, pick(0, kQIndexMax));
            d.setEQBypass(ch, band, pick(0, kFlagMax));
        }
    }
}
