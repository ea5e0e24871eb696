/*
 * Drives the main window end to end against a simulated device reached through a linked port
 * numbered 1, checking search, connect, disconnect, saving and opening a program file, and closing
 * the window. Each test resets the shared core's device image, links the line, rescans ports and
 * builds a fresh window. TearDown disconnects through the core if still connected, then destroys
 * the window, closes the serial port, removes the line and rescans. The helpers run in order:
 * search waits for the status line to report port 1, clickConnect waits for a message caught by a
 * ModalCloser, and both wait until the window gives input back. Frames the simulated device
 * received are counted by their command byte to confirm what the window sent.
 */
#include "ShellTestSupport.h"
#include "SimulatedDeviceLine.h"

#include "device/CDeviceSearcher.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "ui/CDialogMessage.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Upper bound for every wait; each wait returns as soon as its condition holds, so this size only
// matters when a step stalls.
constexpr int kGenerousMs = 30000;
const QString kConnected = QStringLiteral("CONNECT SUCCESSFUL");
const QString kNotConnected = QStringLiteral("CONNECT UNSUCCESSFUL");

// Concatenates the program's blocks in order into one array, the layout a saved file is compared
// against.
QByteArray bytesOf(const CSimulatedMemory::Program& program)
{
    QByteArray bytes;
    for (const CSimulatedMemory::Block& block : program)
        bytes.append(reinterpret_cast<const char*>(block.data()), int(block.size()));
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so polling loops can compare sizes before
    // the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole window against the simulated device on a pseudo-terminal linked as COM1.
class ShellWithDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The core lives across tests, so each test starts from an offline device image with no
        // port found.
        resetDeviceState();
        m_line = std::make_unique<SimulatedDeviceLine>(1, portsFolder());
        // Stops the test when the linked line could not be set up, printing the line's own error.
        ASSERT_TRUE(m_line->isReady()) << m_line->error();
        m_device = &m_line->device();
        // Rescans so the searcher sees the newly linked port before the window is built.
        g_core->deviceSearcher()->scanPorts();

        m_window = std::make_unique<CMainWindow>();
        showMainWindow(m_window.get());
        m_bar = m_window->widget->widgetButtons;
    }

    void TearDown() override
    {
        // Disconnects through the core while a ModalCloser exists, so a dialog raised by the
        // disconnection cannot block the wait.
        if (device()->isConnected() > 0)
        {
            ModalCloser closer;
            device()->setConnected(0);
            EXPECT_TRUE(QTest::qWaitFor([] { return device()->isConnected() == 0; }, kGenerousMs));
        }
        // The window goes first, the serial port is closed before the simulated line is removed,
        // and the rescan afterwards lets the searcher see that the port is gone.
        m_window.reset();
        g_core->serialPort()->close();
        m_line.reset();
        g_core->deviceSearcher()->scanPorts();
        resetDeviceState();
    }

    QString statusText() const { return m_bar->widgetStatus->lblStatus->text(); }

    void search()
    {
        // Triggers the search and waits for the status text naming port 1; on timeout the actual
        // status text is printed.
        m_bar->searchAction()->trigger();
        ASSERT_TRUE(QTest::qWaitFor([this] { return statusText() == QStringLiteral("Device Searched on Port 1"); },
                                    kGenerousMs))
            << statusText().toStdString();
        EXPECT_EQ(g_core->deviceSearcher()->currentPort(), 1);
        waitForInput();
    }

    // Clicks the connect button and waits for the message that reports the result and for
    // the input given back afterwards.
    void clickConnect(ModalCloser& closer)
    {
        QTest::mouseClick(m_bar->btnConnect, Qt::LeftButton);
        // Any message ends the attempt; the caller inspects which message it was.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.shown.isEmpty(); }, kGenerousMs));
        waitForInput();
    }
    void waitForInput()
    {
        // Input is blocked while the window works with the device; each step waits until it is
        // released so the next action starts from an idle window.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->widget->isInputBlocked(); }, kGenerousMs));
    }

    void connectDevice()
    {
        // Chains search and connect, and requires exactly one success message and a connected
        // device image before the test continues.
        search();
        ModalCloser closer;
        clickConnect(closer);
        ASSERT_EQ(closer.texts(), QStringList{kConnected});
        ASSERT_EQ(device()->isConnected(), 1);
    }

    int framesReceived(int cmd) const
    {
        int count = 0;
        // Counts frames whose fifth byte equals cmd; frames of four bytes or fewer are skipped so
        // the index stays in range.
        for (const FrameRecord& frame : m_device->receivedFrames())
            count += frame.bytes.size() > 4 && frame.bytes[4] == cmd;
        return count;
    }

    std::unique_ptr<SimulatedDeviceLine> m_line;
    // Owned by m_line, so it is valid only until TearDown resets the line.
    CSimulatedDevice* m_device = nullptr;
    std::unique_ptr<CMainWindow> m_window;
    // Owned by m_window; a test that resets the window also clears this pointer.
    CWidgetButtons* m_bar = nullptr;
};

