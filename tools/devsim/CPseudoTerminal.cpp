/*
 * Creates a pseudo-terminal pair, configures the master and keeps an extra descriptor of the slave
 * open. Every failure after posix_openpt calls close(), so the object is either fully open or
 * fully closed.
 */
#include "tools/devsim/CPseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Appends strerror(errno), so it must run right after the failing call; it always returns false,
// so callers can return its result directly.
bool fail(std::string* error, const char* what)
{
    if (error)
        *error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

} // namespace

CPseudoTerminal::~CPseudoTerminal()
{
    close();
}

bool CPseudoTerminal::open(std::string* error)
{
    // Drops any earlier pair first, so calling open twice does not leak descriptors.
    close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(error, "posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0)
    {
        fail(error, "cannot unlock the pseudo-terminal");
        close();
        return false;
    }
    const int flags = fcntl(m_master, F_GETFL);
    // Close-on-exec keeps a started child process from inheriting the master.
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0 ||
        fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0)
    {
        fail(error, "fcntl");
        close();
        return false;
    }

    // Raw before anyone opens the slave: no echo of the device's replies, no line editing.
    termios tio{};
    if (tcgetattr(m_master, &tio) != 0)
    {
        fail(error, "tcgetattr");
        close();
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at zero, a read returns at once with whatever bytes are waiting.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    if (tcsetattr(m_master, TCSANOW, &tio) != 0)
    {
        fail(error, "tcsetattr");
        close();
        return false;
    }

    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveKeeper < 0)
    {
        fail(error, name);
        close();
        return false;
    }
    m_slavePath = name;
    return true;
}

void CPseudoTerminal::close()
{
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
    // Setting both descriptors to -1 makes a second close(), such as the one from the destructor,
    // do nothing.
    m_slaveKeeper = -1;
    m_master = -1;
    m_slavePath.clear();
}
