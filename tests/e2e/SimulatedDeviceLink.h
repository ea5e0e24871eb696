#pragma once

#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Request frame F1 21 4A address cmd length data checksum F7, built here independently of
// the device's code; `checksumDelta` spoils the checksum on purpose.
Bytes requestFrame(std::uint8_t cmd, const Bytes& data = {}, std::uint8_t address = 1, int checksumDelta = 0);
// Reply frame F7 21 4A 01 cmd length data checksum F1 as the application expects it.
Bytes expectedReply(std::uint8_t cmd, const Bytes& data = {});
// Bytes of a fixed-width text.
Bytes textBytes(const std::string& text);
std::string hex(const Bytes& bytes);

constexpr std::chrono::milliseconds kGenerousTimeout{10000};

// Plain POSIX ends of the line for any descriptor (non-blocking): write every byte; read
// the next reply frame, bytes before its 0xF7 going to `skipped`, empty on timeout.
void writeBytes(int fd, const Bytes& bytes);
Bytes readReplyFrom(int fd, Bytes* skipped = nullptr);

// A simulated device running on a fresh pseudo-terminal, and the application's end of the
// line opened by the test: frames go out and replies come back with plain POSIX calls.
class SimulatedDeviceLink
{
public:
    SimulatedDeviceLink();
    ~SimulatedDeviceLink();

    bool isReady() const { return m_fd >= 0 && m_device && m_device->isRunning(); }
    CSimulatedDevice& device() { return *m_device; }
    int fd() const { return m_fd; }

    void send(const Bytes& bytes);
    // The next reply frame: bytes before its 0xF7 go to `skipped`; empty on timeout.
    Bytes readReply(Bytes* skipped = nullptr);
    // Sends a request and returns the reply frame.
    Bytes exchange(std::uint8_t cmd, const Bytes& data = {});
    // The data bytes of the reply to a request; empty (with a test failure) when the reply is
    // missing or malformed.
    Bytes replyData(std::uint8_t cmd, const Bytes& data = {});
    // Sends the search probe and checks that its reply is the very next thing on the line, so
    // nothing was answered before it.
    void expectOnlyProbeReply();

private:
    std::unique_ptr<CPseudoTerminal> m_terminal;
    std::unique_ptr<CSimulatedDevice> m_device;
    int m_fd = -1;
};
