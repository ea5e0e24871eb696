#pragma once

#include <cstdint>

// One command on its way through the protocol engine and back. A record whose `next` is null
// is a single record and goes on the wire; one with a non-null `next` is the head of a chain:
// it is never sent, its members are. The sender creates a record with new; the engine owns
// it while it is queued; the listener that handles it frees it (autoDelete 1: the record and
// everything chained behind it; chain members carry 0 and go with their head).
struct CommandPacket
{
    static constexpr int kMaxData = 32;
    static constexpr int kMaxReply = 33;

    std::uint8_t cmd = 0;          // command code; on a chain head the code of the whole operation
    std::uint8_t address = 0;      // device address
    std::uint8_t length = 0;       // request data bytes, 0..kMaxData
    std::uint8_t data[kMaxData] = {};
    std::uint8_t checksum = 0;     // running checksum of the frame writer and the parser
    std::uint8_t tries = 0;        // attempts; on a chain head the passes allowed
    std::uint8_t index = 0;        // data index of the frame writer and the parser
    std::uint8_t replyLength = 0;  // reply data bytes expected, 0..kMaxReply
    std::uint8_t reply[kMaxReply] = {};
    std::int32_t parseState = 0;   // reply parser state 0..9
    std::int32_t waitMs = 0;       // sleep after the request, before the reply is read
    std::uint8_t failed = 0;       // 1: no complete reply (record) or the chain gave up (head)
    std::uint8_t autoDelete = 0;   // 1: the listener frees this record and its chain
    std::uint8_t restartChain = 0; // head only: 1 = a failed member restarts the chain
    CommandPacket* next = nullptr;

    // Deletes the record and every record chained behind it.
    static void deleteChain(CommandPacket* head)
    {
        while (head)
        {
            CommandPacket* following = head->next;
            delete head;
            head = following;
        }
    }
};
