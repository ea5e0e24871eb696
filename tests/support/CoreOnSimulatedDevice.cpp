#include "CoreOnSimulatedDevice.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"
#include "device/IPROTOCOL.h"
#include "device/ISerialPort.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Not a command of the device: the remote device only frees a record of this code.
constexpr std::uint8_t kMarkerCode = 0x7F;

} // namespace

CoreOnSimulatedDevice::CoreOnSimulatedDevice(int port, bool asGlobalCore)
    : m_port(port), m_asGlobalCore(asGlobalCore)
{
}

CoreOnSimulatedDevice::~CoreOnSimulatedDevice()
{
    destroyCore();
}

void CoreOnSimulatedDevice::SetUp()
{
    m_line = std::make_unique<SimulatedDeviceLine>(m_port);
    ASSERT_TRUE(m_line->isReady()) << m_line->error();
    makeCore();
}

void CoreOnSimulatedDevice::TearDown()
{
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
    if (m_asGlobalCore)
        g_core = m_core.get();
    // The tracker listens before the device, which frees the records it handles.
    IPROTOCOL* engine = device()->protocol();
    device()->setProtocol(nullptr);
    engine->addListener(&m_finished);
    device()->setProtocol(engine);
    m_core->serialPort()->setPortNumber(m_port);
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
    return runUntilFinished([this] { device()->setConnected(1); }, CMD_CONNECT) && device()->isConnected() == 1;
}

bool CoreOnSimulatedDevice::waitForEngine()
{
    auto* marker = new CommandPacket;
    marker->cmd = kMarkerCode;
    marker->tries = 0;
    marker->autoDelete = 1;
    const std::size_t before = m_finished.count();
    device()->protocol()->postCommand(marker);
    return QTest::qWaitFor([&] { return m_finished.hasFinished(kMarkerCode, before); }, kTimeoutMs) &&
           waitForHandover();
}

// The device has handed every record before the marker to the GUI thread's queue (the engine
// reports one record to all its listeners before the next); a call queued now runs after them.
bool CoreOnSimulatedDevice::waitForHandover()
{
    bool handled = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return handled; }, kTimeoutMs);
}

bool CoreOnSimulatedDevice::runUntilFinished(const std::function<void()>& operation, int cmd)
{
    const std::size_t before = m_finished.count();
    operation();
    return QTest::qWaitFor([&] { return m_finished.hasFinished(cmd, before); }, kTimeoutMs) && waitForEngine();
}
