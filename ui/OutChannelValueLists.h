#pragma once

#include <QStringList>

// The texts of the output-channel codes. Each list's index is the code the parameter image
// stores and the commands carry (the delay unit is a display setting only).
constexpr int kSourceCount = 4;
constexpr int kEqTypeCount = 3;
constexpr int kSlopeCount = 28;
constexpr int kDelayUnitCount = 3;
constexpr int kChannelNameCount = 29;

extern const char* const kSourceNames[kSourceCount];
extern const char* const kEqTypeNames[kEqTypeCount];
extern const char* const kSlopeNames[kSlopeCount];
extern const char* const kDelayUnitNames[kDelayUnitCount];
extern const char* const kChannelNames[kChannelNameCount];

// The list as combo-box items, in code order.
QStringList valueListItems(const char* const* names, int count);

// The combo-box index that shows a code: the code itself when the list has it, else -1
// (nothing shown).
constexpr int valueListIndex(int code, int count)
{
    return code >= 0 && code < count ? code : -1;
}
