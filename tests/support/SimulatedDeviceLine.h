#pragma once

#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The request frames of one command that the device received, from index `since` of its
// received frames on. A frame equal to the one before it of that command is the engine's
// retry of it and counts once, so a busy machine does not change the count.
std::vector<std::vector<std::uint8_t>> requestsOf(const CSimulatedDevice& device, int cmd, std::size_t since = 0);

// The simulated device on a pseudo-terminal that is port COM<n> of a ports folder, as the
// application finds its ports. Without a folder of its own the line keeps a private one and
// names it in SONVALE_PORTS while it exists.
//
// While a line exists the protocol engines use their test waits: a record's wait ends as soon
// as its complete reply has arrived, so a test never loses a reply to a busy machine, and a
// record that gets no answer waits its real time multiplied by the no-answer scale (1 unless
// a test sets it). The waits go back to the application's when the line goes.
class SimulatedDeviceLine
{
public:
    explicit SimulatedDeviceLine(int port, const QString& folder = QString());
    ~SimulatedDeviceLine();
    SimulatedDeviceLine(const SimulatedDeviceLine&) = delete;
    SimulatedDeviceLine& operator=(const SimulatedDeviceLine&) = delete;

    // False, with the reason in error(), when the line could not be set up.
    bool isReady() const { return m_device != nullptr; }
    const std::string& error() const { return m_error; }

    CSimulatedDevice& device() const { return *m_device; }
    int port() const { return m_port; }
    QString folder() const { return m_folder; }

    // The wait of a record that gets no answer, as a factor of its real wait. Only tests whose
    // every reply is meant to be missing make it shorter: a reply slower than the shortened
    // wait would be lost.
    static void setNoAnswerWaitScale(double scale);

private:
    bool setUp(const QString& folder);

    const int m_port;
    std::unique_ptr<QTemporaryDir> m_privateFolder;
    QString m_folder;
    QString m_link;
    CPseudoTerminal m_terminal;
    std::unique_ptr<CSimulatedDevice> m_device;
    std::string m_error;
};
