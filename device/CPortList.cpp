/*
 * Keeps the port numbers in a plain vector; findPort's linear search underlies nextPort and
 * addPort, and the shared list starts empty.
 */
#include "device/CPortList.h"

#include <algorithm>

CPortList g_presentPorts;

int CPortList::firstPort() const
{
    return m_ports.empty() ? 0 : m_ports.front();
}

int CPortList::findPort(int number) const
{
    return int(std::find(m_ports.begin(), m_ports.end(), number) - m_ports.begin());
}

int CPortList::nextPort(int number) const
{
    const int position = findPort(number);
    // A missing number gives position count(), so position + 1 passes the end and 0 comes back,
    // just as for the last port.
    return position + 1 < count() ? m_ports[std::size_t(position + 1)] : 0;
}

void CPortList::addPort(int number)
{
    if (findPort(number) == count())
        m_ports.push_back(number);
}

void CPortList::removePort(int number)
{
    m_ports.erase(std::remove(m_ports.begin(), m_ports.end(), number), m_ports.end());
}

int CPortList::count() const
{
    return int(m_ports.size());
}

void CPortList::clear()
{
    m_ports.clear();
}
