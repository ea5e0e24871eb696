/*
 * Simulates the device at the master end of a pseudo-terminal. A worker thread polls the line,
 * feeds the bytes to a CRequestReader and hands each complete frame to handleFrame. Under m_mutex,
 * handleFrame checks the frame, applies faults and the command to the simulated state and builds
 * the reply; it then writes the reply with the mutex released, possibly after a hold or a delay.
 * Setters and accessors take the same mutex, and m_progress is notified as frames are received and
 * handled so that waiters can follow. stop() wakes the thread through the wake pipe and the
 * condition variable, then joins it.
 */
#include "tools/devsim/CSimulatedDevice.h"

#include "device/CLocalDevice.h"
#include "device/CommandCode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Data length of each request and of its reply. Commands not listed get no answer.
struct CommandSpec
{
    int cmd;
    int requestLength;
    int replyLength;
};

// decide rejects any frame whose data length differs from requestLength, which is what lets
// execute index data without bound checks; replyLength is the size the reply data is padded or cut
// to.
constexpr CommandSpec kCommands[] = {
    {CMD_SEARCH, 0, 0},         {CMD_STATUS, 0, 4},         {CMD_DISCONNECT, 0, 1},
    {CMD_LOCK, 5, 1},           {CMD_INPUT_LINK, 1, 1},     {CMD_OUT_MUTE, 2, 0},
    {CMD_IN_GAIN, 2, 0},        {CMD_OUT_GAIN, 2, 0},       {CMD_OUT_PHASE, 2, 0},
    {CMD_OUT_DELAY, 3, 0},      {CMD_HPF_FREQ, 3, 0},       {CMD_HPF_SLOPE, 2, 0},
    {CMD_LPF_FREQ, 3, 0},       {CMD_LPF_SLOPE, 2, 0},      {CMD_EQ_FREQ, 4, 0},
    {CMD_EQ_GAIN, 4, 0},        {CMD_EQ_Q, 3, 0},           {CMD_EQ_BYPASS, 3, 0},
    {CMD_EQ_TYPE, 3, 0},        {CMD_LIM_THRESHOLD, 2, 0},  {CMD_LIM_ATTACK, 2, 0},
    {CMD_LIM_HOLD, 2, 0},       {CMD_LIM_RELEASE, 2, 0},    {CMD_OUT_NAME, 2, 0},
    {CMD_OUT_SOURCE, 2, 0},     {CMD_WRITE_BLOCK, 18, 2},   {CMD_READ_BLOCK, 2, 18},
    {CMD_STORE_PROGRAM, 17, 0}, {CMD_RECALL_PROGRAM, 1, 0}, {CMD_PROGRAM_NAME, 17, 0},
    {CMD_RECALL_PRESET, 3, 0},  {CMD_DELETE_PROGRAM, 1, 0}, {CMD_LEVELS, 0, 8},
    {CMD_COPY_OUTPUT, 2, 0},    {CMD_RESET_ALL, 0, 0},      {CMD_EQ_POINT, 6, 0},
    {CMD_DEVICE_TEXT1, 20, 0},  {CMD_DEVICE_TEXT2, 20, 0},
};

const CommandSpec* findCommand(int cmd)
{
    for (const CommandSpec& spec : kCommands)
        if (spec.cmd == cmd)
            return &spec;
    return nullptr;
}

// Written before a reply when noise is on; no 0xF7, so a reply parser drops it all.
const std::vector<std::uint8_t> kNoiseBytes = {0x00, 0x55, 0xF1, 0x7F, 0x80, 0xFF, 0x21, 0x4A, 0x01, 0xF0};

// Past this many entries the oldest record is dropped, while the received and handled counts keep
// counting.
constexpr std::size_t kMaxLogEntries = 100000;

// Levels rise and fall 0..7..0; each meter runs a few steps behind the previous one.
constexpr unsigned kLevelPeriod = 14;
// With period 14 and spread 3, at step 1 meter 0 is at phase 1 and shows 1, meter 1 is at phase 4
// and shows 4, and meter 3 is at phase 10 and shows 14 - 10 = 4 on the way down.
constexpr unsigned kLevelSpread = 3;

