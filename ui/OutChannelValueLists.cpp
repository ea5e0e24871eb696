/*
 * Holds the display texts of the output-channel codes and turns any of these tables into combo-box
 * items, where each item's index equals its code.
 */
#include "ui/OutChannelValueLists.h"

const char* const kSourceNames[kSourceCount] = {"INP_A", "INP_B", "INP_A+B", "OFF"};

const char* const kEqTypeNames[kEqTypeCount] = {"High-Shelf", "Low-Shelf", "PEQ"};

// Reordering entries changes which code each text names, since the index is the stored code; the
// 12dB variants follow in Q steps of 0.1.
const char* const kSlopeNames[kSlopeCount] = {
    "6dB Butterworth", "12dB Bessel",      "12dB Butterworth", "18dB Bessel",
    "18dB Butterworth", "24dB Bessel",     "24dB Butterworth", "24dB Link-Riley",
    "48dB Bessel",     "48dB Butterworth", "48dB Link-Riley",  "FLAT THRU",
    "12dB/Q=0.5",      "12dB/Q=0.6",       "12dB/Q=0.7",       "12dB/Q=0.8",
    "12dB/Q=0.9",      "12dB/Q=1.0",       "12dB/Q=1.1",       "12dB/Q=1.2",
    "12dB/Q=1.3",      "12dB/Q=1.4",       "12dB/Q=1.5",       "12dB/Q=1.6",
    "12dB/Q=1.7",      "12dB/Q=1.8",       "12dB/Q=1.9",       "12dB/Q=2.0"};

const char* const kDelayUnitNames[kDelayUnitCount] = {"ms", "m", "ft"};

const char* const kChannelNames[kChannelNameCount] = {
    "LoSub",  "Sub",    "Low",    "Mid",    "LoMid",  "HiMid",  "High",   "M Sub",
    "Aux",    "L Sub",  "L Low",  "L Mid",  "L High", "C Sub",  "C Low",  "C Mid",
    "C High", "R Sub",  "R Low",  "R Mid",  "R High", "1 Horn", "1.5 Hn", "2 Horn",
    "Bullet", "Flat",   "Bar",    "BStage", "Unused"};

QStringList valueListItems(const char* const* names, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::fromLatin1(names[i]);
    return items;
}
