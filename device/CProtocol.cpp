#include "device/CProtocol.h"

#include "device/CommandCode.h"
#include "device/CommandPacket.h"
#include "device/IProtocolEvent.h"
#include "device/ISerialPort.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::uint8_t kRequestStart = 0xF1;
constexpr std::uint8_t kRequestEnd = 0xF7;
constexpr std::uint8_t kReplyStart = 0xF7;
constexpr std::uint8_t kReplyEnd = 0xF1;
constexpr std::uint8_t kFixed1 = 0x21;
constexpr std::uint8_t kFixed2 = 0x4A;
constexpr std::uint8_t kSevenBits = 0x7F;

// A block reply names its block in byte 1 and, for a read, its program in byte 0; it belongs
// to the request only when they are the ones asked for.
bool replyMatchesRequest(const CommandPacket& record)
{
    if (record.length < 2 || record.replyLength < 2)
        return true;
    if (record.cmd == CMD_READ_BLOCK)
        return record.reply[0] == record.data[0] && record.reply[1] == record.data[1];
    if (record.cmd == CMD_WRITE_BLOCK)
        return record.reply[1] == record.data[1];
    return true;
}

} // namespace

std::atomic<double> CProtocol::s_waitScale{1.0};
std::atomic<bool> CProtocol::s_waitEndsOnReply{false};

CProtocol::CProtocol() = default;

CProtocol::~CProtocol()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    for (CommandPacket* record : m_queue)
        CommandPacket::deleteChain(record);
    m_queue.clear();
}

void CProtocol::setSerialPort(ISerialPort* port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_port = port;
}

ISerialPort* CProtocol::serialPort() const
{
    return port();
}

ISerialPort* CProtocol::port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

void CProtocol::addListener(IProtocolEvent* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.push_back(listener);
}

void CProtocol::removeListener(IProtocolEvent* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// The worker's decision to end (in run) and the decision here to start one are both taken
// under the lock, so a record posted at any moment is either seen by the running worker or
// gets a new one. A worker that has decided to end holds nothing more, so joining it here is
// immediate.
void CProtocol::postCommand(CommandPacket* record)
{
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
    {
        CommandPacket::deleteChain(record);
        return;
    }
    m_queue.push_back(record);
    if (m_working)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_working = true;
    m_worker = std::thread([this] { run(); });
}

void CProtocol::setWaitScale(double scale)
{
    s_waitScale = scale < 0 ? 0 : scale;
}

double CProtocol::waitScale()
{
    return s_waitScale;
}

void CProtocol::setWaitEndsOnReply(bool on)
{
    s_waitEndsOnReply = on;
}

bool CProtocol::waitEndsOnReply()
{
    return s_waitEndsOnReply;
}

bool CProtocol::sendPacket(CommandPacket* record)
{
    if (!record)
        return false;
    ISerialPort* serial = port();
    if (!serial || !serial->isOpen())
        return false;
    if (record->length > CommandPacket::kMaxData || record->replyLength > CommandPacket::kMaxReply)
        return false;
    // No byte of 0x80 or more may go out as data: the device would take it for framing.
    if (std::any_of(record->data, record->data + record->length, [](std::uint8_t b) { return b > kSevenBits; }))
        return false;

    std::uint8_t frame[CommandPacket::kMaxData + 8];
    int size = 0;
    record->checksum = 0;
    frame[size++] = kRequestStart;
    for (std::uint8_t b : {kFixed1, kFixed2, record->address, record->cmd, record->length})
    {
        frame[size++] = b;
        record->checksum = std::uint8_t(record->checksum + b);
    }
    for (record->index = 0; record->index < record->length; ++record->index)
    {
        const std::uint8_t b = record->data[record->index];
        frame[size++] = b;
        record->checksum = std::uint8_t(record->checksum + b);
    }
    record->checksum &= kSevenBits;
    frame[size++] = record->checksum;
    frame[size++] = kRequestEnd;

    // A byte the port could not write (a stalled line, a closed port) ends the frame and fails
    // the try: the device sees only whole frames or a cut-off start, which its parser drops at
    // the next start byte, never a frame with bytes missing.
    for (int i = 0; i < size; ++i)
    {
        if (!serial->writeByte(frame[i]))
            return false;
    }
    return true;
}

void CProtocol::parseByte(CommandPacket* record, std::uint8_t byte)
{
    if (!record)
        return;
    CommandPacket& r = *record;
    if (byte == kReplyStart)
        r.parseState = 0;

    // Adds a byte that matched its state to the running checksum and moves on.
    auto accept = [&r, byte](int nextState) {
        r.checksum = std::uint8_t(r.checksum + byte);
        r.parseState = nextState;
    };

    switch (r.parseState)
    {
    case 0:
        if (byte == kReplyStart)
        {
            r.index = 0;
            r.checksum = 0;
            r.parseState = 1;
        }
        break;
    case 1:
        if (byte == kFixed1)
            accept(2);
        break;
    case 2:
        if (byte == kFixed2)
            accept(3);
        break;
    case 3:
        if (byte == r.address)
            accept(4);
        break;
    case 4:
        if (byte == r.cmd)
            accept(5);
        break;
    case 5:
        if (byte == r.replyLength)
            accept(r.replyLength == 0 ? 7 : 6);
        break;
    case 6:
        // A byte of 0x80 or more is not data: dropped without being stored, counted or summed.
        if (byte <= kSevenBits)
        {
            r.checksum = std::uint8_t(r.checksum + byte);
            if (r.index < CommandPacket::kMaxReply)
                r.reply[r.index] = byte;
            ++r.index;
            if (r.index >= r.replyLength)
                r.parseState = 7;
        }
        break;
    case 7:
        r.checksum &= kSevenBits;
        if (byte == r.checksum)
            r.parseState = 8;
        break;
    case 8:
        if (byte == kReplyEnd)
            r.parseState = replyMatchesRequest(r) ? kStateComplete : 0;
        break;
    default:
        break;
    }
}

void CProtocol::run()
{
    for (;;)
    {
        CommandPacket* record = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping || m_queue.empty())
            {
                m_working = false;
                return;
            }
            record = m_queue.front();
            m_queue.pop_front();
        }
        process(record);
    }
}

