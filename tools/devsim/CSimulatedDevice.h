#pragma once

#include "tools/devsim/CRequestReader.h"
#include "tools/devsim/CSimulatedMemory.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// What the device did with a received frame.
enum class FrameFate
{
    Answered,
    BadChecksum,    // ignored
    HighDataByte,   // ignored: a data byte of 0x80 or more
    OtherAddress,   // ignored: not addressed to this device
    UnknownCommand, // ignored
    WrongLength,    // ignored: the data length does not fit the command
    BadArgument,    // ignored: a program or block number out of range
    Silent,         // fault: the device hears nothing
    FailedCommand,  // fault: this command code fails
    RandomDrop      // fault: lost at random
};

// One entry of the device's frame log.
struct FrameRecord
{
    enum Direction
    {
        RECEIVED, // a complete request frame
        SENT,     // a reply frame as written (with a wrong checksum when that fault is on)
        NOISE     // noise bytes written before a reply
    };
    Direction direction;
    std::vector<std::uint8_t> bytes;
    FrameFate fate = FrameFate::Answered; // received frames only
    std::chrono::steady_clock::time_point time;
};

// The simulated loudspeaker processor: answers request frames on a file descriptor (the
// master side of a pseudo-terminal) as the device does, in a thread of its own. It keeps
// the working program and sixteen stored programs in the block layout, a lock with its
// password, the two device texts and moving meter levels, and can inject faults.
//
// Every public operation may be called from any thread while the device runs; state is
// guarded by one mutex, and the accessors return copies.
class CSimulatedDevice
{
public:
    static constexpr std::uint8_t kAddress = 1;
    static constexpr int kTextLength = 20;
    static constexpr int kPasswordLength = 4;
    static constexpr int kLevelCount = 8;

    // The descriptor is not owned; it must stay open until stop() has returned.
    explicit CSimulatedDevice(int fd);
    ~CSimulatedDevice();
    CSimulatedDevice(const CSimulatedDevice&) = delete;
    CSimulatedDevice& operator=(const CSimulatedDevice&) = delete;

    // Starts the device thread; false when it cannot (e.g. no descriptor).
    bool start();
    // Stops the thread and waits for it; a late reply still waiting is not sent.
    void stop();
    bool isRunning() const;

    // Faults. A silent device and a failing command neither answer nor act; a late reply
    // waits lateMs before it is written; a wrong checksum and noise bytes spoil a reply that
    // was acted upon. Random faults hit each answerable request with probability `rate`,
    // drawn from a generator seeded with `seed`, as one of: lost (not acted upon), wrong
    // checksum, noise before the reply.
    void setSilent(bool silent);
    void setLateReplyMs(int lateMs);
    void setBadChecksum(bool bad);
    void setNoise(bool noise);
    void setCommandFailing(int cmd, bool failing);
    void clearFailingCommands();
    void setRandomFaults(double rate, std::uint32_t seed);

    // A fault aimed at chosen frames, so a test hits exactly the request it means however many
    // retries a slow machine causes elsewhere: the next `count` frames of command `cmd` whose
    // data begin with `dataPrefix` meet the fault; then they are answered again. A new call for
    // the same command replaces the old one; a count of 0 removes it.
    enum class ScriptedFault
    {
        NoAnswer,   // neither answered nor acted upon, as a failing command
        BadChecksum // acted upon, the reply's checksum spoiled
    };
    void scheduleFault(int cmd, ScriptedFault fault, const std::vector<std::uint8_t>& dataPrefix, int count);

    // A reply held back until the test lets it go, so that a test can look at the application
    // while it waits for that reply, however fast the machine runs: the device acts on the
    // next frame of command `cmd` whose data begin with `dataPrefix` as usual, then keeps its
    // reply and reads nothing more until releaseHeldReply(). A new call replaces a hold that
    // no frame has met yet; stop() ends a hold without sending the reply.
    void holdReply(int cmd, const std::vector<std::uint8_t>& dataPrefix);
    // True from the moment the held frame counts as received until its release.
    bool isHoldingReply() const;
    // Waits until a reply is held back; false on timeout.
    bool waitForHeldReply(std::chrono::milliseconds timeout) const;
    // Sends the reply held back, if any; a hold no frame has met yet stays.
    void releaseHeldReply();

