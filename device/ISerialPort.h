#pragma once

#include <cstdint>

// A byte-wide serial port named by a number 1..100. Reads never block: readByte delivers a
// byte only when one has already arrived. The GUI thread sets the number, opens and closes
// the port; the worker thread of the protocol engine that uses it writes and reads.
class ISerialPort
{
public:
    // A new number closes an open port and opens it again under that number; the same
    // number changes nothing.
    virtual void setPortNumber(int number) = 0;
    virtual int portNumber() const = 0;
    // True when the port is open afterwards; an open port stays as it is.
    virtual bool open() = 0;
    // Closing a closed port does nothing.
    virtual void close() = 0;
    // Worker thread: writes exactly one byte; false when the line did not take it.
    virtual bool writeByte(std::uint8_t byte) = 0;
    // Worker thread: false at once when no byte is waiting.
    virtual bool readByte(std::uint8_t* byte) = 0;
    virtual bool isOpen() const = 0;
    // Worker thread: discards the bytes waiting now, one by one, and returns.
    virtual void drainInput() = 0;

protected:
    ~ISerialPort() = default;
};
