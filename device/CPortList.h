#pragma once

#include <vector>

// An ordered list of COM port numbers, in the order in which the ports were first found.
// Used from the GUI thread only.
class CPortList
{
public:
    // The first number, 0 when the list is empty.
    int firstPort() const;
    // The position of the number, or count() when it is not in the list.
    int findPort(int number) const;
    // The number after the given one; 0 when it is the last or not in the list.
    int nextPort(int number) const;
    // Appends the number unless it is already there, so a port found again keeps its place.
    void addPort(int number);
    // Removes every occurrence.
    void removePort(int number);

    int count() const;
    const std::vector<int>& ports() const { return m_ports; }
    void clear();

private:
    std::vector<int> m_ports;
};

// The COM ports that opened at the last scan, shared by the whole program; empty at start.
extern CPortList g_presentPorts;
