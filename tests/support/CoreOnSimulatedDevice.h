#pragma once

#include "FinishedRecords.h"
#include "SimulatedDeviceLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CQuilla6;
class CRemoteDevice;

// Waits until the GUI thread has handled every call queued to it so far (a call queued now
// runs after them); false on timeout.
bool waitForQueuedCalls(int timeoutMs);

// The application's core with its main port open on the simulated device's line, COM<port> of
// a private ports folder; not connected yet. The records the main engine finishes are kept
// (see FinishedRecords), so a test waits for the engine, never for a number of frames on the
// wire, which retries would inflate. Optionally the core is g_core too, for panels and
// dialogs built by the test; those must be gone before TearDown.
class CoreOnSimulatedDevice : public ::testing::Test
{
protected:
    static constexpr int kTimeoutMs = 60000;

    explicit CoreOnSimulatedDevice(int port = 7, bool asGlobalCore = false);
    ~CoreOnSimulatedDevice() override;

    void SetUp() override;
    void TearDown() override;

    CQuilla6& core() const { return *m_core; }
    CRemoteDevice* device() const;
    CSimulatedDevice& sim() const { return m_line->device(); }
    SimulatedDeviceLine& line() const { return *m_line; }
    FinishedRecords& finished() { return m_finished; }

    // Connects and waits until the connection has finished; true when connected.
    bool connectDevice();
    // Waits until the engine has finished every record posted so far and the device has
    // handled them. A marker that never goes on the wire (no tries) is posted behind them;
    // the engine keeps the order.
    bool waitForEngine();
    // Runs the operation and waits until the engine has finished a record of code `cmd`
    // posted after it started (a chain's head finishes last) and the device has handled it.
    bool runUntilFinished(const std::function<void()>& operation, int cmd);

    // Destroys the core (its engines join their workers); for tests that replace it.
    void destroyCore();
    // Builds a new core with its port open on the line, as SetUp does.
    void makeCore();

private:
    const int m_port;
    const bool m_asGlobalCore;
    std::unique_ptr<SimulatedDeviceLine> m_line;
    std::unique_ptr<CQuilla6> m_core;
    FinishedRecords m_finished;
};
