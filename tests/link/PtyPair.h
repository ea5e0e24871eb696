#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// A pseudo-terminal pair for real serial tests. The slave is what a CPosixSerialPort opens
// (linked into a folder as COM<n>); the master is the far end of the line. A keeper
// descriptor on the slave lets the test look at the line settings and the bytes waiting at
// the port without reading them, and keeps the pair alive while the port is closed.
class PtyPair
{
public:
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* name = ::ptsname(m_master);
        if (!name)
            return;
        m_slavePath = QString::fromLocal8Bit(name);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (m_keeper >= 0)
            ::close(m_keeper);
        if (m_master >= 0)
            ::close(m_master);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0 && m_keeper >= 0; }
    int masterFd() const { return m_master; }
    const QString& slavePath() const { return m_slavePath; }

    // Makes the slave port number n of the folder.
    bool linkAs(const QString& folder, int n) const
    {
        return QFile::link(m_slavePath, QDir(folder).filePath(QStringLiteral("COM%1").arg(n)));
    }

    bool writeMaster(const std::vector<std::uint8_t>& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
            {
                done += std::size_t(n);
                continue;
            }
            pollfd room{m_master, POLLOUT, 0};
            if (::poll(&room, 1, 20000) <= 0)
                return false;
        }
        return true;
    }

    // Reads until `count` bytes came from the port or a generous timeout ran out.
    std::vector<std::uint8_t> readMaster(std::size_t count) const
    {
        std::vector<std::uint8_t> got;
        (void)QTest::qWaitFor(
            [&] {
                std::uint8_t buffer[512];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0)
                    got.insert(got.end(), buffer, buffer + n);
                return got.size() >= count;
            },
            20000);
        return got;
    }

    // Discards what the port has sent so far.
    void drainMaster() const
    {
        std::uint8_t buffer[512];
        while (::read(m_master, buffer, sizeof buffer) > 0)
        {
        }
    }

    // Bytes waiting in the port's input queue, seen through the keeper without reading them.
    int waitingAtPort() const
    {
        int waiting = 0;
        ::ioctl(m_keeper, FIONREAD, &waiting);
        return waiting;
    }
    bool waitUntilWaitingAtPort(int count) const
    {
        return QTest::qWaitFor([&] { return waitingAtPort() == count; }, 20000);
    }

    termios lineSettings() const
    {
        termios tio{};
        ::tcgetattr(m_keeper, &tio);
        return tio;
    }
    void setLineSettings(const termios& tio) const { ::tcsetattr(m_keeper, TCSANOW, &tio); }

private:
    int m_master = -1;
    int m_keeper = -1;
    QString m_slavePath;
};
