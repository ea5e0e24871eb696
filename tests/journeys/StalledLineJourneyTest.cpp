#include "JourneyFixture.h"
#include "LineFiller.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/ISerialPort.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetOutChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// On a stalled line a byte waits a second at most; after that everything queued fails at
// once, so the application lets go within about two seconds. The bound leaves room for a
// busy machine and a sanitizer build and stays far below the forty seconds a disconnection
// took when it wrote its tries byte by byte into the full line.
constexpr qint64 kLetGoMs = 10000;

// The application against the simulated device on a line that can stall: the device stops
// reading and the line fills up, so the port takes no more bytes.
class StalledLineJourney : public Journey
{
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        // Opened before the application holds the line for itself.
        const QString line = QDir(m_line->folder()).filePath(QStringLiteral("COM1"));
        m_filler = ::open(QFile::encodeName(line).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_filler, 0);
    }
    void TearDown() override
    {
        if (m_filler >= 0)
            ::close(m_filler);
        Journey::TearDown();
    }

    // The device stops reading and the line is filled until it stays full.
    void stallLine()
    {
        sim().stop();
        fillLine(m_filler, 0x55);
    }

    int m_filler = -1;
};

TEST_F(StalledLineJourney, ClosingTheWindowOnAStalledLineQuitsWithinSeconds)
{
    connectDevice();
    stallLine();
    // An edit goes into the queue too, as the meters' polls do.
    pressKeys(outPanel().sldrOutGain, Qt::Key_Up, 2);
    waitTicks(2);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_LT(clock.elapsed(), kLetGoMs);
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(g_core->serialPort()->isOpen());
    EXPECT_EQ(m_pilot->messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")}) << "a message held the close";
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
}

TEST_F(StalledLineJourney, DisconnectingOnAStalledLineEndsWithinSecondsAndTheDrainedLineConnectsAgain)
{
    connectDevice();
    stallLine();
    const qsizetype from = statusTexts().size();
    QElapsedTimer clock;
    clock.start();
    disconnectDevice();
    EXPECT_LT(clock.elapsed(), kLetGoMs);
    waitForStatus(QStringLiteral("Disconnected!"), from);

    // The device reads again and skips the filling, which holds no start byte: the line
    // works as before.
    ASSERT_TRUE(sim().start());
    clickConnect();
    EXPECT_EQ(m_pilot->messageTexts(),
              (QStringList{QStringLiteral("CONNECT SUCCESSFUL"), QStringLiteral("CONNECT SUCCESSFUL")}));
    EXPECT_EQ(device()->isConnected(), 1);
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_FALSE(sim().isConnected());
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
}

} // namespace
