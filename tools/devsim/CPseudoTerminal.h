#pragma once

#include <string>

// A pseudo-terminal for the simulated device: the master side is the device's end of the
// line, the slave path is the serial port the application opens. The line is raw 8N1 at
// 38400 baud. The holder keeps one descriptor of the slave open for its whole life, so the
// master never sees a hang-up while the application has the port closed between sessions.
class CPseudoTerminal
{
public:
    CPseudoTerminal() = default;
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    // Opens a new pseudo-terminal; on failure returns false and describes why in error.
    bool open(std::string* error = nullptr);
    void close();
    bool isOpen() const { return m_master >= 0; }

    // The master descriptor (non-blocking), owned by this object; -1 when closed.
    int masterFd() const { return m_master; }
    // The slave device path, e.g. /dev/pts/3; empty when closed.
    const std::string& slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slaveKeeper = -1;
    std::string m_slavePath;
};
