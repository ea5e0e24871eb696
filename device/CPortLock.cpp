#include "device/CPortLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kDefaultFolder = "/run/lock";
// Attempts to put our lock file in place while stale ones keep turning up in its way.
constexpr int kLinkAttempts = 3;
// Longer contents are no lock file of the usual form.
constexpr int kMaxContents = 64;

enum class Holder
{
    Nobody,
    Us,
    Stale,
    Other
};

// The number a lock file holds: optional spaces, decimal digits, optional white space to the
// end. 0 when the contents are anything else.
pid_t parseNumber(const char* text, ssize_t size)
{
    ssize_t at = 0;
    while (at < size && text[at] == ' ')
        ++at;
    long long number = 0;
    const ssize_t digits = at;
    while (at < size && text[at] >= '0' && text[at] <= '9' && at - digits < 10)
        number = number * 10 + (text[at++] - '0');
    if (at == digits)
        return 0;
    for (; at < size; ++at)
    {
        if (text[at] != ' ' && text[at] != '\n' && text[at] != '\r' && text[at] != '\t')
            return 0;
    }
    return number > 0 && number <= 0x7FFFFFFF ? pid_t(number) : 0;
}

// Who holds the lock file. Nothing is followed: a link, a FIFO or anything but a regular file
// is a lock we do not understand. A folder we may not look into hides every lock, so there
// is none to honour.
Holder holderOf(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return Holder::Nobody;
    if (!S_ISREG(st.st_mode))
        return Holder::Other;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Holder::Nobody : Holder::Other;
    char contents[kMaxContents];
    const ssize_t size = ::read(fd, contents, sizeof contents);
    ::close(fd);
    const pid_t pid = size > 0 ? parseNumber(contents, size) : 0;
    if (pid <= 0)
        return Holder::Other;
    if (pid == ::getpid())
        return Holder::Us;
    // EPERM: the process lives but belongs to another user.
    if (::kill(pid, 0) == 0 || errno == EPERM)
        return Holder::Other;
    return Holder::Stale;
}

QByteArray lockContents()
{
    return QByteArray::number(qlonglong(::getpid())).rightJustified(10, ' ') + '\n';
}

} // namespace

QString CPortLock::lockFolder()
{
    const QString folder = qEnvironmentVariable("SONVALE_LOCK_DIR");
    return folder.isEmpty() ? QString::fromLatin1(kDefaultFolder) : folder;
}

QString CPortLock::lockFilePath(const QString& devicePath)
{
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    return QDir(lockFolder()).filePath(QStringLiteral("LCK..") + QFileInfo(device).fileName());
}

bool CPortLock::isInUse(const QString& devicePath)
{
    const QString lockPath = lockFilePath(devicePath);
    return !lockPath.isEmpty() && holderOf(lockPath) == Holder::Other;
}

CPortLock::~CPortLock()
{
    release();
}

CPortLock::Result CPortLock::acquire(const QString& devicePath)
{
    release();
    m_folderRefused = false;
    const QString lockPath = lockFilePath(devicePath);
    if (lockPath.isEmpty())
        return Result::NotWritten;
    const QString folder = QFileInfo(lockPath).path();
    // Without a lock folder no program here uses lock files, so nothing is lost.
    auto refused = [this, &folder] {
        m_folderRefused = QFileInfo(folder).isDir();
        return Result::NotWritten;
    };

    QByteArray temporary = QFile::encodeName(QDir(folder).filePath(QStringLiteral("LTMP.XXXXXX")));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return refused();
    const QByteArray contents = lockContents();
    bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size();
    written = ::close(fd) == 0 && written;
    if (!written)
    {
        ::unlink(temporary.constData());
        return refused();
    }

    const QByteArray target = QFile::encodeName(lockPath);
    Result result = Result::InUse; // when stale locks keep turning up, someone else is locking
    for (int attempt = 0; attempt < kLinkAttempts; ++attempt)
    {
        if (::link(temporary.constData(), target.constData()) == 0)
        {
            m_path = lockPath;
            result = Result::Locked;
            break;
        }
        if (errno != EEXIST)
        {
            result = refused();
            break;
        }
        const Holder holder = holderOf(lockPath);
        if (holder == Holder::Other)
            break;
        if (holder != Holder::Nobody && ::unlink(target.constData()) != 0 && errno != ENOENT)
        {
            result = refused();
            break;
        }
    }
    ::unlink(temporary.constData());
    return result;
}

void CPortLock::release()
{
    if (m_path.isEmpty())
        return;
    if (holderOf(m_path) == Holder::Us)
        ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}
