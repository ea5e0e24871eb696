/*
 * Tests the port list and the device searcher against pseudo-terminal pairs linked as COM ports in
 * a temporary folder named by SONVALE_PORTS, some with a simulated device on the other end. Each
 * fixture test gives the searcher a status sink that records texts and a real local device model
 * whose observer records each block and release of input. A search counts as ended once input has
 * been blocked and given back. The tests check scan order, status texts, which thread the
 * callbacks come from, and that ports are free again after a search or after the searcher is
 * destroyed mid-search.
 */
#include "PtyPair.h"
#include "SimulatedDeviceLine.h"

#include "device/CDeviceSearcher.h"
#include "device/CLocalDevice.h"
#include "device/CPortList.h"
#include "device/CPortNameResolver.h"
#include "device/CPosixSerialPort.h"
#include "device/ICommStatus.h"
#include "device/IDISPWIDGET.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Records the search texts, and that they arrive on the GUI thread.
struct RecordingStatus : ICommStatus
{
    void setStatusText(const QString& text) override
    {
        texts << text;
        // A bool adds 0 or 1, so this counts the texts that came from a thread other than the
        // application's.
        offThread += !onGuiThread();
    }
    QStringList texts;
    int offThread = 0;
};

// An observer of the real model that records every block and release of input.
struct InputObserver : IDISPWIDGET
{
    void refresh(int, int, int) override {}
    void timeOut() override {}
    void enableInput(bool enable) override
    {
        inputs.push_back(enable);
        offThread += !onGuiThread();
    }
    std::vector<bool> inputs;
    int offThread = 0;
};

// COM ports in a temporary folder named by SONVALE_PORTS, as the application finds them.
class DeviceSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("SONVALE_PORTS", m_folder.path().toLocal8Bit());
        // g_presentPorts is global and filled by every scan, so clearing it keeps ports from
        // earlier tests out of the expected lists.
        g_presentPorts.clear();
        m_device.addObserver(&m_observer);
    }
    void TearDown() override
    {
        // m_observer is declared after m_device and so is destroyed first; removing it here keeps
        // the model from holding a pointer to a destroyed observer.
        m_device.removeObserver(&m_observer);
        qunsetenv("SONVALE_PORTS");
    }

    PtyPair& addPty(int number)
    {
        // Each pair is held by unique_ptr, so the returned reference stays valid as the vector
        // grows, and the pair stays open until the fixture ends.
        m_ptys.push_back(std::make_unique<PtyPair>());
        PtyPair& pty = *m_ptys.back();
        EXPECT_TRUE(pty.isValid());
        EXPECT_TRUE(pty.linkAs(m_folder.path(), number));
        return pty;
    }
    std::unique_ptr<CDeviceSearcher> makeSearcher()
    {
        auto searcher = std::make_unique<CDeviceSearcher>();
        searcher->setCommStatus(&m_status);
        searcher->setDevice(&m_device);
        return searcher;
    }
    // A search has ended when input has been blocked and given back.
    bool waitForSearchEnd()
    {
        // The first entry is the block (false) made when the search starts and the second is the
        // release (true) at its end; the wait gives up after 30 seconds.
        return QTest::qWaitFor([this] { return m_observer.inputs.size() >= 2; }, 30000);
    }
    bool portOpensElsewhere(int number)
    {
        CPosixSerialPort other;
        other.setPortNumber(number);
        // This succeeds only when nobody else holds the port, which is how the tests see that a
        // port was let go.
        return other.open();
    }

    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
    CLocalDevice m_device;
    InputObserver m_observer;
    RecordingStatus m_status;
};

} // namespace