const char* fateText(FrameFate fate)
{
    switch (fate)
    {
    case FrameFate::Answered:
        // Answered frames get no note in the log, so their text is empty.
        return "";
    case FrameFate::BadChecksum:
        return "ignored: wrong checksum";
    case FrameFate::HighDataByte:
        return "ignored: data byte of 0x80 or more";
    case FrameFate::OtherAddress:
        return "ignored: other address";
    case FrameFate::UnknownCommand:
        return "ignored: unknown command";
    case FrameFate::WrongLength:
        return "ignored: wrong data length";
    case FrameFate::BadArgument:
        return "ignored: program or block out of range";
    case FrameFate::Silent:
        return "not answered: silent";
    case FrameFate::FailedCommand:
        return "not answered: failing command";
    case FrameFate::RandomDrop:
        return "not answered: random fault";
    }
    return "";
}

// Formats the bytes as upper-case hex pairs separated by single spaces; the 4-byte buffer holds a
// space, two digits and the terminator.
std::string hexBytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char hex[4];
    for (std::uint8_t b : bytes)
    {
        std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", b);
        text += hex;
    }
    return text;
}

// Presets and the output copy follow the application's model to the letter: the working
// program is unpacked into a model, the model's operation runs, and the result is packed back.
void loadWorkingProgram(const CSimulatedMemory& memory, CLocalDevice& model)
{
    // Program 0 is the working program: each of its blocks goes into the model's program 0, which
    // the model then recalls before the operation runs.
    for (int block = 0; block < CSimulatedMemory::kBlocks; ++block)
        model.setProgramBlock(0, block, memory.block(0, block).data());
    model.recallProgram(0);
}

void takeWorkingProgram(const CLocalDevice& model, CSimulatedMemory& memory)
{
    for (int block = 0; block < CSimulatedMemory::kBlocks; ++block)
    {
        CSimulatedMemory::Block bytes;
        model.programBlock(0, block, bytes.data());
        memory.setBlock(0, block, bytes);
    }
}

bool startsWith(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& prefix)
{
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::string fixedText(const std::uint8_t* bytes, int length)
{
    // Keeps the full fixed length, trailing spaces included.
    return std::string(reinterpret_cast<const char*>(bytes), std::size_t(length));
}

} // namespace

CSimulatedDevice::CSimulatedDevice(int fd) : m_fd(fd), m_epoch(std::chrono::steady_clock::now())
{
    // The password and both texts start as all spaces, the same padding that setLock uses.
    m_password.fill(' ');
    m_text1.fill(' ');
    m_text2.fill(' ');
}

CSimulatedDevice::~CSimulatedDevice()
{
    stop();
}

