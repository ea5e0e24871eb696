#pragma once

#include "FinishedRecords.h"
#include "ModalPilot.h"
#include "SimulatedDeviceLine.h"

#include "device/IDISPWIDGET.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "tools/devsim/CSimulatedMemory.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

class CHoverPoint;
class CMainWindow;
class CRemoteDevice;
class CWidgetButtons;
class CWidgetDevice;
class CWidgetGraph;
class CWidgetInGain;
class CWidgetLevelBars;
class CWidgetOutChannel;
class QAbstractButton;
class QAction;
class QPushButton;
class QWidget;

using Bytes = std::vector<std::uint8_t>;

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Waits of these tests: generous, since a sanitizer build on a busy machine is slow.
constexpr int kGenerousMs = 60000;

// The user's hands on single controls.
void pressKeys(QWidget* widget, Qt::Key key, int times);
// Drags a knob with the mouse: up raises the value one step per pixel, down lowers it.
void turnKnob(QWidget* knob, int steps);
// Clicks a band's row in the output panel's EQ table.
void clickEqRow(CWidgetOutChannel& panel, int band);
// Drags a point of the graph along the path with the left button held.
void dragPoint(CWidgetGraph& graph, const CHoverPoint& point, std::initializer_list<QPoint> path);
// Clicks a radio button or check box on its indicator.
void clickIndicator(QAbstractButton* button);

// Watches the application from the device's side: every refresh, every input switch and
// every tick, in the GUI thread.
class DeviceWatch : public IDISPWIDGET
{
public:
    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override { ++ticks; }
    void enableInput(bool enable) override { inputs.push_back(enable); }

    int count(int cmd) const;

    struct Refresh
    {
        int cmd;
        int arg1;
        int arg2;
    };
    std::vector<Refresh> refreshes;
    std::vector<bool> inputs;
    int ticks = 0;
};

// The whole application, built the way main builds it, against the simulated device on its
// line, COM1 of a private ports folder. Each journey starts it in SetUp and
// ends by quitting it; TearDown then destroys the window and the core as main does.
class Journey : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts values into the device's working program before the application reads it.
    void seedProgram(int program, const std::function<void(CSimulatedMemory&)>& edit);
    // One parameter of a device program as the device holds it now.
    int deviceField(CSimulatedMemory::Field field, int output = 0, int band = 0, int program = 0) const;
    QByteArray deviceProgram(int program) const;

    // The parts of the window.
    CMainWindow& window() const { return *m_window; }
    CWidgetDevice& view() const;
    CWidgetButtons& bar() const;
    CWidgetOutChannel& outPanel() const;
    CWidgetInGain& inGainA() const;
    CWidgetInGain& inGainB() const;
    CWidgetGraph& graph() const;
    CWidgetLevelBars& meters() const;
    CRemoteDevice* device() const;
    CSimulatedDevice& sim() const { return m_line->device(); }

    // The user's steps. Each waits until the application has done what the step starts.
    // Clicks a button that opens a menu and chooses one of its actions with the mouse; the
    // dialogs that the action opens get the actions `then`, in order.
    void chooseFromMenu(QPushButton* button, QAction* action, const std::vector<ModalPilot::Action>& then = {});
    // Answers a file dialog with the path and accepts it.
    static ModalPilot::Action answerFileDialog(const QString& path);
    // Device, Search; waits until the search found the device on COM1 and input is back.
    void search();
    // Clicks the connect button; waits for the message that reports the result.
    void clickConnect();
    // Holds Ctrl down on the widget, types the letters with Ctrl held, lets Ctrl go. The
    // events travel up from the widget as a real keyboard's do.
    static void typeWithCtrlHeld(QWidget* widget, const QString& letters);
    // Search, connect and read the device's working program.
    void connectDevice();
    // Clicks the connect button of a connected application; waits until the port closed.
    void disconnectDevice();
    // Quits as the user does: the window is closed from inside the application's event loop,
    // which then runs until the application ends. Returns the loop's exit code.
    int closeWindowAndRunUntilQuit();

    // Waiting.
    void waitTicks(int ticks);
    void waitForInput();
    // Waits until the text is shown; only texts from index `from` of statusTexts() count.
    void waitForStatus(const QString& text, qsizetype from = 0);
    QString statusText() const;
    // Every status text shown since start-up, in order.
    const QStringList& statusTexts() const { return m_statusTexts; }

    // The frames of one command the device received for one target (the leading data bytes),
    // each send once: a frame that repeats the one before it is the engine's retry.
    // Only frames from the index `since` on (see framesReceived) count.
    std::vector<Bytes> sends(int cmd, const Bytes& target = {}, std::size_t since = 0) const;
    // Every frame of that command the device received, retries included, with its fate.
    std::vector<FrameRecord> framesOf(int cmd, std::size_t since = 0) const;
    // The number of frames the device received so far: an index for `since`.
    std::size_t framesReceived() const;

    // A step the test looks at while it runs: the device holds back its reply to the frame
    // (see CSimulatedDevice::holdReply), and the engine waits for a held reply far longer than
    // the test's checks take, however slow the machine. waitForHeldReply waits until the reply
    // is held and the window has handled every call queued before; the step cannot end before
    // releaseHeldReply.
    void holdReply(int cmd, const Bytes& dataPrefix);
    void waitForHeldReply();
    void releaseHeldReply();

    QTemporaryDir m_files;
    std::unique_ptr<SimulatedDeviceLine> m_line;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<DeviceWatch> m_watch;
    std::unique_ptr<ModalPilot> m_pilot;
    QStringList m_statusTexts;
    // Every record the main engine finished, in order, seen before the device handles it.
    FinishedRecords m_finished;
};
