#include "device/CQuilla6.h"

#include "device/CDeviceSearcher.h"
#include "device/CPosixSerialPort.h"
#include "device/CProtocol.h"
#include "device/CRemoteDevice.h"

CQuilla6* g_core = nullptr;

// Built in this order: the device (with its parameter image at the defaults), the engine,
// the port, the search (which tries the ports at once); then the wiring. Nothing is posted.
CQuilla6::CQuilla6()
{
    m_device = std::make_unique<CRemoteDevice>();
    m_protocol = std::make_unique<CProtocol>();
    m_port = std::make_unique<CPosixSerialPort>();
    m_searcher = std::make_unique<CDeviceSearcher>();
    m_protocol->setSerialPort(m_port.get());
    m_device->setProtocol(m_protocol.get());
    m_device->setDeviceAddress(1);
    m_searcher->setDevice(m_device.get());
}

// The engine goes first: its worker is joined (and its queued records freed) while the port
// it writes and the device it reports to still exist. Records already handed over to the GUI
// thread are freed with the device. The searcher stops its own engine likewise.
CQuilla6::~CQuilla6()
{
    m_protocol.reset();
    m_searcher.reset();
    m_port->close();
    m_port.reset();
    m_device.reset();
}

CRemoteDevice* CQuilla6::device() const
{
    return m_device.get();
}

ISerialPort* CQuilla6::serialPort() const
{
    return m_port.get();
}

CDeviceSearcher* CQuilla6::deviceSearcher() const
{
    return m_searcher.get();
}
