#pragma once

#include <random>
#include <string>
#include <vector>

class IDEVICE;

// One parameter of a device image as its getter reports it: the command code that sets it,
// the output (or input) and band it belongs to (-1 where none), its value and the top of its
// code range.
struct ImageValue
{
    int cmd;
    int unit;
    int band;
    int value;
    int max;

    std::string name() const;
    bool sameParameter(const ImageValue& other) const
    {
        return cmd == other.cmd && unit == other.unit && band == other.band;
    }
};

// Every parameter a program holds: the input gains and link, the output link, and per output
// every channel setting and every EQ band, in a fixed order.
std::vector<ImageValue> imageValues(const IDEVICE& device);

// The first value outside 0..max, as text; empty when every value lies in its range.
std::string firstValueOutOfRange(const std::vector<ImageValue>& values);

// The parameters whose values differ between two images taken by imageValues.
std::vector<ImageValue> differences(const std::vector<ImageValue>& a, const std::vector<ImageValue>& b);

// Sets every parameter of the device to a value within the range the editing panels use, as
// a user would through the setters.
void randomizeParameters(IDEVICE& device, std::mt19937& random);
