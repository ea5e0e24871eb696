#pragma once

#include "device/IPROTOCOL.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The protocol engine. A worker thread, started by a post and ending when the queue is empty,
// takes the records in posting order: it writes each request frame, sleeps for the record's
// wait, parses the reply bytes that have arrived, repeats up to the record's tries and hands
// the finished record to every listener. A chain head is never sent: its members run in
// order, and a failed member either restarts the chain (a head's tries counts passes) or is
// skipped. The worker only writes frames, reads replies and hands records over; listeners
// that touch GUI-thread state hand the record on themselves (see CGuiThreadHandoff).
class CProtocol : public IPROTOCOL
{
public:
    CProtocol();
    // Any thread but the worker's (never from a listener): stops the worker at once, also in
    // the middle of a wait, joins it, and frees the queued records and the one it was running
    // (with their chains) without reporting them. Records handed over before stay the
    // listeners'; chain members of an unfinished chain go with their head.
    virtual ~CProtocol();

    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    void setSerialPort(ISerialPort* port) override;
    ISerialPort* serialPort() const override;
    void addListener(IProtocolEvent* listener) override;
    void removeListener(IProtocolEvent* listener) override;
    void postCommand(CommandPacket* record) override;

    // Writes the request frame of the record. False without writing anything when the record
    // is null, the port is missing or closed, or the record breaks the frame rules: more than
    // 32 data bytes, a data byte of 0x80 or more, or a reply longer than the record can hold.
    // Also false, with the frame cut short, at the first byte the port does not take (a
    // stalled line or a port closed meanwhile): the rest of the frame is not written.
    bool sendPacket(CommandPacket* record);

    // Feeds one received byte to the ten-state reply parser whose state lives in the record;
    // state 9 means a complete reply. A block reply (commands 26, 27) that names another block
    // (and, for 27, another program) than its request is dropped: a late reply must not be
    // taken for the block asked for.
    static void parseByte(CommandPacket* record, std::uint8_t byte);

    // Test-only: every wait is multiplied by this factor (1 by default) so that tests of long
    // waits run fast. The application never calls it.
    static void setWaitScale(double scale);
    static double waitScale();
    // Test-only: when on, a wait ends as soon as the complete reply has arrived; a missing or
    // spoiled reply still takes the whole (scaled) wait. Tests that expect answers keep long
    // waits and still run fast. Off by default; the application never calls it.
    static void setWaitEndsOnReply(bool on);
    static bool waitEndsOnReply();

    static constexpr int kStateComplete = 9;

private:
    enum class Outcome
    {
        Answered,
        Failed,
        Stopped
    };

    void run();
    void process(CommandPacket* record);
    Outcome execute(CommandPacket* record);
    Outcome executeChain(CommandPacket* head);
    Outcome receiveReply(CommandPacket* record);
    bool waitForReply(CommandPacket* record, ISerialPort* serial);
    bool waitUnlessStopped(std::chrono::microseconds wait);
    static std::chrono::microseconds scaledWait(int waitMs);
    static void readWaiting(CommandPacket* record, ISerialPort* serial);
    void report(CommandPacket* record);
    ISerialPort* port() const;

    mutable std::mutex m_mutex; // guards everything below but the atomics
    std::condition_variable m_stopSignal;
    std::deque<CommandPacket*> m_queue;
    std::vector<IProtocolEvent*> m_listeners;
    ISerialPort* m_port = nullptr;
    bool m_working = false; // a worker is inside run(); decided under the lock, with the queue
    std::atomic<bool> m_stopping{false};
    std::thread m_worker;

    static std::atomic<double> s_waitScale;
    static std::atomic<bool> s_waitEndsOnReply;
};