    // Writes every frame from now on to a text file, one line each: time, direction, bytes
    // in hex. False when the file cannot be opened.
    bool setLogFile(const std::string& path);

    // Program memory: programs 0 (working) to 16, blocks 0 to 25.
    CSimulatedMemory::Block programBlock(int program, int block) const;
    CSimulatedMemory::Program program(int program) const;
    bool setProgramBlock(int program, int block, const CSimulatedMemory::Block& bytes);
    bool isProgramValid(int program) const;

    int lockType() const;
    std::string password() const;
    // Puts the device into a lock state directly (type 0 unlocks).
    void setLock(int type, const std::string& password);
    std::string logoText1() const;
    std::string logoText2() const;
    // True between a status request and a disconnect.
    bool isConnected() const;

    // The frame log, oldest first (it keeps the latest entries only).
    std::vector<FrameRecord> frameLog() const;
    std::vector<FrameRecord> receivedFrames() const;
    // Complete request frames received so far, and those handled (answered or not, any
    // reply written or given up); a late reply is received long before it is handled.
    std::size_t receivedFrameCount() const;
    std::size_t handledFrameCount() const;
    // Wait until at least `count` frames have been received or handled; false on timeout.
    bool waitForReceivedFrames(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForHandledFrames(std::size_t count, std::chrono::milliseconds timeout) const;

    // The reply frame F7 21 4A address cmd length data checksum F1.
    static std::vector<std::uint8_t> replyFrame(std::uint8_t address, std::uint8_t cmd,
                                                const std::vector<std::uint8_t>& data);

private:
    struct Script
    {
        ScriptedFault fault;
        std::vector<std::uint8_t> dataPrefix;
        int count;
    };

    struct PendingReply
    {
        std::vector<std::uint8_t> noise;
        std::vector<std::uint8_t> frame;
        int lateMs = 0;
        bool held = false;
    };

    struct Hold
    {
        int cmd = -1; // none
        std::vector<std::uint8_t> dataPrefix;
    };

    void run();
    void handleFrame(const RequestFrame& frame);
    FrameFate decide(const RequestFrame& frame, PendingReply& reply);
    bool takeScripted(const RequestFrame& frame, ScriptedFault& fault);
    bool takeHold(const RequestFrame& frame);
    bool waitWhileHeld();
    bool execute(int cmd, const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& reply);
    void applyLock(const std::vector<std::uint8_t>& data);
    bool applyPreset(int preset, int link, int sourceMode);
    bool copyOutput(int from, int to);
    std::vector<std::uint8_t> nextLevels();
    bool writeAll(const std::vector<std::uint8_t>& bytes);
    bool sleepUnlessStopped(int ms);
    void record(FrameRecord::Direction direction, const std::vector<std::uint8_t>& bytes, FrameFate fate);

    const int m_fd;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    CRequestReader m_reader; // device thread only

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_progress;
    CSimulatedMemory m_memory;
    int m_lockType = 0;
    std::array<std::uint8_t, kPasswordLength> m_password{};
    std::array<std::uint8_t, kTextLength> m_text1{};
    std::array<std::uint8_t, kTextLength> m_text2{};
    bool m_connected = false;
    unsigned m_levelStep = 0;

    bool m_silent = false;
    int m_lateMs = 0;
    bool m_badChecksum = false;
    bool m_noise = false;
    std::set<int> m_failingCommands;
    std::map<int, Script> m_scripts;
    Hold m_hold;
    bool m_replyHeld = false;
    double m_faultRate = 0.0;
    std::mt19937 m_random;

    std::deque<FrameRecord> m_log;
    std::size_t m_receivedCount = 0;
    std::size_t m_handledCount = 0;
    std::ofstream m_logFile;
    const std::chrono::steady_clock::time_point m_epoch;
};
