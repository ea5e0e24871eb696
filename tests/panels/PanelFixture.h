#pragma once

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/IDISPWIDGET.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// One refresh as the device broadcast it.
struct Broadcast
{
    int cmd;
    int arg1;
    int arg2;
};

// Records every broadcast of the device. Each setter of the model broadcasts once per call
// (twice for a linked input gain), so the broadcasts count the panels' calls.
struct BroadcastRecorder : IDISPWIDGET
{
    void refresh(int cmd, int arg1, int arg2) override { broadcasts.push_back({cmd, arg1, arg2}); }
    void timeOut() override {}

    int count(int cmd) const
    {
        return int(std::count_if(broadcasts.begin(), broadcasts.end(),
                                 [cmd](const Broadcast& b) { return b.cmd == cmd; }));
    }

    std::vector<Broadcast> broadcasts;
};

// A core of the application, offline, installed as g_core for the panels built by a test.
// Ports point into an empty folder, so nothing on the machine is ever opened. Panels that a
// derived fixture holds are destroyed before the core.
class CoreFixture : public ::testing::Test
{
protected:
    CoreFixture()
    {
        qputenv("SONVALE_PORTS", m_ports.path().toLocal8Bit());
        m_core = std::make_unique<CQuilla6>();
        g_core = m_core.get();
        device()->addObserver(&m_recorder);
    }

    ~CoreFixture() override { destroyCore(); }

    // Detaches the recorder and tears the core down; panels must be gone by then.
    void destroyCore()
    {
        if (!m_core)
            return;
        device()->removeObserver(&m_recorder);
        g_core = nullptr;
        m_core.reset();
    }

    CRemoteDevice* device() const { return m_core->device(); }

    // The main window's tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            device()->timeOutObservers();
    }

    int calls(int cmd) const { return m_recorder.count(cmd); }
    void forgetCalls() { m_recorder.broadcasts.clear(); }

    QTemporaryDir m_ports;
    std::unique_ptr<CQuilla6> m_core;
    BroadcastRecorder m_recorder;
};