bool CSimulatedDevice::start()
{
    // A second start() while the thread is running succeeds without starting another thread.
    if (m_thread.joinable())
        return true;
    // The wake pipe is non-blocking and close-on-exec; without a valid line descriptor nothing
    // starts.
    if (m_fd < 0 || pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Cleared so that a device stopped earlier can run again.
    m_stopping = false;
    m_thread = std::thread(&CSimulatedDevice::run, this);
    return true;
}

void CSimulatedDevice::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    {
        // A held reply waits on the condition, not on the wake pipe.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    // Taking and releasing the mutex after setting m_stopping means a waiter that tested its
    // predicate before the flag changed is already waiting when this notification arrives, so the
    // wake-up is not lost.
    m_progress.notify_all();
    const char wake = 1;
    // The byte is never read back, so from now on every poll that includes the pipe returns at
    // once, in run, writeAll and sleepUnlessStopped alike.
    while (write(m_wakePipe[1], &wake, 1) < 0 && errno == EINTR)
    {
    }
    m_thread.join();
    // The pipe is closed only after the join, so the thread never polls a closed descriptor.
    close(m_wakePipe[0]);
    close(m_wakePipe[1]);
    m_wakePipe[0] = m_wakePipe[1] = -1;
}

bool CSimulatedDevice::isRunning() const
{
    return m_thread.joinable();
}

void CSimulatedDevice::run()
{
    std::uint8_t buffer[256];
    while (!m_stopping)
    {
        // Blocks with no timeout until the line has data or the wake pipe is written.
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the thread, even while input is still waiting.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN)
        {
            const ssize_t count = read(m_fd, buffer, sizeof buffer);
            if (count > 0)
            {
                // Stops in the middle of the buffer when asked to stop, and the remaining bytes
                // are dropped.
                for (ssize_t i = 0; i < count && !m_stopping; ++i)
                    if (m_reader.feed(buffer[i]))
                        handleFrame(m_reader.frame());
                continue;
            }
            // EAGAIN and EINTR retry at once; a read of zero bytes, a hang-up without input, or
            // any other error falls through to the pause below.
            if (count < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        // Nobody at the other end of the line (or an error): wait instead of spinning.
        if (!sleepUnlessStopped(50))
            return;
    }
}

void CSimulatedDevice::handleFrame(const RequestFrame& frame)
{
    PendingReply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Deciding and recording under one lock keeps the memory, the log entry and the received
        // count in step for readers.
        const FrameFate fate = decide(frame, reply);
        record(FrameRecord::RECEIVED, frame.bytes, fate);
        ++m_receivedCount;
        // Set here so that isHoldingReply and waitForHeldReply see the hold before the reply is
        // written.
        m_replyHeld = reply.held;
    }
    m_progress.notify_all();
    // Ignored frames leave reply.frame empty and nothing is sent; otherwise the hold is waited out
    // first, then the delay, and a stop during either one skips the writes.
    if (!reply.frame.empty() && (!reply.held || waitWhileHeld()) &&
        (reply.lateMs <= 0 || sleepUnlessStopped(reply.lateMs)))
    {
        // The noise goes out before the reply, and each is logged only when it was written in
        // full.
        if (!reply.noise.empty() && writeAll(reply.noise))
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            record(FrameRecord::NOISE, reply.noise, FrameFate::Answered);
        }
        if (writeAll(reply.frame))
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            record(FrameRecord::SENT, reply.frame, FrameFate::Answered);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted for every complete frame, ignored or answered, after any write, so when
        // waitForHandledFrames returns, the replies have been written or given up.
        ++m_handledCount;
    }
    m_progress.notify_all();
}

