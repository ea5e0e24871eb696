#include "device/CPosixSerialPort.h"

#include "device/CPortNameResolver.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A write that finds the driver full waits in slices, so that close() is never held off for
// long, and gives up after kWriteGiveUpMs when nobody drains the line. From then on the line
// counts as stalled (see writeByte).
constexpr int kWriteSliceMs = 10;
constexpr int kWriteGiveUpMs = 1000;

bool configureLine(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

CPosixSerialPort::CPosixSerialPort(Resolver resolver)
    : m_resolver(resolver ? std::move(resolver) : Resolver([](int n) { return CPortNameResolver::devicePath(n); }))
{
}

CPosixSerialPort::~CPosixSerialPort()
{
    close();
}

void CPosixSerialPort::setPortNumber(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (number == m_number)
        return;
    m_number = number;
    if (m_fd >= 0)
    {
        closeLocked();
        openLocked();
    }
}

int CPosixSerialPort::portNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_number;
}

bool CPosixSerialPort::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return openLocked();
}

bool CPosixSerialPort::openLocked()
{
    if (m_fd >= 0)
        return true;
    const QString path = m_resolver(m_number);
    // A line another program has locked is not even opened.
    if (path.isEmpty() || CPortLock::isInUse(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock first: root ignores TIOCEXCL, so the lock is what keeps a held port from opening.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
    {
        ::close(fd);
        return false;
    }
    // Our lock file goes in only once the flock is ours, so a port of ours that fails to open
    // never touches the lock file of the one that holds the device. A folder that refuses the
    // file does not stop us: flock and TIOCEXCL still hold.
    if (m_lock.acquire(path) == CPortLock::Result::InUse || !configureLine(fd))
    {
        m_lock.release();
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CPosixSerialPort::isAvailable(int number) const
{
    const QString path = m_resolver(number);
    if (path.isEmpty() || CPortLock::isInUse(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool available = ::isatty(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also releases the flock
    return available;
}

bool CPosixSerialPort::lockFolderRefused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0 && m_lock.folderRefused();
}

void CPosixSerialPort::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

void CPosixSerialPort::closeLocked()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TIOCNXCL);
    // The lock file goes while the descriptor still holds the device: a pseudo-terminal's
    // name is free for reuse once it is closed, and a new line under that name must not find
    // our lock.
    m_lock.release();
    // A USB serial driver's close() waits until the queued output has gone out, up to the
    // port's closing wait (30 s by default), here on the GUI thread under the mutex. A stalled
    // line sends none of it, so it is discarded; a line that takes bytes keeps its output, so
    // a last frame still goes out whole.
    if (m_stalled)
        ::tcflush(m_fd, TCOFLUSH);
    ::close(m_fd); // also releases the flock
    m_fd = -1;
    m_stalled = false;
}

// A stalled line gets one attempt per byte without waiting: everything queued behind the byte
// that gave up (a disconnect's tries, level polls, edits) fails at once instead of waiting a
// second per byte, so closing or disconnecting is not held up. The first byte the line takes
// ends the stall, and bytes wait again as before.
bool CPosixSerialPort::writeByte(std::uint8_t byte)
{
    for (int waited = 0;;)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0)
            return false;
        const ssize_t written = ::write(m_fd, &byte, 1);
        if (written == 1)
        {
            m_stalled = false;
            return true;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (m_stalled || waited >= kWriteGiveUpMs)
        {
            m_stalled = true;
            return false;
        }
        pollfd room{m_fd, POLLOUT, 0};
        ::poll(&room, 1, kWriteSliceMs);
        waited += kWriteSliceMs;
    }
}

int CPosixSerialPort::waitingLocked() const
{
    int waiting = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

bool CPosixSerialPort::readByteLocked(std::uint8_t* byte)
{
    if (waitingLocked() <= 0)
        return false;
    ssize_t got;
    do
        got = ::read(m_fd, byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1;
}

bool CPosixSerialPort::readByte(std::uint8_t* byte)
{
    if (!byte)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return readByteLocked(byte);
}

bool CPosixSerialPort::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

// Takes the bytes the driver reports at this moment and no more, so a line that keeps
// talking cannot hold the worker here.
void CPosixSerialPort::drainInput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint8_t discarded = 0;
    for (int left = waitingLocked(); left > 0 && readByteLocked(&discarded); --left)
    {
    }
}
