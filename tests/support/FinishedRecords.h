#pragma once

#include "device/IProtocolEvent.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CRemoteDevice;
class IPROTOCOL;

// Listens to an engine ahead of the device and keeps each finished record as the engine
// reported it: once per record however many tries it took, in finishing order.
class FinishedRecords : public IProtocolEvent
{
public:
    struct Finished
    {
        int cmd;
        std::vector<std::uint8_t> data;
        bool failed;
    };

    // Not a command of the device: a record of this code never goes on the wire (it has no
    // tries) and the remote device only frees it.
    static constexpr int kMarkerCode = 0x7F;

    // Listens to the device's engine ahead of the device, which frees the records it handles.
    // GUI thread, before the engine has work.
    void listenAheadOf(CRemoteDevice& device);
    // Posts a marker behind every record posted to the engine so far. The engine keeps the
    // order, so once the marker has finished, so has everything posted before it.
    static void postMarker(IPROTOCOL& engine);

    // The engine's worker.
    void onProtocolEvent(CommandPacket* record) override;

    std::size_t count() const;
    // The records finished from index `from` on.
    std::vector<Finished> since(std::size_t from) const;
    // The records finished since the last call (all of them at the first).
    std::vector<Finished> takeNew();
    bool hasFinished(int cmd, std::size_t from) const;
    // Waits until at least `count` records have finished; false on timeout.
    bool waitForCount(std::size_t count, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Finished> m_records;
    std::size_t m_taken = 0;
};
