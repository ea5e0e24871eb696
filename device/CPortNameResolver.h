#pragma once

#include <QString>

// Turns a port number 1..100 into the path of a serial device. When the environment variable
// SONVALE_PORTS names a folder, port n is "<folder>/COM<n>" and no other port exists; this is
// how a user pins ports and how the simulated device and the tests attach a pseudo-terminal.
// Otherwise COM1-COM16 are /dev/ttyUSB0-15, COM17-COM32 /dev/ttyACM0-15, COM33-COM64
// /dev/ttyS0-31, and COM65-COM100 name nothing. An empty path means "no such port".
class CPortNameResolver
{
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 100;

    // Reads SONVALE_PORTS on every call, so a change takes effect at the next open.
    static QString devicePath(int number);
    // The same rule with the folder given; an empty folder selects the default table.
    static QString devicePath(int number, const QString& portsFolder);
};
