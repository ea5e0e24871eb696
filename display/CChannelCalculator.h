#pragma once

#include "display/CCoordinateCalculator.h"

#include <vector>

// Response of one whole output channel: the sum of its member calculators (the EQ bands,
// the high-pass and the low-pass). The members are not owned.
class CChannelCalculator : public CCoordinateCalculator
{
public:
    double response(double hz) const override;
    // Appends a member; a null pointer or the channel itself is ignored.
    virtual void addCalculator(CCoordinateCalculator* calculator);

    const std::vector<CCoordinateCalculator*>& members() const { return m_members; }

private:
    std::vector<CCoordinateCalculator*> m_members;
};