// Checks the frame, applies the faults and the command; fills the reply to send. Mutex held.
FrameFate CSimulatedDevice::decide(const RequestFrame& frame, PendingReply& reply)
{
    // The checks run in this order and the first match decides the fate, so a silent device still
    // reports a bad checksum as BadChecksum. Silent and failing commands are checked before the
    // command is looked up, so they also cover unknown commands.
    if (!frame.checksumOk)
        return FrameFate::BadChecksum;
    if (!frame.sevenBitData)
        return FrameFate::HighDataByte;
    if (frame.address != kAddress)
        return FrameFate::OtherAddress;
    if (m_silent)
        return FrameFate::Silent;
    if (m_failingCommands.count(frame.cmd) != 0)
        return FrameFate::FailedCommand;
    ScriptedFault scripted = ScriptedFault::NoAnswer;
    // A scripted fault is used up here, before the command and length checks, so a matching frame
    // of the wrong length still counts against the script.
    const bool hit = takeScripted(frame, scripted);
    if (hit && scripted == ScriptedFault::NoAnswer)
        return FrameFate::FailedCommand;
    const bool scriptedChecksum = hit && scripted == ScriptedFault::BadChecksum;
    const CommandSpec* spec = findCommand(frame.cmd);
    if (!spec)
        return FrameFate::UnknownCommand;
    if (int(frame.data.size()) != spec->requestLength)
        return FrameFate::WrongLength;

    enum RandomFault
    {
        NO_FAULT,
        FAULT_DROP,
        FAULT_CHECKSUM,
        FAULT_NOISE
    };
    RandomFault fault = NO_FAULT;
    // Each frame that passes the checks gets a fault with probability m_faultRate, and the kind is
    // then picked evenly from the three: at a rate of 0.3, each kind hits about one frame in ten.
    if (m_faultRate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < m_faultRate)
        fault = RandomFault(std::uniform_int_distribution<int>(FAULT_DROP, FAULT_NOISE)(m_random));
    // A dropped frame returns before execute and changes no state; checksum and noise faults are
    // applied after execute, so the command takes effect even though its reply is spoiled.
    if (fault == FAULT_DROP)
        return FrameFate::RandomDrop;

    std::vector<std::uint8_t> data;
    if (!execute(frame.cmd, frame.data, data))
        return FrameFate::BadArgument;
    // Pads with zeros or cuts to the table's reply length; CMD_OUT_MUTE, for example, still gets a
    // reply frame, with a data length of zero.
    data.resize(std::size_t(spec->replyLength), 0);
    reply.frame = replyFrame(kAddress, frame.cmd, data);
    if (m_badChecksum || fault == FAULT_CHECKSUM || scriptedChecksum)
        reply.frame[reply.frame.size() - 2] ^= 0x01; // still seven bits, never the right sum
    if (m_noise || fault == FAULT_NOISE)
        reply.noise = kNoiseBytes;
    reply.lateMs = m_lateMs;
    // Only a frame that gets an answer can take the hold, so the hold stays armed through ignored
    // frames.
    reply.held = takeHold(frame);
    return FrameFate::Answered;
}

// True, with the fault, when the frame is one that its command's scripted fault aims at; the
// frame then counts against it. Mutex held.
bool CSimulatedDevice::takeScripted(const RequestFrame& frame, ScriptedFault& fault)
{
    const auto it = m_scripts.find(frame.cmd);
    if (it == m_scripts.end())
        return false;
    Script& script = it->second;
    // An empty prefix matches any data.
    if (!startsWith(frame.data, script.dataPrefix))
        return false;
    fault = script.fault;
    // The script is erased when its count runs out, so later frames of that command are handled
    // normally.
    if (--script.count <= 0)
        m_scripts.erase(it);
    return true;
}

// True when the frame is the one the hold waits for; the hold is then used up. Mutex held.
bool CSimulatedDevice::takeHold(const RequestFrame& frame)
{
    if (frame.cmd != m_hold.cmd || !startsWith(frame.data, m_hold.dataPrefix))
        return false;
    m_hold = Hold{};
    return true;
}

// Waits until the held reply is released; false when the device stops first.
bool CSimulatedDevice::waitWhileHeld()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_progress.wait(lock, [this] { return !m_replyHeld || m_stopping; });
    // Also cleared on a stop, so isHoldingReply reads false afterwards.
    m_replyHeld = false;
    return !m_stopping;
}

