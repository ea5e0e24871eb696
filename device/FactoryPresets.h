#pragma once

// The four built-in crossover layouts of outputs 1 to 4 ("2x2 WAY", "3 WAY + 1 AUX", "4 WAY",
// "2 WAY MONO SUB"), as the device knows them. Frequencies are kFrequencyTable indices, names
// kChannelNames indices, sources 0 INP_A, 1 INP_B, 2 INP_A+B.

constexpr int kPresetCount = 4;
constexpr int kPresetOutputCount = 4;
constexpr int kPresetEqBandCount = 5;

struct PresetFilters
{
    int hpfFreq;
    int lpfFreq;
    int eqFreq[kPresetEqBandCount];
};

struct FactoryPreset
{
    PresetFilters outputs[kPresetOutputCount];
    // Channel names by [link != 0][source mode > 0].
    int names[2][2][kPresetOutputCount];
    // Sources by [source mode > 0].
    int sources[2][kPresetOutputCount];
    // True: the output link becomes 1 when the link option is set, else 0. False: always 0.
    bool linkFollowsOption;
};

namespace preset_detail {
constexpr PresetFilters kLow2Way{129, 269, {155, 178, 202, 227, 238}};
constexpr PresetFilters kHigh2Way{269, 394, {286, 310, 334, 358, 369}};
constexpr PresetFilters kLow3Way{47, 129, {60, 72, 84, 96, 108}};
constexpr PresetFilters kSub{21, 138, {47, 72, 84, 108, 119}};
constexpr PresetFilters kSubTop{138, 394, {178, 227, 263, 310, 346}};
} // namespace preset_detail

inline constexpr FactoryPreset kFactoryPresets[kPresetCount] = {
    // 0 "2x2 WAY"
    {{preset_detail::kLow2Way, preset_detail::kHigh2Way, preset_detail::kLow2Way, preset_detail::kHigh2Way},
     {{{10, 12, 18, 20}, {2, 12, 18, 20}}, {{2, 6, 2, 6}, {2, 12, 18, 20}}},
     {{0, 0, 1, 1}, {0, 0, 2, 2}},
     true},
    // 1 "3 WAY + 1 AUX"
    {{preset_detail::kLow3Way, preset_detail::kLow2Way, preset_detail::kHigh2Way, preset_detail::kLow3Way},
     {{{2, 3, 6, 8}, {2, 3, 6, 8}}, {{2, 3, 6, 8}, {2, 3, 6, 8}}},
     {{0, 0, 0, 1}, {0, 0, 0, 2}},
     true},
    // 2 "4 WAY"
    {{preset_detail::kSub,
      {138, 252, {155, 178, 191, 214, 227}},
      {252, 346, {263, 286, 298, 310, 322}},
      {346, 394, {346, 358, 369, 382, 394}}},
     {{{2, 4, 5, 6}, {2, 4, 5, 6}}, {{2, 4, 5, 6}, {2, 4, 5, 6}}},
     {{0, 0, 0, 0}, {2, 2, 2, 2}},
     false},
    // 3 "2 WAY MONO SUB": the source mode is not used.
    {{preset_detail::kSub, preset_detail::kSubTop, preset_detail::kSub, preset_detail::kSubTop},
     {{{7, 12, 7, 20}, {7, 12, 7, 20}}, {{2, 6, 2, 6}, {2, 6, 2, 6}}},
     {{2, 0, 2, 0}, {2, 0, 2, 0}},
     true},
};
