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

// The engines' test waits for as long as the object lives: a record's wait ends as soon as its
// complete reply has arrived, and the waits are kDefaultWaitScale times the application's, so
// a busy machine cannot make a test lose a reply. The application's waits come back after.
class TestWaits
{
public:
    static constexpr double kDefaultWaitScale = 10.0;
    TestWaits();
    ~TestWaits();
    TestWaits(const TestWaits&) = delete;
    TestWaits& operator=(const TestWaits&) = delete;
};

// The simulated device on a pseudo-terminal that is port COM<n> of a ports folder, as the
// application finds its ports. Without a folder of its own the line keeps a private one and
// names it in SONVALE_PORTS while it exists.
//
// While a line exists the protocol engines use their test waits: a record's wait ends as soon
// as its complete reply has arrived, and the waits are ten times the application's, so a busy
// machine has half a second at least to deliver any reply. Only a record that gets no answer
// takes its whole wait. The waits go back to the application's when the line goes.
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

    static constexpr double kDefaultWaitScale = TestWaits::kDefaultWaitScale;

    // The waits as a factor of the application's, for a phase of a test in which replies are
    // meant to go missing, so that they cost less. A reply slower than a shortened wait fails
    // its try and may complete the next record of its command, so only a phase whose checks
    // hold either way shortens them: to 1 where replies still count (block transfers, whose
    // replies name their block, or edits the checks allow to be lost), below 1 only where
    // nothing is answered. A phase in which the device holds a reply back lengthens them, so
    // that the test's checks meanwhile cost no retry. kDefaultWaitScale restores the line's
    // waits.
    static void setWaitScale(double scale);

private:
    bool setUp(const QString& folder);

    TestWaits m_waits;
    const int m_port;
    std::unique_ptr<QTemporaryDir> m_privateFolder;
    QString m_folder;
    QString m_link;
    CPseudoTerminal m_terminal;
    std::unique_ptr<CSimulatedDevice> m_device;
    std::string m_error;
};
