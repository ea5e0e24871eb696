#pragma once

#include "device/CGuiThreadHandoff.h"
#include "device/IProtocolEvent.h"

#include <memory>

class CPosixSerialPort;
class CProtocol;
class ICommStatus;
class IDEVICE;

// Finds the device: scans COM1..COM100 for the ports that open (g_presentPorts), then probes
// them in list order with the search command on a port and engine of its own, and stops at
// the first port that answers. The scan leaves lines other programs use as they are: it skips
// ports another program has locked and only opens and closes the rest. When a probed port
// had to go without its lock file, the first search that saw it says so once at its end.
// Input is blocked from the start of a search to its end. Each finished probe is handed over
// to the GUI thread before it is handled, so everything but the engine's worker runs in the
// GUI thread: the port list, the current port, the texts and the device's enableInput.
class CDeviceSearcher : public IProtocolEvent
{
public:
    // GUI thread (also before the application object exists): builds the engine and port and
    // scans the ports at once.
    CDeviceSearcher();
    virtual ~CDeviceSearcher();

    CDeviceSearcher(const CDeviceSearcher&) = delete;
    CDeviceSearcher& operator=(const CDeviceSearcher&) = delete;

    // Worker thread: hands the record over to the GUI thread.
    void onProtocolEvent(CommandPacket* record) override;

    // Tries every port 1..100 (CPosixSerialPort::isAvailable); the list then holds exactly the
    // ports that are free to open.
    virtual void scanPorts();
    // The sink of the search texts; null drops them.
    virtual void setCommStatus(ICommStatus* sink);
    // The device whose input the search blocks and releases; null leaves input alone.
    void setDevice(IDEVICE* device);

    // False, with nothing shown or blocked, when no port is present.
    bool startSearch();
    // The port being probed, or found; 0 when none was found.
    int currentPort() const;
    void setCurrentPort(int port);
    // Shows the probe text for the current port and posts the probe.
    bool searchCurrentPort();

private:
    void handleRecord(CommandPacket* record);
    void openCurrentPort();
    void endSearch(const QString& text);
    void showText(const QString& text);
    void enableInput(bool enable);

    // Destroyed in reverse order: the engine (joining its worker) before the port it writes
    // and before the handoff that may still carry its last record.
    CGuiThreadHandoff m_handoff;
    std::unique_ptr<CPosixSerialPort> m_port;
    std::unique_ptr<CProtocol> m_protocol;
    int m_currentPort = 0;
    ICommStatus* m_status = nullptr;
    IDEVICE* m_device = nullptr;
    bool m_lockRefused = false; // a probed port went without its lock file
    bool m_toldLockRefused = false;
};