// Acts on one well-formed request; false when an argument is out of range (no answer).
bool CSimulatedDevice::execute(int cmd, const std::vector<std::uint8_t>& data,
                               std::vector<std::uint8_t>& reply)
{
    if (CSimulatedMemory::isParameterCommand(cmd))
    {
        // Parameter commands go straight to the memory; only CMD_INPUT_LINK answers, with the link
        // field as it stands after the change.
        m_memory.applyParameter(cmd, data.data(), int(data.size()));
        if (cmd == CMD_INPUT_LINK)
            reply = {std::uint8_t(m_memory.field(0, CSimulatedMemory::FIELD_INPUT_LINK))};
        return true;
    }
    switch (cmd)
    {
    case CMD_SEARCH:
        return true;
    case CMD_STATUS:
        // A status request also marks the device as connected; the reply is the lock type, the
        // link field and two zero bytes.
        m_connected = true;
        reply = {std::uint8_t(m_lockType),
                 std::uint8_t(m_memory.field(0, CSimulatedMemory::FIELD_INPUT_LINK)), 0, 0};
        return true;
    case CMD_DISCONNECT:
        m_connected = false;
        reply = {0};
        return true;
    case CMD_LOCK:
        applyLock(data);
        reply = {std::uint8_t(m_lockType)};
        return true;
    case CMD_WRITE_BLOCK:
    {
        CSimulatedMemory::Block block;
        // The bytes after the program and block numbers fill the block; when setBlock returns
        // false, the frame gets no reply.
        std::copy(data.begin() + 2, data.end(), block.begin());
        if (!m_memory.setBlock(data[0], data[1], block))
            return false;
        reply = {data[0], data[1]};
        return true;
    }
    case CMD_READ_BLOCK:
    {
        // block() is called only after both indices pass this check.
        if (data[0] >= CSimulatedMemory::kPrograms || data[1] >= CSimulatedMemory::kBlocks)
            return false;
        const CSimulatedMemory::Block block = m_memory.block(data[0], data[1]);
        reply = {data[0], data[1]};
        reply.insert(reply.end(), block.begin(), block.end());
        return true;
    }
    case CMD_STORE_PROGRAM:
        return m_memory.store(data[0], data.data() + 1);
    case CMD_RECALL_PROGRAM:
        return m_memory.recall(data[0]);
    case CMD_PROGRAM_NAME:
        return m_memory.setName(data[0], data.data() + 1);
    case CMD_DELETE_PROGRAM:
        return m_memory.remove(data[0]);
    case CMD_RECALL_PRESET:
        return applyPreset(data[0], data[1], data[2]);
    case CMD_COPY_OUTPUT:
        return copyOutput(data[0], data[1]);
    case CMD_LEVELS:
        reply = nextLevels();
        return true;
    case CMD_RESET_ALL:
        m_memory.reset();
        return true;
    case CMD_DEVICE_TEXT1:
        std::copy(data.begin(), data.end(), m_text1.begin());
        return true;
    case CMD_DEVICE_TEXT2:
        std::copy(data.begin(), data.end(), m_text2.begin());
        return true;
    default:
        return false;
    }
}

// Types 1 to 4 lock, only an unlocked device, with the password; type 0 unlocks, only with
// the same password. Anything else leaves the lock as it is.
void CSimulatedDevice::applyLock(const std::vector<std::uint8_t>& data)
{
    const int type = data[0];
    std::array<std::uint8_t, kPasswordLength> password;
    // The password is the bytes that follow the type.
    std::copy(data.begin() + 1, data.begin() + 1 + kPasswordLength, password.begin());
    if (type == 0)
    {
        // Type 0 on an unlocked device, or with a different password, changes nothing.
        if (m_lockType != 0 && password == m_password)
            m_lockType = 0;
    }
    else if (type <= 4 && m_lockType == 0)
    {
        // A locked device must be unlocked before it takes a new type or password, and types above
        // 4 are ignored.
        m_lockType = type;
        m_password = password;
    }
}

bool CSimulatedDevice::applyPreset(int preset, int link, int sourceMode)
{
    // A fresh model is made for each call, and between requests the state lives only in m_memory;
    // this method always returns true, so any preset number gets an answer.
    CLocalDevice model;
    loadWorkingProgram(m_memory, model);
    model.recallPreset(preset, link, sourceMode);
    // The model's live parameters are packed into its program 0 before the blocks are copied back.
    model.packLiveParameters(0);
    takeWorkingProgram(model, m_memory);
    return true;
}

bool CSimulatedDevice::copyOutput(int from, int to)
{
    CLocalDevice model;
    loadWorkingProgram(m_memory, model);
    model.copyOutput(from, to);
    takeWorkingProgram(model, m_memory);
    return true;
}

std::vector<std::uint8_t> CSimulatedDevice::nextLevels()
{
    // Advanced before use, so the first reply is computed at step 1.
    ++m_levelStep;
    std::vector<std::uint8_t> levels(kLevelCount);
    for (unsigned i = 0; i < unsigned(kLevelCount); ++i)
    {
        const unsigned phase = (m_levelStep + kLevelSpread * i) % kLevelPeriod;
        levels[i] = std::uint8_t(phase <= kLevelPeriod / 2 ? phase : kLevelPeriod - phase);
    }
    return levels;
}

