#include "CoreOnSimulatedDevice.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "resources/SonvaleResources.h"
#include "tools/devsim/CSimulatedDevice.h"
#include "tools/devsim/CSimulatedMemory.h"
#include "ui/CWidgetGraph.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The application's core on the simulated device's line (COM1); the graph panel is built as
// the device view builds it.
class GraphOnSimulatedDeviceTest : public CoreOnSimulatedDevice
{
protected:
    GraphOnSimulatedDeviceTest() : CoreOnSimulatedDevice(1, true) {}

    void SetUp() override
    {
        initSonvaleResources();
        CoreOnSimulatedDevice::SetUp();
        if (HasFatalFailure())
            return;
        panel = std::make_unique<CWidgetGraph>();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    void TearDown() override
    {
        panel.reset();
        CoreOnSimulatedDevice::TearDown();
    }

    // A field of the device's working program as the simulated device holds it now.
    int workingField(CSimulatedMemory::Field field, int output, int band) const
    {
        CSimulatedMemory memory;
        memory.setProgram(0, sim().program(0));
        return memory.field(0, field, output, band);
    }

    // A retry of a frame counts once.
    int eqPointFramesReceived() const { return int(requestsOf(sim(), CMD_EQ_POINT).size()); }

    std::unique_ptr<CWidgetGraph> panel;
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
