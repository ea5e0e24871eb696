/*
 * Keeps a copy of each record the engine finishes, under a mutex, so test threads can read while
 * the engine's worker appends. Each record's code, payload bytes and failed flag are copied,
 * because the record itself is freed after the listeners have seen it. Readers take snapshots by
 * index, takeNew remembers how far it has read, and a condition variable wakes waitForCount.
 */
#include "FinishedRecords.h"

#include "device/CRemoteDevice.h"
#include "device/CommandPacket.h"
#include "device/IPROTOCOL.h"

#include <algorithm>
#include <chrono>

void FinishedRecords::listenAheadOf(CRemoteDevice& device)
{
    IPROTOCOL* engine = device.protocol();
    // This order of detaching the engine, adding this listener and reattaching the engine is what
    // puts this listener ahead of the device.
    device.setProtocol(nullptr);
    engine->addListener(this);
    device.setProtocol(engine);
}

void FinishedRecords::postMarker(IPROTOCOL& engine)
{
    auto* marker = new CommandPacket;
    marker->cmd = kMarkerCode;
    // With no tries the marker never goes on the wire, and autoDelete lets it be freed once
    // reported.
    marker->tries = 0;
    marker->autoDelete = 1;
    engine.postCommand(marker);
}

void FinishedRecords::onProtocolEvent(CommandPacket* record)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A record with length 0 gives empty data.
        m_records.push_back({record->cmd, std::vector<std::uint8_t>(record->data, record->data + record->length),
                             record->failed != 0});
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    m_changed.notify_all();
}

std::size_t FinishedRecords::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

std::vector<FinishedRecords::Finished> FinishedRecords::since(std::size_t from) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A `from` past the end gives an empty list instead of an iterator out of range.
    from = std::min(from, m_records.size());
    return std::vector<Finished>(m_records.begin() + std::ptrdiff_t(from), m_records.end());
}

std::vector<FinishedRecords::Finished> FinishedRecords::takeNew()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_taken never exceeds the size, because records are only ever appended.
    std::vector<Finished> fresh(m_records.begin() + std::ptrdiff_t(m_taken), m_records.end());
    m_taken = m_records.size();
    return fresh;
}

bool FinishedRecords::hasFinished(int cmd, std::size_t from) const
{
    // Works on a copy, so the lock is not held while searching.
    const std::vector<Finished> records = since(from);
    return std::any_of(records.begin(), records.end(), [cmd](const Finished& f) { return f.cmd == cmd; });
}

bool FinishedRecords::waitForCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wakeups and a count already reached. A count of 0 returns true
    // at once.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_records.size() >= count; });
}
