#include "device/CProtocol.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "resources/SonvaleResources.h"
#include "tools/devsim/CPseudoTerminal.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "tools/devsim/CSimulatedMemory.h"
#include "ui/CWidgetGraph.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kTimeoutMs = 20000;

// The application's core on COM1 of a temporary port folder, which links to a pseudo-terminal
// answered by the simulated device; the graph panel is built as the device view builds it.
class GraphOnSimulatedDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        ASSERT_TRUE(m_ports.isValid());
        std::string error;
        ASSERT_TRUE(m_terminal.open(&error)) << error;
        m_simulated = std::make_unique<CSimulatedDevice>(m_terminal.masterFd());
        ASSERT_TRUE(m_simulated->start());
        ASSERT_TRUE(QFile::link(QString::fromStdString(m_terminal.slavePath()), m_ports.filePath("COM1")));
        qputenv("SONVALE_PORTS", m_ports.path().toLocal8Bit());
        CProtocol::setWaitScale(0.2);

        m_core = std::make_unique<CQuilla6>();
        g_core = m_core.get();
        panel = std::make_unique<CWidgetGraph>();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    void TearDown() override
    {
        panel.reset();
        g_core = nullptr;
        m_core.reset();
        if (m_simulated)
            m_simulated->stop();
        CProtocol::setWaitScale(1.0);
        qunsetenv("SONVALE_PORTS");
    }

    CRemoteDevice* device() const { return m_core->device(); }

    bool connectDevice()
    {
        m_core->serialPort()->setPortNumber(1);
        if (!m_core->serialPort()->open())
            return false;
        device()->setConnected(1);
        return QTest::qWaitFor([this] { return device()->isConnected() && device()->isIdle(); }, kTimeoutMs);
    }

    // A field of the device's working program as the simulated device holds it now.
    int workingField(CSimulatedMemory::Field field, int output, int band) const
    {
        CSimulatedMemory memory;
        memory.setProgram(0, m_simulated->program(0));
        return memory.field(0, field, output, band);
    }

    int eqPointFramesReceived() const
    {
        int count = 0;
        for (const FrameRecord& frame : m_simulated->receivedFrames()) {
            if (frame.bytes.size() > 4 && frame.bytes[4] == CMD_EQ_POINT)
                ++count;
        }
        return count;
    }

    std::unique_ptr<CWidgetGraph> panel;

private:
    QTemporaryDir m_ports;
    CPseudoTerminal m_terminal;
    std::unique_ptr<CSimulatedDevice> m_simulated;
    std::unique_ptr<CQuilla6> m_core;
};

} // namespace

TEST_F(GraphOnSimulatedDeviceTest, DraggingBand3OfOutput2LandsInTheWorkingProgram)
{
    ASSERT_TRUE(connectDevice());
    device()->setCurrentOutput(1);
    device()->setCurrentBand(2); // band 3's point comes to the front
    const CHoverPoint& point = panel->bandPoint(2);

    QWidget* plot = panel->widgetCurve;
    QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(point.x(), point.y()));
    QTest::mouseMove(plot, QPoint(340, 30));
    QTest::mouseMove(plot, QPoint(350, 25));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(350, 25));
    ASSERT_EQ(device()->eqFreq(1, 2), 306); // trunc(350 * 394 / 450)
    ASSERT_EQ(device()->eqGain(1, 2), 240); // +12 dB
    EXPECT_EQ(eqPointFramesReceived(), 0);  // nothing goes out before the tick

    device()->timeOutObservers();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return workingField(CSimulatedMemory::FIELD_EQ_FREQ, 1, 2) == 306 &&
                   workingField(CSimulatedMemory::FIELD_EQ_GAIN, 1, 2) == 240;
        },
        kTimeoutMs));
    EXPECT_EQ(eqPointFramesReceived(), 1);
    EXPECT_EQ(workingField(CSimulatedMemory::FIELD_EQ_FREQ, 0, 2), device()->eqFreq(0, 2));
}
