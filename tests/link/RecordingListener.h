#pragma once

#include "device/CommandPacket.h"
#include "device/IProtocolEvent.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A listener that keeps a copy of every record it is told of, in order, and frees records the
// way a real listener does (autoDelete 1: the record with its chain). Tests wait for a number
// of reports with a generous timeout.
class RecordingListener : public IProtocolEvent
{
public:
    struct Report
    {
        CommandPacket copy; // its next pointer is only compared, never followed
        bool head; // a chain head (members carry autoDelete 0)
        int id() const { return copy.data[0]; }
    };

    explicit RecordingListener(bool freeRecords = true) : m_freeRecords(freeRecords) {}

    // Runs on the worker for every record, before it is freed.
    void setHook(std::function<void(CommandPacket*)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }

    void onProtocolEvent(CommandPacket* record) override
    {
        std::function<void(CommandPacket*)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hook = m_hook;
        }
        if (hook)
            hook(record);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(Report{*record, record->next != nullptr && record->autoDelete});
        }
        if (m_freeRecords && record->autoDelete)
            CommandPacket::deleteChain(record);
        m_changed.notify_all();
    }

    bool waitForCount(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_reports.size() >= count; });
    }

    std::vector<Report> reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    // "id" for an answered record, "id!" for a failed one; heads are marked with "h".
    std::vector<std::string> trace() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports())
            out.push_back((r.head ? "h" : "") + std::to_string(r.id()) + (r.copy.failed ? "!" : ""));
        return out;
    }

private:
    const bool m_freeRecords;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::function<void(CommandPacket*)> m_hook;
};