bool CSimulatedDevice::writeAll(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (count > 0)
        {
            done += std::size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes, or EAGAIN, falls through to wait for room.
        if (count < 0 && errno != EAGAIN)
            return false;
        // The line is full (nobody reads it): wait a while for room, then give up.
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_wakePipe[0], POLLIN, 0}};
        // Returns false after a second without room or on a stop; bytes already written stay on
        // the line.
        if (poll(fds, 2, 1000) <= 0 || fds[1].revents != 0)
            return false;
    }
    return true;
}

// Waits ms milliseconds; false as soon as the device is asked to stop.
bool CSimulatedDevice::sleepUnlessStopped(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // A delay of zero or less returns true at once, unless the device is stopping.
    while (!m_stopping)
    {
        // Rounded up, so that the reply never leaves before its delay is over.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd wake = {m_wakePipe[0], POLLIN, 0};
        // Only the wake pipe is polled, so a positive result means a stop; a timeout loops back to
        // recompute the time left.
        if (poll(&wake, 1, int(left.count())) > 0)
            return false;
    }
    return false;
}

void CSimulatedDevice::record(FrameRecord::Direction direction, const std::vector<std::uint8_t>& bytes,
                              FrameFate fate)
{
    FrameRecord entry{direction, bytes, fate, std::chrono::steady_clock::now()};
    // Each file line is the time in seconds since construction, then RX, TX or TX-NOISE, then the
    // hex bytes, plus the fate for ignored received frames.
    if (m_logFile.is_open())
    {
        const double seconds = std::chrono::duration<double>(entry.time - m_epoch).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%10.3f", seconds);
        const char* label = direction == FrameRecord::RECEIVED ? "RX"
                            : direction == FrameRecord::SENT   ? "TX"
                                                               : "TX-NOISE";
        m_logFile << stamp << ' ' << label << ' ' << hexBytes(bytes);
        if (direction == FrameRecord::RECEIVED && fate != FrameFate::Answered)
            m_logFile << "  (" << fateText(fate) << ')';
        // endl flushes each line, so the file stays current while the device runs.
        m_logFile << std::endl;
    }
    m_log.push_back(std::move(entry));
    if (m_log.size() > kMaxLogEntries)
        m_log.pop_front();
}

std::vector<std::uint8_t> CSimulatedDevice::replyFrame(std::uint8_t address, std::uint8_t cmd,
                                                       const std::vector<std::uint8_t>& data)
{
    // Reply frames put the request's end marker first and its start marker last: for a command
    // with no data the frame is F7 21 4A address command 00 checksum F1, eight bytes in all.
    std::vector<std::uint8_t> frame;
    frame.reserve(8 + data.size());
    for (std::uint8_t b : {CRequestReader::kEndByte, std::uint8_t(0x21), std::uint8_t(0x4A), address, cmd,
                           std::uint8_t(data.size())})
        frame.push_back(b);
    for (std::uint8_t b : data)
        frame.push_back(b);
    frame.push_back(CRequestReader::checksum(frame.data(), int(data.size())));
    frame.push_back(CRequestReader::kStartByte);
    return frame;
}

void CSimulatedDevice::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

void CSimulatedDevice::setLateReplyMs(int lateMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative delays count as no delay.
    m_lateMs = std::max(0, lateMs);
}

void CSimulatedDevice::setBadChecksum(bool bad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_badChecksum = bad;
}

void CSimulatedDevice::setNoise(bool noise)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noise = noise;
}

void CSimulatedDevice::setCommandFailing(int cmd, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failing)
        m_failingCommands.insert(cmd);
    else
        m_failingCommands.erase(cmd);
}

void CSimulatedDevice::clearFailingCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failingCommands.clear();
}

