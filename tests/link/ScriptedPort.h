#pragma once

#include "device/ISerialPort.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The seven-bit checksum of a frame: the bytes from offset 1 up to the last data byte.
inline std::uint8_t frameChecksum(const Bytes& frame)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < frame.size(); ++i)
        sum += frame[i];
    return std::uint8_t(sum & 0x7F);
}

// A well-formed frame: start, 21 4A, address, command, length, data, checksum, end.
inline Bytes buildFrame(std::uint8_t start, std::uint8_t end, std::uint8_t address, std::uint8_t cmd, const Bytes& data)
{
    Bytes frame{start, 0x21, 0x4A, address, cmd, std::uint8_t(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(frameChecksum(frame));
    frame.push_back(end);
    return frame;
}

inline Bytes replyFrame(std::uint8_t cmd, const Bytes& data = Bytes(), std::uint8_t address = 1)
{
    return buildFrame(0xF7, 0xF1, address, cmd, data);
}

inline Bytes requestFrame(std::uint8_t cmd, const Bytes& data = Bytes(), std::uint8_t address = 1)
{
    return buildFrame(0xF1, 0xF7, address, cmd, data);
}

// An in-memory serial port that answers from a script: every complete request frame written
// to it is logged and handed to the responder, whose bytes become the waiting input at once.
// Thread-safe: the engine's worker writes and reads while the test inspects.
class ScriptedPort : public ISerialPort
{
public:
    using Responder = std::function<Bytes(const Bytes& request)>;

    explicit ScriptedPort(Responder responder = Responder()) : m_responder(std::move(responder)) {}

    void setResponder(Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }
    // Puts bytes into the input as if they had arrived.
    void feed(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input.insert(m_input.end(), bytes.begin(), bytes.end());
    }
    Bytes written() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    std::vector<Bytes> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    void setPortNumber(int number) override { m_number = number; }
    int portNumber() const override { return m_number; }
    bool open() override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

    bool writeByte(std::uint8_t byte) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.push_back(byte);
        m_pending.push_back(byte);
        if (m_pending.size() >= 8 && m_pending.size() == 8u + m_pending[5])
        {
            m_requests.push_back(m_pending);
            if (m_responder)
            {
                const Bytes answer = m_responder(m_pending);
                m_input.insert(m_input.end(), answer.begin(), answer.end());
            }
            m_pending.clear();
        }
        return true;
    }
    bool readByte(std::uint8_t* byte) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_input.empty())
            return false;
        *byte = m_input.front();
        m_input.pop_front();
        return true;
    }
    void drainInput() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input.clear();
    }

private:
    mutable std::mutex m_mutex;
    Responder m_responder;
    Bytes m_written;
    Bytes m_pending;
    std::vector<Bytes> m_requests;
    std::deque<std::uint8_t> m_input;
    std::atomic<int> m_number{0};
    std::atomic<bool> m_open{true};
};
