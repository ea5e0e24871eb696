#pragma once

#include <memory>

class CDeviceSearcher;
class CPosixSerialPort;
class CProtocol;
class CRemoteDevice;
class ISerialPort;

// The application's core: creates the objects of the device link, wires them together and
// hands them out. One device at address 1, the main connection's port and engine, and the
// device search. GUI thread only; the protocol engine is not handed out (only the device
// posts to it). The destructor tears everything down in order: both engines' workers are
// joined before the ports they use are closed and before the device they report to goes.
class CQuilla6
{
public:
    CQuilla6();
    virtual ~CQuilla6();

    CQuilla6(const CQuilla6&) = delete;
    CQuilla6& operator=(const CQuilla6&) = delete;

    CRemoteDevice* device() const;
    ISerialPort* serialPort() const;
    CDeviceSearcher* deviceSearcher() const;

private:
    std::unique_ptr<CRemoteDevice> m_device;
    std::unique_ptr<CPosixSerialPort> m_port;
    std::unique_ptr<CProtocol> m_protocol;
    std::unique_ptr<CDeviceSearcher> m_searcher;
};

// The one core of the application; null until main stores it, never changed afterwards.
extern CQuilla6* g_core;
