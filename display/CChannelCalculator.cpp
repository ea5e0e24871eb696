#include "display/CChannelCalculator.h"

double CChannelCalculator::response(double hz) const
{
    double sum = 0.0;
    for (const CCoordinateCalculator* member : m_members)
        sum += member->response(hz);
    return sum;
}

void CChannelCalculator::addCalculator(CCoordinateCalculator* calculator)
{
    // A null member would crash the sum, the channel itself would recurse forever.
    if (calculator == nullptr || calculator == this)
        return;
    m_members.push_back(calculator);
}
