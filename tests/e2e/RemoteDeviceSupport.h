#pragma once

#include "device/CommandPacket.h"
#include "device/ICommStatus.h"
#include "device/IDISPWIDGET.h"
#include "device/IPROTOCOL.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// An engine that keeps the posted records instead of sending them; it owns what it keeps.
class CRecordingProtocol : public IPROTOCOL
{
public:
    ~CRecordingProtocol() { clear(); }

    void setSerialPort(ISerialPort* port) override { m_port = port; }
    ISerialPort* serialPort() const override { return m_port; }
    void addListener(IProtocolEvent* listener) override { listeners.push_back(listener); }
    void removeListener(IProtocolEvent* listener) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    void postCommand(CommandPacket* record) override { posted.push_back(record); }

    // Hands the oldest posted record to the caller, who frees it; null when none is left.
    CommandPacket* take()
    {
        if (posted.empty())
            return nullptr;
        CommandPacket* record = posted.front();
        posted.erase(posted.begin());
        return record;
    }
    void clear()
    {
        for (CommandPacket* record : posted)
            CommandPacket::deleteChain(record);
        posted.clear();
    }

    std::vector<CommandPacket*> posted;
    std::vector<IProtocolEvent*> listeners;

private:
    ISerialPort* m_port = nullptr;
};

// Observer and status sink in one: every refresh, input switch and status text in the order
// they came, as "refresh 3 0 0", "input 1", "text Disconnected!". Also notes whether any call
// came from a thread other than the one that created it.
class CEventLog : public IDISPWIDGET, public ICommStatus
{
public:
    void refresh(int cmd, int arg1, int arg2) override
    {
        add("refresh " + std::to_string(cmd) + " " + std::to_string(arg1) + " " + std::to_string(arg2));
    }
    void timeOut() override {}
    void enableInput(bool enable) override { add(enable ? "input 1" : "input 0"); }
    void setStatusText(const QString& text) override { add("text " + text.toStdString()); }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    bool contains(const std::string& event) const
    {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    // Events starting with the prefix, in order.
    std::vector<std::string> matching(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : events())
            if (event.compare(0, prefix.size(), prefix) == 0)
                found.push_back(event);
        return found;
    }
    bool calledFromOtherThread() const { return m_otherThread; }

private:
    void add(const std::string& event)
    {
        if (QThread::currentThread() != m_thread)
            m_otherThread = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    QThread* m_thread = QThread::currentThread();
    std::atomic<bool> m_otherThread{false};
};

// The data bytes of a record.
inline Bytes dataOf(const CommandPacket& record)
{
    return Bytes(record.data, record.data + record.length);
}

// The members of a chain, in order.
inline std::vector<const CommandPacket*> membersOf(const CommandPacket& head)
{
    std::vector<const CommandPacket*> members;
    for (const CommandPacket* member = head.next; member; member = member->next)
        members.push_back(member);
    return members;
}

inline Bytes textBytes16(const char* text, int length)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(text), reinterpret_cast<const std::uint8_t*>(text) + length);
}
