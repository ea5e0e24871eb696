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

// A lock file read through one open descriptor, so what it is and what it holds belong to
// the same file: which file it is, its size and its first bytes.
struct LockReading
{
    CPortLock::FileIdentity file;
    off_t size = 0;
    QByteArray contents;
};

// The lock file as it was judged: who holds it, and the file and contents that were judged.
struct Judgement
{
    Holder holder = Holder::Nobody;
    LockReading reading;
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

// Opens the path without following a link and without waiting, and reads the file it names.
// False (errno says why) when it does not open. A descriptor that names no regular file is
// read as empty.
bool readLockFile(const QByteArray& path, LockReading& reading)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char contents[kMaxContents];
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t size = regular ? ::read(fd, contents, sizeof contents) : 0;
    ::close(fd);
    reading.file = {st.st_dev, st.st_ino};
    reading.size = st.st_size;
    reading.contents = size > 0 ? QByteArray(contents, int(size)) : QByteArray();
    return true;
}

// Who holds the lock file, judged through one open descriptor. Nothing is followed: a link, a
// FIFO or anything but a regular file is a lock we do not understand. A folder we may not look
// into hides every lock, so there is none to honour.
Judgement judge(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return {};
    // Only a regular file is opened: opening a device node could disturb it.
    if (!S_ISREG(st.st_mode))
        return {Holder::Other, {}};
    Judgement judged;
    if (!readLockFile(path, judged.reading))
        return {errno == ENOENT ? Holder::Nobody : Holder::Other, {}};
    const QByteArray& contents = judged.reading.contents;
    const pid_t pid = parseNumber(contents.constData(), contents.size());
    if (pid <= 0)
        judged.holder = Holder::Other;
    else if (pid == ::getpid())
        judged.holder = Holder::Us;
    // EPERM: the process lives but belongs to another user.
    else if (::kill(pid, 0) == 0 || errno == EPERM)
        judged.holder = Holder::Other;
    else
        judged.holder = Holder::Stale;
    return judged;
}

enum class Removal
{
    Done,     // the judged file is gone
    Replaced, // the path names another file now; it is left alone
    Failed    // the folder does not let us remove it
};

// Removes the lock file only while its path still names the judged file and that file still
// holds exactly what was judged. Another program may have taken the lock since it was judged:
// put a new file in its place, written its own number into the same file, or removed it and
// created its own, which may get the freed inode. The path is read again through a descriptor
// that must name the file the path names, just before the file is removed.
Removal removeIfStillJudged(const QString& lockPath, const LockReading& judged)
{
    if (const CPortLock::JudgedHook& hook = judgedHook())
        hook(lockPath);
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? Removal::Done : Removal::Failed;
    if (!S_ISREG(st.st_mode) || !sameFile({st.st_dev, st.st_ino}, judged.file))
        return Removal::Replaced;
    LockReading now;
    if (!readLockFile(path, now))
        return errno == ENOENT ? Removal::Done : Removal::Replaced;
    if (!sameFile(now.file, {st.st_dev, st.st_ino}) || now.size != judged.size || now.contents != judged.contents)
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
        // When the judged file was replaced or changed, the next round judges it anew.
        if (judged.holder != Holder::Nobody && removeIfStillJudged(lockPath, judged.reading) == Removal::Failed)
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
    // Only our own number in the file we linked into place is ours to remove.
    const Judgement judged = judge(m_path);
    if (judged.holder == Holder::Us && sameFile(judged.reading.file, m_file))
        removeIfStillJudged(m_path, judged.reading);
    m_path.clear();
}