TEST_F(ShellWithDevice, SearchConnectAndDisconnect)
{
    search();
    EXPECT_FALSE(m_bar->btnConnect->isChecked());

    ModalCloser closer;
    clickConnect(closer);
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown[0].text, kConnected);
    EXPECT_EQ(closer.shown[0].kind, MSG_OK);
    EXPECT_EQ(device()->isConnected(), 1);
    EXPECT_TRUE(m_device->isConnected());
    EXPECT_TRUE(g_core->serialPort()->isOpen());
    EXPECT_EQ(g_core->serialPort()->portNumber(), 1);
    EXPECT_TRUE(m_bar->btnConnect->isChecked());
    EXPECT_FALSE(m_bar->searchAction()->isEnabled());

    // A second click disconnects; the port closing is the sign that the disconnection has
    // finished.
    QTest::mouseClick(m_bar->btnConnect, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_core->serialPort()->isOpen(); }, kGenerousMs));
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(m_device->isConnected());
    EXPECT_FALSE(m_bar->btnConnect->isChecked());
    EXPECT_TRUE(m_bar->searchAction()->isEnabled());
    EXPECT_EQ(closer.shown.size(), 1) << "a disconnection shows no message";
}

TEST_F(ShellWithDevice, SilentDeviceFailsToConnect)
{
    search();
    // With the device silent and waits scaled down, the connect attempt times out quickly and
    // reports failure with an alert, leaving the port closed and search enabled again.
    m_device->setSilent(true);
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered now
    ModalCloser closer;
    clickConnect(closer);
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown[0].text, kNotConnected);
    EXPECT_EQ(closer.shown[0].kind, MSG_ALERT);
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(g_core->serialPort()->isOpen());
    EXPECT_FALSE(m_bar->btnConnect->isChecked());
    EXPECT_TRUE(m_bar->searchAction()->isEnabled());
}

// Save writes the device's working program; Open writes the file's blocks to the device and
// recalls the program, so the device and the window show it again.
TEST_F(ShellWithDevice, SaveAndOpenWhileConnected)
{
    connectDevice();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("live.pro"));

    ModalCloser closer;
    // The file-name query is replaced so no dialog asks; the name returned has no extension, and
    // the file is expected at the same name with .pro appended.
    CWidgetButtons::setFileNameQuery([&](QWidget*, bool) { return folder.filePath(QStringLiteral("live")); });
    m_bar->saveAction()->trigger();
    // Polls until the file holds the 416 bytes the test expects; its contents must then equal
    // program 0's blocks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(path).size() == 416; }, kGenerousMs));
    waitForInput();
    const QByteArray saved = readFile(path);
    EXPECT_EQ(saved, bytesOf(m_device->program(0)));

    const int gain = device()->outputGain(0);
    // Sets output 1's gain to a different value (41 if it was 40, otherwise 40) and waits until
    // program 0 differs from the saved bytes, so Open has something to restore.
    device()->setOutputGain(0, gain == 40 ? 41 : 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesOf(m_device->program(0)) != saved; }, kGenerousMs));

    // Counts are taken before Open, so only the frames Open sends are inspected.
    const std::size_t framesBefore = m_device->receivedFrames().size();
    const int recallsBefore = framesReceived(CMD_RECALL_PROGRAM);
    CWidgetButtons::setFileNameQuery([&](QWidget*, bool) { return path; });
    m_bar->openAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesReceived(CMD_RECALL_PROGRAM) > recallsBefore; }, kGenerousMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device()->outputGain(0) == gain; }, kGenerousMs));
    waitForInput();
    // Open must send 26 block writes after the mark and then a recall; afterwards the device holds
    // the saved bytes again and no dialog appeared.
    EXPECT_EQ(requestsOf(*m_device, CMD_WRITE_BLOCK, framesBefore).size(), 26u);
    EXPECT_EQ(bytesOf(m_device->program(0)), saved);
    EXPECT_TRUE(closer.shown.isEmpty()) << closer.texts().join(QLatin1Char('|')).toStdString();
    // Clears the replacement query so it does not carry over into later tests.
    CWidgetButtons::setFileNameQuery({});
}

