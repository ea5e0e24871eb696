#include "device/CDeviceSearcher.h"

#include "device/CPortList.h"
#include "device/CPortLock.h"
#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"
#include "device/CProtocol.h"
#include "device/CommandCode.h"
#include "device/CommandPacket.h"
#include "device/ICommStatus.h"
#include "device/IDEVICE.h"

namespace {

constexpr int kProbeAddress = 1;
constexpr int kProbeTries = 2;
constexpr int kProbeWaitMs = 100;

} // namespace

CDeviceSearcher::CDeviceSearcher()
    : m_port(std::make_unique<CPosixSerialPort>()), m_protocol(std::make_unique<CProtocol>())
{
    m_protocol->addListener(this);
    scanPorts();
    m_protocol->setSerialPort(m_port.get());
}

// The worker is stopped and joined first, while everything it may reach still exists.
CDeviceSearcher::~CDeviceSearcher()
{
    m_protocol.reset();
}

void CDeviceSearcher::onProtocolEvent(CommandPacket* record)
{
    m_handoff.post([this, record] { handleRecord(record); },
                   [record] {
                       if (record->autoDelete)
                           CommandPacket::deleteChain(record);
                   });
}

void CDeviceSearcher::scanPorts()
{
    for (int n = CPortNameResolver::kFirstPort; n <= CPortNameResolver::kLastPort; ++n)
    {
        if (m_port->isAvailable(n))
            g_presentPorts.addPort(n);
        else
            g_presentPorts.removePort(n);
    }
}

void CDeviceSearcher::setCommStatus(ICommStatus* sink)
{
    m_status = sink;
}

void CDeviceSearcher::setDevice(IDEVICE* device)
{
    m_device = device;
}

bool CDeviceSearcher::startSearch()
{
    scanPorts();
    const int first = g_presentPorts.firstPort();
    if (first == 0)
        return false;
    enableInput(false);
    m_currentPort = first;
    openCurrentPort();
    return searchCurrentPort();
}

int CDeviceSearcher::currentPort() const
{
    return m_currentPort;
}

void CDeviceSearcher::setCurrentPort(int port)
{
    m_currentPort = port;
}

bool CDeviceSearcher::searchCurrentPort()
{
    showText(QStringLiteral("Search Device on Port %1......").arg(m_port->portNumber()));
    auto* probe = new CommandPacket;
    probe->cmd = CMD_SEARCH;
    probe->address = kProbeAddress;
    probe->length = 0;
    probe->replyLength = 0;
    probe->tries = kProbeTries;
    probe->waitMs = kProbeWaitMs;
    probe->autoDelete = 1;
    probe->next = nullptr;
    m_protocol->postCommand(probe);
    return true;
}

// GUI thread: moves on to the next present port after a failed probe, ends the search at the
// first answer or when the list is exhausted.
void CDeviceSearcher::handleRecord(CommandPacket* record)
{
    if (record->cmd == CMD_SEARCH)
    {
        m_port->close();
        if (record->failed)
        {
            m_currentPort = g_presentPorts.nextPort(m_currentPort);
            if (m_currentPort == 0)
            {
                endSearch(QStringLiteral("No Device had been searched!"));
            }
            else
            {
                openCurrentPort();
                searchCurrentPort();
            }
        }
        else
        {
            endSearch(QStringLiteral("Device Searched on Port %1").arg(m_port->portNumber()));
        }
    }
    if (record->autoDelete)
        CommandPacket::deleteChain(record);
}

// A port that does not open fails its probe and the search moves on.
void CDeviceSearcher::openCurrentPort()
{
    m_port->setPortNumber(m_currentPort);
    m_port->open();
    m_lockRefused = m_lockRefused || m_port->lockFolderRefused();
}

// Without our lock file, programs that go by lock files alone may open the port we use; the
// user hears of it once, after the search's own text so that it stays in the status line.
void CDeviceSearcher::endSearch(const QString& text)
{
    enableInput(true);
    showText(text);
    if (m_lockRefused && !m_toldLockRefused)
    {
        m_toldLockRefused = true;
        showText(QStringLiteral("Cannot Write Lock Files in %1: Other Programs May Open the Port!").arg(CPortLock::lockFolder()));
    }
}

void CDeviceSearcher::showText(const QString& text)
{
    if (m_status)
        m_status->setStatusText(text);
}

void CDeviceSearcher::enableInput(bool enable)
{
    if (m_device)
        m_device->enableInput(enable);
}
