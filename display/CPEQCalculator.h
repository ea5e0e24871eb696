#pragma once

#include "display/CCoordinateCalculator.h"
#include "display/ValueCodes.h"

#include <array>

// Response of one EQ band: a bell over the table index (Poisson kernel with the index
// distance read as degrees), scaled so the centre has exactly the band's gain. Shelf types
// hold the full gain on one side of the centre. Kept as a 395-entry table rebuilt by setParams.
class CPEQCalculator : public CCoordinateCalculator
{
public:
    double gainCodeToDb(int code) const override;
    // 0 dB while bypassed, else the table entry at the frequency's index.
    double response(double hz) const override;

    // Takes effect on the next setParams (for response, at once).
    void setBypass(bool on);
    // An EqType; takes effect on the next setParams.
    void setType(int eqType);
    // Stores the band and rebuilds the table unless bypassed. q is a Q value, not an index;
    // it is clamped into the Q table's range 0.4..128.
    void setParams(double hz, double db, double q);
    // Level at table index k for the current parameters; k is clamped into 0..394.
    double bandValue(int k) const;

    bool isBypassed() const { return m_bypass; }
    int type() const { return m_type; }
    double tableValue(int index) const;

private:
    double shapeAt(int k, int centre, double m) const;
    double bellWidth() const;

    double m_frequency = 1000.0;
    double m_gainDb = 0.0;
    double m_q = 1.0;
    int m_type = EQ_TYPE_PEQ;
    bool m_bypass = false;
    std::array<double, kFrequencyCount> m_table{};
};