void CSimulatedDevice::scheduleFault(int cmd, ScriptedFault fault, const std::vector<std::uint8_t>& dataPrefix,
                                     int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each command has at most one script: a new one replaces the old, and a count of zero or less
    // removes it.
    if (count > 0)
        m_scripts[cmd] = Script{fault, dataPrefix, count};
    else
        m_scripts.erase(cmd);
}

void CSimulatedDevice::holdReply(int cmd, const std::vector<std::uint8_t>& dataPrefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one hold can be armed at a time; a new call replaces the previous one.
    m_hold = Hold{cmd, dataPrefix};
}

bool CSimulatedDevice::isHoldingReply() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replyHeld;
}

bool CSimulatedDevice::waitForHeldReply(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True as soon as a reply is held, false when the timeout passes first.
    return m_progress.wait_for(lock, timeout, [this] { return m_replyHeld; });
}

void CSimulatedDevice::releaseHeldReply()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replyHeld = false;
    }
    // Wakes waitWhileHeld so that the held reply goes out.
    m_progress.notify_all();
}

void CSimulatedDevice::setRandomFaults(double rate, std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faultRate = std::clamp(rate, 0.0, 1.0);
    // Reseeding with the same seed repeats the same sequence of faults.
    m_random.seed(seed);
}

bool CSimulatedDevice::setLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_logFile.is_open())
        m_logFile.close();
    // clear() resets any error flags left by an earlier failed open.
    m_logFile.clear();
    m_logFile.open(path, std::ios::out | std::ios::trunc);
    return m_logFile.is_open();
}

CSimulatedMemory::Block CSimulatedDevice::programBlock(int program, int block) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory.block(program, block);
}

CSimulatedMemory::Program CSimulatedDevice::program(int program) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An out-of-range number gives a default Program instead of reading the memory.
    return CSimulatedMemory::isProgram(program) ? m_memory.program(program) : CSimulatedMemory::Program{};
}

bool CSimulatedDevice::setProgramBlock(int program, int block, const CSimulatedMemory::Block& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory.setBlock(program, block, bytes);
}

bool CSimulatedDevice::isProgramValid(int program) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory.isValid(program);
}

int CSimulatedDevice::lockType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lockType;
}

std::string CSimulatedDevice::password() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return fixedText(m_password.data(), kPasswordLength);
}

void CSimulatedDevice::setLock(int type, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lock type is clamped to 0..4, and the password is padded with spaces or cut to the array
    // size.
    m_lockType = std::clamp(type, 0, 4);
    m_password.fill(' ');
    for (std::size_t i = 0; i < m_password.size() && i < password.size(); ++i)
        m_password[i] = std::uint8_t(password[i]);
}

std::string CSimulatedDevice::logoText1() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return fixedText(m_text1.data(), kTextLength);
}

std::string CSimulatedDevice::logoText2() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return fixedText(m_text2.data(), kTextLength);
}

bool CSimulatedDevice::isConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::vector<FrameRecord> CSimulatedDevice::frameLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is taken under the lock, so the caller can read it while the thread keeps logging.
    return std::vector<FrameRecord>(m_log.begin(), m_log.end());
}

std::vector<FrameRecord> CSimulatedDevice::receivedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FrameRecord> frames;
    std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(frames),
                 [](const FrameRecord& entry) { return entry.direction == FrameRecord::RECEIVED; });
    return frames;
}

std::size_t CSimulatedDevice::receivedFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Not limited by the log cap, so this count can exceed the number of received entries still in
    // the log.
    return m_receivedCount;
}

std::size_t CSimulatedDevice::handledFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handledCount;
}

bool CSimulatedDevice::waitForHandledFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True once at least count frames have been handled, false on timeout; handleFrame notifies
    // after each frame.
    return m_progress.wait_for(lock, timeout, [&] { return m_handledCount >= count; });
}

bool CSimulatedDevice::waitForReceivedFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_progress.wait_for(lock, timeout, [&] { return m_receivedCount >= count; });
}
