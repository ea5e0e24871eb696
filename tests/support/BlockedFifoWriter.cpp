#include "BlockedFifoWriter.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Far longer than a thread takes to reach its open, or to come back from it once let go.
constexpr auto kGenerous = std::chrono::seconds(10);

std::string firstLine(const std::string& path)
{
    std::string line;
    std::ifstream in(path);
    std::getline(in, line);
    return line;
}

bool hasReport(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

} // namespace

BlockedFifoWriter::BlockedFifoWriter(const QString& fifo)
{
    const QByteArray name = QFile::encodeName(fifo);
    m_fifo = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (m_fifo < 0 || ::pipe2(m_reports, O_CLOEXEC) != 0)
        return;
    std::atomic<long> tid{0};
    const int report = m_reports[1];
    m_thread = std::thread([name, report, &tid] {
        tid = long(::syscall(SYS_gettid));
        // openat itself, so the thread's system call names it whatever the C library does.
        const int fd = int(::syscall(SYS_openat, AT_FDCWD, name.constData(), O_WRONLY | O_CLOEXEC));
        const char opened = fd >= 0 ? 'o' : 'e';
        (void)!::write(report, &opened, 1);
        if (fd >= 0)
            ::close(fd);
    });
    while (tid == 0)
        std::this_thread::yield();
    m_tid = tid;
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!isWaiting() && !hasReport(m_reports[0], 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BlockedFifoWriter::~BlockedFifoWriter()
{
    if (m_thread.joinable())
    {
        letGo();
        m_thread.join();
    }
    for (int fd : {m_fifo, m_reports[0], m_reports[1]})
        if (fd >= 0)
            ::close(fd);
}

// Sleeping (S) inside openat: the writer's open waits for a reader. A woken open never
// sleeps interruptibly again, and after the open the writer reports before anything else.
bool BlockedFifoWriter::isWaiting() const
{
    if (m_tid == 0 || hasReport(m_reports[0], 0))
        return false;
    const std::string task = "/proc/self/task/" + std::to_string(m_tid);
    const std::string stat = firstLine(task + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size() || stat[nameEnd + 2] != 'S')
        return false;
    const std::string call = firstLine(task + "/syscall");
    return call.compare(0, call.find(' '), std::to_string(SYS_openat)) == 0;
}

bool BlockedFifoWriter::letGo()
{
    if (m_letGo)
        return m_opened;
    m_letGo = true;
    if (!m_thread.joinable())
        return false;
    const std::string reopen = "/proc/self/fd/" + std::to_string(m_fifo);
    const int reader = ::open(reopen.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char report = 0;
    m_opened = hasReport(m_reports[0], int(std::chrono::milliseconds(kGenerous).count())) &&
               ::read(m_reports[0], &report, 1) == 1 && report == 'o';
    if (reader >= 0)
        ::close(reader);
    return m_opened;
}
