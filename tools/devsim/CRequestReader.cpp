/*
 * Assembles request frames one byte at a time with a state machine in which each state takes one
 * field, in frame order. The fixed, address, command and length states advance with State(m_state
 * + 1), so the enum order must match the frame layout.
 */
#include "tools/devsim/CRequestReader.h"

bool CRequestReader::feed(std::uint8_t byte)
{
    // This check comes before the state switch, so a 0xF1 anywhere, even as a data byte, discards
    // the frame in progress and starts a new one.
    if (byte == kStartByte)
    {
        m_frame = RequestFrame{};
        m_frame.bytes.push_back(byte);
        m_state = STATE_FIXED_21;
        return false;
    }

    switch (m_state)
    {
    case STATE_IDLE:
        return false;
    case STATE_FIXED_21:
    case STATE_FIXED_4A:
        if (byte != (m_state == STATE_FIXED_21 ? 0x21 : 0x4A))
        {
            reset();
            return false;
        }
        m_frame.bytes.push_back(byte);
        m_state = State(m_state + 1);
        return false;
    case STATE_ADDRESS:
    case STATE_COMMAND:
        if (byte >= 0x80)
        {
            reset();
            return false;
        }
        m_frame.bytes.push_back(byte);
        (m_state == STATE_ADDRESS ? m_frame.address : m_frame.cmd) = byte;
        m_state = State(m_state + 1);
        return false;
    case STATE_LENGTH:
        if (byte > kMaxDataLength)
        {
            reset();
            return false;
        }
        m_frame.bytes.push_back(byte);
        m_length = byte;
        // A length of zero goes straight to the checksum.
        m_state = m_length > 0 ? STATE_DATA : STATE_CHECKSUM;
        return false;
    case STATE_DATA:
        // A high data byte is kept and flagged: the frame is still counted, then ignored.
        m_frame.bytes.push_back(byte);
        m_frame.data.push_back(byte);
        if (byte >= 0x80)
            m_frame.sevenBitData = false;
        if (int(m_frame.data.size()) == m_length)
            m_state = STATE_CHECKSUM;
        return false;
    case STATE_CHECKSUM:
        m_frame.bytes.push_back(byte);
        // At this point bytes holds offsets 0 to 5 + m_length, which is everything checksum()
        // reads.
        m_frame.checksumOk = byte == checksum(m_frame.bytes.data(), m_length);
        m_state = STATE_END;
        return false;
    case STATE_END:
        if (byte != kEndByte)
        {
            reset();
            return false;
        }
        m_frame.bytes.push_back(byte);
        m_state = STATE_IDLE;
        return true;
    }
    return false;
}

void CRequestReader::reset()
{
    m_state = STATE_IDLE;
    m_length = 0;
    m_frame = RequestFrame{};
}

std::uint8_t CRequestReader::checksum(const std::uint8_t* frame, int dataLength)
{
    std::uint8_t sum = 0;
    // Sums offsets 1 to 5 + dataLength, that is 21, 4A, address, command, length and the data:
    // with two data bytes, offsets 1 to 7.
    for (int i = 1; i < 6 + dataLength; ++i)
        sum = std::uint8_t(sum + frame[i]);
    return sum & 0x7F;
}
