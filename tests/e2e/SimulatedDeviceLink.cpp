/*
 * Gives end-to-end tests a simulated device on a fresh pseudo-terminal and a test-side descriptor
 * to talk to it. The constructor opens the terminal, starts the device on its master side and
 * opens the slave side; any failure is recorded without throwing. Requests are built with
 * `requestFrame`, written by `writeBytes`, and replies are collected by `readReplyFrom`, which
 * resyncs on the 0xF7 start byte and uses the length byte to know where the frame ends.
 * `replyData` strips header and trailer and checks the frame against `expectedReply`.
 */
#include "SimulatedDeviceLink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Adds frame[from, to) and keeps the low seven bits. Callers start at index 1, so the start byte
// is never summed. For the probe F1 21 4A 01 01 00, the sum is 0x21+0x4A+0x01+0x01+0x00 = 109 =
// 0x6D.
std::uint8_t sevenBitSum(const Bytes& frame, std::size_t from, std::size_t to)
{
    unsigned sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += frame[i];
    return std::uint8_t(sum & 0x7F);
}

// Reads one byte, waiting until the deadline; false on timeout.
bool readByte(int fd, std::chrono::steady_clock::time_point deadline, std::uint8_t& byte)
{
    for (;;)
    {
        // The descriptor is non-blocking, so this returns at once. EAGAIN, EINTR and a count of 0
        // all fall through to the wait below rather than failing.
        const ssize_t count = read(fd, &byte, 1);
        if (count == 1)
            return true;
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait = {fd, POLLIN, 0};
        // The poll result is not checked; the loop simply reads again, and the deadline recomputed
        // on each pass is what ends it.
        poll(&wait, 1, int(left.count()));
    }
}

} // namespace

Bytes requestFrame(std::uint8_t cmd, const Bytes& data, std::uint8_t address, int checksumDelta)
{
    Bytes frame = {0xF1, 0x21, 0x4A, address, cmd, std::uint8_t(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    // The delta is added before masking, so a delta of 1 on a true checksum of 0x7F wraps to 0x00.
    frame.push_back(std::uint8_t((sevenBitSum(frame, 1, frame.size()) + checksumDelta) & 0x7F));
    frame.push_back(0xF7);
    return frame;
}

Bytes expectedReply(std::uint8_t cmd, const Bytes& data)
{
    Bytes frame = {0xF7, 0x21, 0x4A, 0x01, cmd, std::uint8_t(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(sevenBitSum(frame, 1, frame.size()));
    frame.push_back(0xF1);
    return frame;
}

Bytes textBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string hex(const Bytes& bytes)
{
    std::string text;
    // Four bytes hold " XX" plus the terminating null; only the first byte is printed without a
    // leading space.
    char buffer[4];
    for (std::uint8_t b : bytes)
    {
        std::snprintf(buffer, sizeof buffer, text.empty() ? "%02X" : " %02X", b);
        text += buffer;
    }
    return text;
}

// Failures are recorded with ADD_FAILURE instead of thrown, leaving `m_device` null or `m_fd` at
// -1; `isReady` reports either case.
SimulatedDeviceLink::SimulatedDeviceLink() : m_terminal(std::make_unique<CPseudoTerminal>())
{
    std::string error;
    if (!m_terminal->open(&error))
    {
        ADD_FAILURE() << "no pseudo-terminal: " << error;
        return;
    }
    m_device = std::make_unique<CSimulatedDevice>(m_terminal->masterFd());
    if (!m_device->start())
        ADD_FAILURE() << "the device did not start";
    // The test's end is opened non-blocking so reads and writes never stall. O_NOCTTY keeps the
    // slave from becoming the process's controlling terminal.
    m_fd = open(m_terminal->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        ADD_FAILURE() << "cannot open " << m_terminal->slavePath();
}

SimulatedDeviceLink::~SimulatedDeviceLink()
{
    // The device is stopped before the test's descriptor is closed.
    if (m_device)
        m_device->stop();
    if (m_fd >= 0)
        close(m_fd);
}

void writeBytes(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0)
        {
            done += std::size_t(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
        {
            ADD_FAILURE() << "write failed";
            return;
        }
        pollfd wait = {fd, POLLOUT, 0};
        // Waits for room for up to kGenerousTimeout, then retries the write; a count of 0 also
        // ends up here.
        poll(&wait, 1, int(kGenerousTimeout.count()));
    }
}

Bytes readReplyFrom(int fd, Bytes* skipped)
{
    // One deadline covers the whole frame, not each byte.
    const auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
    std::uint8_t byte = 0;
    do
    {
        if (!readByte(fd, deadline, byte))
            return {};
        if (byte != 0xF7 && skipped)
            skipped->push_back(byte);
    } while (byte != 0xF7);

    Bytes frame = {byte};
    // Header up to the length byte, then data, checksum and end byte.
    while (frame.size() < 6)
    {
        if (!readByte(fd, deadline, byte))
            return {};
        frame.push_back(byte);
    }
    // Six header bytes, then the data, then the checksum and end byte give 8 + length; a length of
    // 4 gives 12.
    const std::size_t total = 8 + std::size_t(frame[5]);
    while (frame.size() < total)
    {
        if (!readByte(fd, deadline, byte))
            return {};
        frame.push_back(byte);
    }
    return frame;
}

void SimulatedDeviceLink::send(const Bytes& bytes)
{
    writeBytes(m_fd, bytes);
}

Bytes SimulatedDeviceLink::readReply(Bytes* skipped)
{
    return readReplyFrom(m_fd, skipped);
}

Bytes SimulatedDeviceLink::exchange(std::uint8_t cmd, const Bytes& data)
{
    send(requestFrame(cmd, data));
    return readReply();
}

Bytes SimulatedDeviceLink::replyData(std::uint8_t cmd, const Bytes& data)
{
    const Bytes frame = exchange(cmd, data);
    if (frame.size() < 8)
    {
        ADD_FAILURE() << "no reply to command " << int(cmd);
        return {};
    }
    // The payload excludes the six header bytes and the last two. Rebuilding `expectedReply` from
    // it checks every other byte, the checksum included.
    const Bytes payload(frame.begin() + 6, frame.end() - 2);
    EXPECT_EQ(frame, expectedReply(cmd, payload)) << "reply to command " << int(cmd);
    return payload;
}

void SimulatedDeviceLink::expectOnlyProbeReply()
{
    // Used after a request that must go unanswered. An earlier reply would begin with 0xF7 and be
    // returned here instead of the probe reply, so the comparison fails; any stray bytes land in
    // `skipped`.
    send(requestFrame(1));
    Bytes skipped;
    EXPECT_EQ(hex(readReply(&skipped)), hex(expectedReply(1)));
    EXPECT_TRUE(skipped.empty()) << hex(skipped);
}
