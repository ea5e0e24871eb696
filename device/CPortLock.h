#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>

// The UUCP lock file of a serial device, as terminal programs and modem tools use it:
// "LCK..<device file name>" in the lock folder, holding the number of the process that uses
// the device in ten ASCII characters and a newline. A lock naming a live process other than
// ours marks the device as in use; a lock of a process that has ended is stale. A lock file
// that cannot be read as a number (empty, a link, something else) belongs to a program we do
// not understand and counts as in use. GUI thread only.
class CPortLock
{
public:
    enum class Result
    {
        Locked,    // our lock file is in place
        InUse,     // another program holds the device
        NotWritten // the lock folder refused our file; the device is used without one
    };

    // SONVALE_LOCK_DIR when it is set (the tests point it at a folder of their own, so they
    // never touch the machine's lock files), otherwise /run/lock (/var/lock is the same).
    static QString lockFolder();
    // The lock file for the device the path leads to (links followed); empty when the path
    // leads nowhere.
    static QString lockFilePath(const QString& devicePath);
    // Only looks: true when a live process other than ours holds the device's lock file.
    static bool isInUse(const QString& devicePath);

    // Test seam: called with the lock file's path after a lock file was judged removable
    // (stale, a leftover of ours, or our own on release) and before it is removed, so a test
    // can put another program's lock in its place at that moment. Empty in the application.
    using JudgedHook = std::function<void(const QString& lockPath)>;
    static void setJudgedHookForTests(JudgedHook hook);

    CPortLock() = default;
    // Releases the lock.
    ~CPortLock();
    CPortLock(const CPortLock&) = delete;
    CPortLock& operator=(const CPortLock&) = delete;

    // Writes our lock file for the device, replacing a stale one and a leftover with our own
    // number (the caller holds the device's flock, so nothing of ours uses it). The file is
    // written beside and linked into place, so nobody sees it half written and nothing is
    // written through a link planted in the folder. A lock file is removed only while its
    // path still names the file that was judged and that file still holds exactly what was
    // judged (its size and contents); when another program took its place or wrote into it,
    // it is judged again.
    Result acquire(const QString& devicePath);
    // Removes our lock file, if the path still names the file we linked into place and it
    // still holds exactly our number as it was just read.
    void release();
    // True when the last acquire found a lock folder that refused our file: programs that go
    // by lock files alone would then not see that we use the device.
    bool folderRefused() const { return m_folderRefused; }

    // A file as the file system knows it, whatever name leads to it.
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };

private:
    QString m_path; // our lock file while we hold it
    FileIdentity m_file; // the file we linked into place at m_path
    bool m_folderRefused = false;
};