// Closing while connected keeps the window open and disconnects; the application ends when
// the disconnection has finished.
TEST_F(ShellWithDevice, ClosingWhileConnectedDisconnectsThenQuits)
{
    connectDevice();
    const std::size_t framesBefore = m_device->receivedFrames().size();
    bool closed = true;
    bool visibleAfterClose = false;
    // The close runs from inside the event loop started below, so the window's close handling can
    // start the disconnection and later end the application.
    QTimer::singleShot(0, m_window.get(), [&] {
        closed = m_window->close();
        visibleAfterClose = m_window->isVisible();
    });
    QTimer safety;
    safety.setSingleShot(true);
    // If the application does not end in time, exec returns 99 instead of 0 and the first
    // expectation fails.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(kGenerousMs);

    EXPECT_EQ(QApplication::exec(), 0);
    // close() was refused and the window stayed visible, yet exec ended with 0 after exactly one
    // disconnect frame.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(requestsOf(*m_device, CMD_DISCONNECT, framesBefore).size(), 1u);
    EXPECT_FALSE(m_device->isConnected());
}

// The window closes at once while a search or a connection is still under way (the device
// is not connected yet); tearing the core down afterwards stops the engines' workers.
TEST_F(ShellWithDevice, ClosingDuringASearchOrAConnectionEndsCleanly)
{
    // The fixture's window is dropped so only the windows created in the loop exist.
    m_window.reset();
    m_bar = nullptr;
    for (bool connecting : {false, true})
    {
        SCOPED_TRACE(connecting ? "connecting" : "searching");
        // Each round swaps in a fresh core and puts the shared one back after deleting it, so
        // tearing down a core with work under way is exercised without disturbing the other tests.
        CQuilla6* const shared = g_core;
        g_core = new CQuilla6;
        {
            ModalCloser closer;
            CMainWindow window;
            showMainWindow(&window);
            CWidgetButtons* bar = window.widget->widgetButtons;
            const std::size_t framesBefore = m_device->receivedFrameCount();
            if (connecting)
            {
                // Connect goes straight to port 1 without a search.
                g_core->deviceSearcher()->setCurrentPort(1);
                QTest::mouseClick(bar->btnConnect, Qt::LeftButton);
            }
            else
            {
                bar->searchAction()->trigger();
            }
            // At least one new frame proves the search or the connection has begun before the
            // window closes.
            ASSERT_TRUE(m_device->waitForReceivedFrames(framesBefore + 1, std::chrono::milliseconds(kGenerousMs)));
            EXPECT_EQ(device()->isConnected(), 0);
            // The close is accepted at once because the device is not connected.
            EXPECT_TRUE(window.close());
            EXPECT_TRUE(closer.shown.isEmpty());
        }
        // Deleting the core here, with an exchange still under way, must stop its workers.
        delete g_core;
        g_core = shared;
    }
    // The simulated device is still running after both rounds.
    EXPECT_TRUE(m_device->isRunning());
}

} // namespace
