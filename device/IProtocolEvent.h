#pragma once

struct CommandPacket;

// Listener of a protocol engine, told of every finished record on the engine's worker thread:
// each single record, each chain member as it finishes, and a chain head after its members.
// The listener that handles a record with autoDelete 1 frees it with its chain; the engine
// does not touch a record after handing it over, except that a restarting chain executes its
// members again: a listener that keeps a member for later (another thread) copies it first.
class IProtocolEvent
{
public:
    virtual void onProtocolEvent(CommandPacket* record) = 0;

protected:
    ~IProtocolEvent() = default;
};
