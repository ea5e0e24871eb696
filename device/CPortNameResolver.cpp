/*
 * Maps a port number to a device path, either inside a pinned folder or through a fixed table of
 * prefixes with zero-based suffixes.
 */
#include "device/CPortNameResolver.h"

#include <QDir>

namespace {

// Ranges of the default table: ports first..last map to prefix0 .. prefix(last - first).
struct PortRange
{
    int first;
    int last;
    const char* prefix;
};

constexpr PortRange kDefaultTable[] = {
    {1, 16, "/dev/ttyUSB"},
    {17, 32, "/dev/ttyACM"},
    {33, 64, "/dev/ttyS"},
};

} // namespace

QString CPortNameResolver::devicePath(int number)
{
    return devicePath(number, qEnvironmentVariable("SONVALE_PORTS"));
}

QString CPortNameResolver::devicePath(int number, const QString& portsFolder)
{
    if (number < kFirstPort || number > kLastPort)
        return QString();
    // A set folder takes every port in range, so the table is never consulted.
    if (!portsFolder.isEmpty())
        return QDir(portsFolder).filePath(QStringLiteral("COM%1").arg(number));
    for (const PortRange& range : kDefaultTable)
    {
        if (number >= range.first && number <= range.last)
            return QString::fromLatin1(range.prefix) + QString::number(number - range.first);
    }
    return QString();
}
