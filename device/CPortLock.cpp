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
// Rounds of putting our lock file in place while stale ones keep turning up in its way or
// the file judged stale is replaced before it could be removed.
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

// The lock file as it was judged: who holds it, and which file it was.
struct Judgement
{
    Holder holder = Holder::Nobody;
    CPortLock::FileIdentity file;
};

CPortLock::JudgedHook& judgedHook()
{
    static CPortLock::JudgedHook hook;
    return hook;
}

bool sameFile(const CPortLock::FileIdentity& a, const CPortLock::FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// Who holds the lock file, judged through one open descriptor, so the number and the file's
// identity belong to the same file. Nothing is followed: a link, a FIFO or anything but a
// regular file is a lock we do not understand. A folder we may not look into hides every
// lock, so there is none to honour.
Judgement judge(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return {};
    // Only a regular file is opened: opening a device node could disturb it.
    if (!S_ISREG(st.st_mode))
        return {Holder::Other, {}};
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? Holder::Nobody : Holder::Other, {}};
    char contents[kMaxContents];
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t size = regular ? ::read(fd, contents, sizeof contents) : 0;
    ::close(fd);
    const CPortLock::FileIdentity file{st.st_dev, st.st_ino};
    const pid_t pid = size > 0 ? parseNumber(contents, size) : 0;
    if (pid <= 0)
        return {Holder::Other, file};
    if (pid == ::getpid())
        return {Holder::Us, file};
    // EPERM: the process lives but belongs to another user.
    if (::kill(pid, 0) == 0 || errno == EPERM)
        return {Holder::Other, file};
    return {Holder::Stale, file};
}

enum class Removal
{
    Done,     // the judged file is gone
    Replaced, // the path names another file now; it is left alone
    Failed    // the folder does not let us remove it
};

// Removes the lock file only while its path still names the judged file: another program may
// have replaced it with its own lock since it was judged.
Removal removeIfStillJudged(const QString& lockPath, const CPortLock::FileIdentity& judged)
{
    if (const CPortLock::JudgedHook& hook = judgedHook())
        hook(lockPath);
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? Removal::Done : Removal::Failed;
    if (!sameFile({st.st_dev, st.st_ino}, judged))
        return Removal::Replaced;
    return ::unlink(path.constData()) == 0 || errno == ENOENT ? Removal::Done : Removal::Failed;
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
    return !lockPath.isEmpty() && judge(lockPath).holder == Holder::Other;
}

void CPortLock::setJudgedHookForTests(JudgedHook hook)
{
    judgedHook() = std::move(hook);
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
    struct stat st{};
    bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size()
                   && ::fstat(fd, &st) == 0;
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
            m_file = {st.st_dev, st.st_ino}; // the link names the same file
            result = Result::Locked;
            break;
        }
        if (errno != EEXIST)
        {
            result = refused();
            break;
        }
        const Judgement judged = judge(lockPath);
        if (judged.holder == Holder::Other)
            break;
        // When the judged file was replaced, the next round judges the new one.
        if (judged.holder != Holder::Nobody && removeIfStillJudged(lockPath, judged.file) == Removal::Failed)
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
    const Judgement judged = judge(m_path);
    if (judged.holder == Holder::Us && sameFile(judged.file, m_file))
        removeIfStillJudged(m_path, m_file);
    m_path.clear();
}
