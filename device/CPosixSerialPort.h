#pragma once

#include "device/CPortLock.h"
#include "device/ISerialPort.h"

#include <QString>
#include <functional>
#include <mutex>

// ISerialPort over a POSIX terminal device: raw 38400 baud, 8 data bits, no parity, one stop
// bit, no flow control. The port is held exclusively (flock, then TIOCEXCL), so a port that
// one object holds does not open in another, even for root. Lines of other programs are left
// alone: a port whose device carries a live UUCP lock file of another process does not open
// (the line is not even touched), and while the port is open our own lock file marks the
// device as in use (CPortLock). A mutex keeps close() on the GUI thread from pulling the
// descriptor away under a worker that is reading or writing.
//
// A byte waits up to a second for room in a full line. A line that took nothing in that time
// counts as stalled until it takes a byte again: meanwhile each byte gets a single attempt
// without waiting, so a stalled line fails the records queued for it at once, and closing the
// port discards the output the line still holds instead of waiting for it to drain.
class CPosixSerialPort : public ISerialPort
{
public:
    // Maps a port number to a device path; an empty path names no port.
    using Resolver = std::function<QString(int)>;

    // Without a resolver, CPortNameResolver::devicePath (SONVALE_PORTS or the default table).
    explicit CPosixSerialPort(Resolver resolver = Resolver());
    virtual ~CPosixSerialPort();

    CPosixSerialPort(const CPosixSerialPort&) = delete;
    CPosixSerialPort& operator=(const CPosixSerialPort&) = delete;

    void setPortNumber(int number) override;
    int portNumber() const override;
    bool open() override;
    void close() override;
    bool writeByte(std::uint8_t byte) override;
    bool readByte(std::uint8_t* byte) override;
    bool isOpen() const override;
    void drainInput() override;

    // GUI thread: true when port `number` could be opened now: no live lock file of another
    // program names its device, the device opens as a terminal and nobody holds its flock.
    // It only opens and closes the device: the line's settings, its bytes and the lock folder
    // stay as they are, so a scan of the ports changes nothing on lines other programs use.
    bool isAvailable(int number) const;
    // True while the port is open without its lock file because the lock folder refused it.
    bool lockFolderRefused() const;

private:
    bool openLocked();
    void closeLocked();
    bool readByteLocked(std::uint8_t* byte);
    int waitingLocked() const;

    mutable std::mutex m_mutex;
    int m_fd = -1;
    int m_number = 0;
    bool m_stalled = false; // a byte gave up and none was taken since; cleared on close
    Resolver m_resolver;
    CPortLock m_lock;
};