// A record the engine stopped in the middle of is still the engine's: it goes here.
void CProtocol::process(CommandPacket* record)
{
    const Outcome outcome = record->next ? executeChain(record) : execute(record);
    if (outcome == Outcome::Stopped)
        CommandPacket::deleteChain(record);
}

// With tries 0 no attempt is made and the record counts as answered, its reply untouched.
CProtocol::Outcome CProtocol::execute(CommandPacket* record)
{
    record->failed = 0;
    for (int attempt = 0; attempt < record->tries; ++attempt)
    {
        if (m_stopping)
            return Outcome::Stopped;
        if (sendPacket(record))
        {
            const Outcome outcome = receiveReply(record);
            if (outcome == Outcome::Stopped)
                return Outcome::Stopped;
            if (outcome == Outcome::Answered)
            {
                record->failed = 0;
                break;
            }
        }
        record->failed = 1;
    }
    if (m_stopping)
        return Outcome::Stopped;
    const Outcome result = record->failed ? Outcome::Failed : Outcome::Answered;
    report(record);
    return result;
}

// The chain's course is decided from what the engine knew before handing each member over,
// never by reading a member the listeners already hold.
CProtocol::Outcome CProtocol::executeChain(CommandPacket* head)
{
    int restarts = 0;
    CommandPacket* member = head->next;
    head->failed = 0;
    while (member)
    {
        if (restarts >= head->tries)
        {
            head->failed = 1;
            if (m_stopping)
                return Outcome::Stopped;
            report(head);
            return Outcome::Failed;
        }
        CommandPacket* following = member->next;
        const Outcome outcome = execute(member);
        if (outcome == Outcome::Stopped)
            return Outcome::Stopped;
        if (outcome == Outcome::Failed && head->restartChain)
        {
            member = head->next;
            ++restarts;
        }
        else
        {
            member = following;
        }
    }
    head->failed = 0;
    if (m_stopping)
        return Outcome::Stopped;
    report(head);
    return Outcome::Answered;
}

// Sleeps for the wait, then reads only the bytes that have arrived; what else is waiting
// after the reply (or instead of it) is drained. In the tests' mode the reply is read as it
// arrives and ends the wait.
CProtocol::Outcome CProtocol::receiveReply(CommandPacket* record)
{
    record->parseState = 0;
    record->failed = 0;
    ISerialPort* serial = port();
    const bool waited = waitEndsOnReply() ? waitForReply(record, serial) : waitUnlessStopped(scaledWait(record->waitMs));
    if (!waited)
        return Outcome::Stopped;
    if (serial)
    {
        readWaiting(record, serial);
        serial->drainInput();
    }
    if (record->parseState != kStateComplete)
    {
        record->failed = 1;
        record->parseState = kStateComplete;
    }
    return record->failed ? Outcome::Failed : Outcome::Answered;
}

// The test-only wait: reads the reply as it arrives, in short steps, until it is complete or
// the wait is over. False when the engine is being destroyed.
bool CProtocol::waitForReply(CommandPacket* record, ISerialPort* serial)
{
    constexpr std::chrono::microseconds kStep{500};
    const auto deadline = std::chrono::steady_clock::now() + scaledWait(record->waitMs);
    for (;;)
    {
        if (serial)
            readWaiting(record, serial);
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (record->parseState == kStateComplete || left.count() <= 0)
            return !m_stopping;
        if (!waitUnlessStopped(std::min(left, kStep)))
            return false;
    }
}

// Feeds the bytes waiting now to the parser, stopping at a complete reply.
void CProtocol::readWaiting(CommandPacket* record, ISerialPort* serial)
{
    std::uint8_t byte = 0;
    while (record->parseState != kStateComplete && serial->readByte(&byte))
        parseByte(record, byte);
}

std::chrono::microseconds CProtocol::scaledWait(int waitMs)
{
    return std::chrono::microseconds(std::llround(std::max(0, waitMs) * waitScale() * 1000.0));
}

// False when the engine is being destroyed; the wait ends at once then.
bool CProtocol::waitUnlessStopped(std::chrono::microseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait.count() < 1)
        return !m_stopping;
    return !m_stopSignal.wait_for(lock, wait, [this] { return m_stopping.load(); });
}

void CProtocol::report(CommandPacket* record)
{
    std::vector<IProtocolEvent*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    for (IProtocolEvent* listener : listeners)
        listener->onProtocolEvent(record);
}
