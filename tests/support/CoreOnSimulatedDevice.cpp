/*
 * Builds the application core on a simulated device line for each test and takes it down in
 * reverse order. SetUp makes the line first and then the core, whose main port opens the line's
 * COM link; TearDown destroys the core while the line still exists. From makeCore on, the
 * finished-record log listens to the device's engine. The waiting methods note the log's count
 * before an operation, wait for a matching record after that index, then post a marker and drain
 * the GUI thread's queue.
 */
#include "CoreOnSimulatedDevice.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"
#include "device/IPROTOCOL.h"
#include "device/ISerialPort.h"

#include <QCoreApplication>
#include <QTest>

CoreOnSimulatedDevice::CoreOnSimulatedDevice(int port, bool asGlobalCore)
    : m_port(port), m_asGlobalCore(asGlobalCore)
{
}

CoreOnSimulatedDevice::~CoreOnSimulatedDevice()
{
    // Does nothing when TearDown already destroyed the core, so running both is harmless.
    destroyCore();
}

void CoreOnSimulatedDevice::SetUp()
{
    m_line = std::make_unique<SimulatedDeviceLine>(m_port);
    // A failed ASSERT returns from SetUp here, so makeCore never opens a port on a line that does
    // not exist.
    ASSERT_TRUE(m_line->isReady()) << m_line->error();
    makeCore();
}

void CoreOnSimulatedDevice::TearDown()
{
    // The core goes first because its port is open on the line's pseudo-terminal.
    destroyCore();
    m_line.reset();
}

CRemoteDevice* CoreOnSimulatedDevice::device() const
{
    return m_core ? m_core->device() : nullptr;
}

void CoreOnSimulatedDevice::makeCore()
{
    m_core = std::make_unique<CQuilla6>();
    // destroyCore clears g_core only while it still points to this core.
    if (m_asGlobalCore)
        g_core = m_core.get();
    // Added before the port opens, so the log sees every record the engine finishes.
    m_finished.listenAheadOf(*device());
    m_core->serialPort()->setPortNumber(m_port);
    // A failed ASSERT here leaves only makeCore, not its caller.
    ASSERT_TRUE(m_core->serialPort()->open()) << "COM" << m_port;
}

void CoreOnSimulatedDevice::destroyCore()
{
    if (!m_core)
        return;
    if (g_core == m_core.get())
        g_core = nullptr;
    m_core.reset();
}

bool CoreOnSimulatedDevice::connectDevice()
{
    // A failed connect also finishes CMD_CONNECT, so isConnected decides the result.
    return runUntilFinished([this] { device()->setConnected(1); }, CMD_CONNECT) && device()->isConnected() == 1;
}

bool CoreOnSimulatedDevice::waitForEngine()
{
    // Only records from index `before` on count. With 5 records already kept, the marker must
    // appear at index 5 or later.
    const std::size_t before = m_finished.count();
    FinishedRecords::postMarker(*device()->protocol());
    // The device has handed every record before the marker to the GUI thread's queue (the
    // engine reports one record to all its listeners before the next).
    return QTest::qWaitFor([&] { return m_finished.hasFinished(FinishedRecords::kMarkerCode, before); }, kTimeoutMs) &&
           waitForQueuedCalls(kTimeoutMs);
}

bool waitForQueuedCalls(int timeoutMs)
{
    bool handled = false;
    // qWaitFor runs the event loop until this call has set `handled`, or until the timeout passes.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return handled; }, timeoutMs);
}

bool CoreOnSimulatedDevice::runUntilFinished(const std::function<void()>& operation, int cmd)
{
    // Taken before the operation, so a record it finishes at once still counts.
    const std::size_t before = m_finished.count();
    operation();
    // Each of the two waits may take up to kTimeoutMs.
    return QTest::qWaitFor([&] { return m_finished.hasFinished(cmd, before); }, kTimeoutMs) && waitForEngine();
}
