#pragma once

class ISerialPort;
class IProtocolEvent;
struct CommandPacket;

// A protocol engine: executes posted records one after another on a worker thread of its own
// and tells its listeners of each finished record.
class IPROTOCOL
{
public:
    // Set before the first record is posted; the port is not owned.
    virtual void setSerialPort(ISerialPort* port) = 0;
    virtual ISerialPort* serialPort() const = 0;
    // Listeners are not owned; one added twice is told twice. removeListener drops every entry.
    virtual void addListener(IProtocolEvent* listener) = 0;
    virtual void removeListener(IProtocolEvent* listener) = 0;
    // Any thread, also a listener on the worker: queues a single record or a chain head and
    // makes sure a worker runs. The engine owns the record until it hands it to the listeners.
    virtual void postCommand(CommandPacket* record) = 0;

protected:
    ~IPROTOCOL() = default;
};