TEST(PortList, KeepsPortsInOrderOfDiscovery)
{
    CPortList list;
    EXPECT_EQ(list.firstPort(), 0);
    EXPECT_EQ(list.nextPort(3), 0);
    // The duplicate 7 is ignored, so the order of first discovery is kept: 7, 3, 12.
    for (int n : {7, 3, 7, 12})
        list.addPort(n);
    EXPECT_EQ(list.ports(), (std::vector<int>{7, 3, 12}));

    struct Case
    {
        int number;
        int position;
        int next;
    };
    // The last port's next is 0 rather than a wrap to the first, and an absent port (5) reports
    // position 3, the list size, with next 0.
    const Case cases[] = {{7, 0, 3}, {3, 1, 12}, {12, 2, 0}, {5, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(list.findPort(c.number), c.position);
        EXPECT_EQ(list.nextPort(c.number), c.next);
    }
    EXPECT_EQ(list.firstPort(), 7);

    list.removePort(7);
    // Removing an absent port changes nothing; the 7 added again goes to the end.
    list.removePort(5);
    EXPECT_EQ(list.ports(), (std::vector<int>{3, 12}));
    list.addPort(7);
    EXPECT_EQ(list.ports(), (std::vector<int>{3, 12, 7}));
}

TEST_F(DeviceSearch, ScanKeepsThePortsThatOpenInTheirPlace)
{
    addPty(7);
    addPty(3);
    auto searcher = makeSearcher(); // scans at once
    // The first scan lists the ports in ascending order; later scans keep surviving ports in place
    // and append new ones, giving 7, 3, 5.
    EXPECT_EQ(g_presentPorts.ports(), (std::vector<int>{3, 7}));

    ASSERT_TRUE(QFile::remove(m_folder.filePath("COM3")));
    searcher->scanPorts();
    EXPECT_EQ(g_presentPorts.ports(), (std::vector<int>{7}));

    addPty(3);
    addPty(5);
    searcher->scanPorts();
    EXPECT_EQ(g_presentPorts.ports(), (std::vector<int>{7, 3, 5}));

    // A port held elsewhere (the main connection) does not open and leaves the list.
    CPosixSerialPort mainPort;
    mainPort.setPortNumber(7);
    ASSERT_TRUE(mainPort.open());
    searcher->scanPorts();
    // Port 7 is held open by mainPort, so the scan cannot open it and drops it.
    EXPECT_EQ(g_presentPorts.ports(), (std::vector<int>{3, 5}));

    EXPECT_TRUE(portOpensElsewhere(3)) << "the scan left a port open";
    EXPECT_TRUE(m_status.texts.isEmpty());
    EXPECT_TRUE(m_observer.inputs.empty());
}

TEST_F(DeviceSearch, WithoutAnyPortNothingHappens)
{
    auto searcher = makeSearcher();
    EXPECT_FALSE(searcher->startSearch());
    QCoreApplication::processEvents();
    EXPECT_EQ(searcher->currentPort(), 0);
    EXPECT_TRUE(m_status.texts.isEmpty());
    EXPECT_TRUE(m_observer.inputs.empty());
}

TEST_F(DeviceSearch, FindsTheDeviceOnTheSecondPresentPort)
{
    addPty(3); // a port with nothing behind it
    SimulatedDeviceLine seven(7, m_folder.path());
    ASSERT_TRUE(seven.isReady()) << seven.error();
    CSimulatedDevice& simulated = seven.device();

    auto searcher = makeSearcher();
    ASSERT_TRUE(searcher->startSearch());
    // The block of input happens before startSearch returns; the release comes only when the
    // search ends.
    EXPECT_EQ(m_observer.inputs, (std::vector<bool>{false}));
    ASSERT_TRUE(waitForSearchEnd());

    EXPECT_EQ(m_status.texts, (QStringList{"Search Device on Port 3......", "Search Device on Port 7......",
                                           "Device Searched on Port 7"}));
    EXPECT_EQ(searcher->currentPort(), 7);
    EXPECT_EQ(m_observer.inputs, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_status.offThread + m_observer.offThread, 0);
    EXPECT_TRUE(portOpensElsewhere(7)) << "the searcher still holds the port it found";

    const auto frames = simulated.receivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().bytes, (std::vector<std::uint8_t>{0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7}));
}

TEST_F(DeviceSearch, ReportsNoDeviceWhenNoPortAnswers)
{
    addPty(3);
    addPty(7);
    auto searcher = makeSearcher();
    ASSERT_TRUE(searcher->startSearch());
    ASSERT_TRUE(waitForSearchEnd());

    EXPECT_EQ(m_status.texts, (QStringList{"Search Device on Port 3......", "Search Device on Port 7......",
                                           "No Device had been searched!"}));
    EXPECT_EQ(searcher->currentPort(), 0);
    EXPECT_EQ(m_observer.inputs, (std::vector<bool>{false, true}));
    EXPECT_TRUE(portOpensElsewhere(3));
    EXPECT_TRUE(portOpensElsewhere(7));

    // A new search may start from the end state and finds a device that appeared since.
    ASSERT_TRUE(QFile::remove(m_folder.filePath("COM7")));
    SimulatedDeviceLine seven(7, m_folder.path());
    ASSERT_TRUE(seven.isReady()) << seven.error();
    m_status.texts.clear();
    m_observer.inputs.clear();
    ASSERT_TRUE(searcher->startSearch());
    ASSERT_TRUE(waitForSearchEnd());
    EXPECT_EQ(m_status.texts.last(), "Device Searched on Port 7");
    EXPECT_EQ(searcher->currentPort(), 7);
}

TEST_F(DeviceSearch, RunsWithoutSinkOrDevice)
{
    SimulatedDeviceLine three(3, m_folder.path());
    ASSERT_TRUE(three.isReady()) << three.error();
    CSimulatedDevice& simulated = three.device();
    CDeviceSearcher searcher;
    ASSERT_TRUE(searcher.startSearch());
    // With no sink or device there is no input signal to wait on, so the test waits for a handled
    // frame and then for port 3 to be free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulated.handledFrameCount() >= 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portOpensElsewhere(3); }, 30000));
    EXPECT_EQ(searcher.currentPort(), 3);
}

TEST_F(DeviceSearch, DestroyingTheSearcherMidSearchEndsCleanly)
{
    // Closing the application while a search runs: the probe in flight, or the one already on
    // its way to the GUI thread, is freed (the sanitizer builds check it).
    addPty(3);
    addPty(7);
    // Odd rounds wait for the second status text before destroying the searcher; even rounds
    // destroy it right after the start.
    for (int round = 0; round < 20; ++round)
    {
        auto searcher = makeSearcher();
        ASSERT_TRUE(searcher->startSearch());
        if (round % 2)
        {
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_status.texts.size() >= 2; }, 30000));
        }
        searcher.reset();
        // Delivers anything already queued for the GUI thread after the searcher is gone.
        QCoreApplication::processEvents();
        m_status.texts.clear();
    }
    EXPECT_TRUE(portOpensElsewhere(3));
    EXPECT_TRUE(portOpensElsewhere(7));
}
