/*
 * Connects a simulated device to a pseudo-terminal that the application reaches as COM<n>, and
 * switches the protocol engines' waits for tests. TestWaits sets CProtocol's process-wide settings
 * when it is built and resets them when it is destroyed. As the line's first member it is built
 * first and destroyed last. setUp builds the folder, the terminal, the link and the device in that
 * order, each needing the one before. On failure it records a reason, and the constructor drops
 * the device so that isReady reports false.
 */
#include "SimulatedDeviceLine.h"

#include "device/CProtocol.h"

#include <QDir>
#include <QFile>

TestWaits::TestWaits()
{
    // These are static, so they change every engine in the process, not only this line's.
    CProtocol::setWaitEndsOnReply(true);
    CProtocol::setWaitScale(kDefaultWaitScale);
}

TestWaits::~TestWaits()
{
    CProtocol::setWaitEndsOnReply(false);
    CProtocol::setWaitScale(1.0);
}

SimulatedDeviceLine::SimulatedDeviceLine(int port, const QString& folder) : m_port(port)
{
    // Whatever setUp did make is released by the destructor.
    if (!setUp(folder))
        m_device.reset();
}

SimulatedDeviceLine::~SimulatedDeviceLine()
{
    // The device is stopped before the terminal it reads from is closed.
    if (m_device)
        m_device->stop();
    m_device.reset();
    m_terminal.close();
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    // Only a private folder was put in SONVALE_PORTS, so a folder the caller gave leaves the
    // variable alone.
    if (m_privateFolder)
        qunsetenv("SONVALE_PORTS");
}

bool SimulatedDeviceLine::setUp(const QString& folder)
{
    m_folder = folder;
    if (m_folder.isEmpty())
    {
        m_privateFolder = std::make_unique<QTemporaryDir>();
        if (!m_privateFolder->isValid())
        {
            m_error = "no temporary folder for the ports";
            return false;
        }
        m_folder = m_privateFolder->path();
        qputenv("SONVALE_PORTS", QFile::encodeName(m_folder));
    }
    if (!m_terminal.open(&m_error))
        return false;
    // Port 7 gives <folder>/COM7.
    const QString link = QDir(m_folder).filePath(QStringLiteral("COM%1").arg(m_port));
    // The link names the terminal's slave side, which the application opens. The device keeps the
    // master descriptor.
    if (!QFile::link(QString::fromStdString(m_terminal.slavePath()), link))
    {
        m_error = "cannot link " + link.toStdString();
        return false;
    }
    m_link = link;
    m_device = std::make_unique<CSimulatedDevice>(m_terminal.masterFd());
    if (!m_device->start())
    {
        m_error = "the simulated device did not start";
        return false;
    }
    return true;
}

void SimulatedDeviceLine::setWaitScale(double scale)
{
    CProtocol::setWaitScale(scale);
}

std::vector<std::vector<std::uint8_t>> requestsOf(const CSimulatedDevice& device, int cmd, std::size_t since)
{
    const std::vector<FrameRecord> received = device.receivedFrames();
    std::vector<std::vector<std::uint8_t>> requests;
    std::vector<std::uint8_t> previous;
    for (std::size_t i = since; i < received.size(); ++i)
    {
        const std::vector<std::uint8_t>& frame = received[i].bytes;
        // Frames shorter than 6 bytes, or with another command code at byte 4, are skipped.
        if (frame.size() < 6 || frame[4] != cmd)
            continue;
        // `previous` changes only on frames of this command. So frames A, A, B, A count as A, B,
        // A.
        if (frame != previous)
            requests.push_back(frame);
        previous = frame;
    }
    return requests;
}
