#pragma once

#include <cstdint>
#include <vector>

// One request frame as the device received it: F1 21 4A address command length data
// checksum F7. Frames with a wrong checksum or a data byte of 0x80 or more are still
// delivered, flagged, so that the device can log and ignore them.
struct RequestFrame
{
    std::vector<std::uint8_t> bytes; // the whole frame, start to end byte
    std::uint8_t address = 0;
    std::uint8_t cmd = 0;
    std::vector<std::uint8_t> data;
    bool checksumOk = false;
    bool sevenBitData = true;
};

// The device's side of the framing: assembles request frames from a byte stream. Any 0xF1
// starts a new frame; a byte that breaks the frame's shape drops the frame, and bytes are
// then skipped up to the next 0xF1, so garbage never stops the reader.
class CRequestReader
{
public:
    static constexpr std::uint8_t kStartByte = 0xF1;
    static constexpr std::uint8_t kEndByte = 0xF7;
    static constexpr int kMaxDataLength = 32;

    // Feeds one byte; true when it completes a frame, which frame() then holds.
    bool feed(std::uint8_t byte);
    const RequestFrame& frame() const { return m_frame; }
    void reset();

    // The seven-bit checksum of a frame of either direction: the sum of the bytes from
    // offset 1 up to the last data byte, masked to seven bits.
    static std::uint8_t checksum(const std::uint8_t* frame, int dataLength);

private:
    enum State
    {
        STATE_IDLE,
        STATE_FIXED_21,
        STATE_FIXED_4A,
        STATE_ADDRESS,
        STATE_COMMAND,
        STATE_LENGTH,
        STATE_DATA,
        STATE_CHECKSUM,
        STATE_END
    };

    State m_state = STATE_IDLE;
    int m_length = 0;
    RequestFrame m_frame;
};
