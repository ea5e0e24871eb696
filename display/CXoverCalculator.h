#pragma once

#include "display/CCoordinateCalculator.h"
#include "display/ValueCodes.h"

#include <array>

// Response of an output's high-pass or low-pass filter as a 395-entry table. One object is
// used either as a high-pass (setHighPass) or as a low-pass (setLowPass). SlopeCode 0..10 and
// 12..16 draw a skirt (flat, sin(a)/a bend, straight stop band), 11 is flat, 17..27 a hump
// peaking near the corner; any other code draws the skirt with depth 0 and angle 0.
class CXoverCalculator : public CCoordinateCalculator
{
public:
    // Table entry at the frequency's index.
    double response(double hz) const override;
    // Rebuild only when the frequency or the code changed (a NaN always differs); the first
    // call of each setter always builds.
    virtual void setHighPass(double hz, int slopeCode);
    virtual void setLowPass(double hz, int slopeCode);

    void computeHighPass();
    void computeLowPass();

    double highPassFreq() const { return m_hpFreq; }
    double lowPassFreq() const { return m_lpFreq; }
    double tableValue(int index) const;

private:
    double m_hpFreq = 10.1;
    int m_hpType = 0;
    double m_lpFreq = 20200.0;
    int m_lpType = 0;
    bool m_hpBuilt = false;
    bool m_lpBuilt = false;
    std::array<double, kFrequencyCount> m_table{};
};
