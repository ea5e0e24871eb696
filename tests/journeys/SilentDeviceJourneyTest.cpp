#include "JourneyFixture.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "dialogs/CDialogChCopy.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetOutChannel.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

namespace {

using M = CSimulatedMemory;

int silentFrames(const std::vector<FrameRecord>& frames)
{
    return int(std::count_if(frames.begin(), frames.end(),
                             [](const FrameRecord& frame) { return frame.fate == FrameFate::Silent; }));
}

// The device stops answering in the middle of a session: edits are dropped without a word,
// a long operation ends with its failure text, the window stays usable, and once the device
// answers again the user disconnects, connects and edits as before.
TEST_F(Journey, DeviceThatStopsAnsweringLeavesTheApplicationUsableAndReconnectable)
{
    seedProgram(0, [](M& m) {
        m.setField(0, M::FIELD_OUT_GAIN, 0, 0, 70);
        m.setField(0, M::FIELD_OUT_GAIN, 1, 0, 64);
    });
    connectDevice();
    CWidgetOutChannel& out = outPanel();
    std::size_t since = framesReceived();
    pressKeys(out.sldrOutGain, Qt::Key_Up, 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_OUT_GAIN, 0) == 72; }, kGenerousMs));

    // The device falls silent. An edit is tried, given up and dropped: no message, the
    // window keeps the value the user chose, the application stays connected.
    sim().setSilent(true);
    SimulatedDeviceLine::setWaitScale(0.1); // nothing is answered now: no reply to lose
    since = framesReceived();
    const QString statusBefore = statusText();
    pressKeys(out.sldrOutGain, Qt::Key_Up, 3);
    pressKeys(inGainA().sldrInGain, Qt::Key_Down, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silentFrames(framesOf(CMD_OUT_GAIN, since)) == 2; }, kGenerousMs))
        << "the engine tries a gain twice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return silentFrames(framesOf(CMD_IN_GAIN, since)) == 2; }, kGenerousMs));
    waitTicks(8);
    EXPECT_EQ(sends(CMD_OUT_GAIN, {0}, since), (std::vector<Bytes>{{0, 75}})) << "one send, tried again";
    EXPECT_EQ(device()->outputGain(0), 75);
    EXPECT_EQ(out.sldrOutGain->value(), 75);
    EXPECT_EQ(inGainA().sldrInGain->value(), 76);
    EXPECT_EQ(deviceField(M::FIELD_OUT_GAIN, 0), 72);
    EXPECT_EQ(statusText(), statusBefore);
    EXPECT_TRUE(m_pilot->messages.size() == 1) << m_pilot->messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(device()->isConnected(), 1);
    EXPECT_TRUE(bar().btnConnect->isChecked());

    // A long operation, the channel copy, fails and says so; input comes back.
    m_pilot->expect([](QWidget* modal) {
        auto* dialog = qobject_cast<CDialogChCopy*>(modal);
        if (!dialog)
        {
            ADD_FAILURE() << "the channel copy dialog opens";
            modal->close();
            return;
        }
        clickIndicator(dialog->findChild<QRadioButton*>(QStringLiteral("rBtnSrcOut1")));
        clickIndicator(dialog->findChild<QRadioButton*>(QStringLiteral("rBtnTagOut2")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    qsizetype from = statusTexts().size();
    QTest::mouseClick(bar().btnChCopy, Qt::LeftButton);
    waitForStatus(QStringLiteral("Output Channel Copy Failed!"), from);
    waitForInput();
    EXPECT_EQ(statusTexts().mid(from), (QStringList{QStringLiteral("Output Channel Copying......"),
                                                     QStringLiteral("Output Channel Copy Failed!")}));
    EXPECT_EQ(device()->outputGain(1), 64) << "a failed copy changes nothing";
    EXPECT_EQ(m_pilot->messages.size(), 1);

    // Still usable: the output buttons and the panels go on working on the image.
    QTest::mouseClick(bar().btnOut2, Qt::LeftButton);
    EXPECT_EQ(out.channel(), 1);
    EXPECT_EQ(out.sldrOutGain->value(), 64);
    pressKeys(out.sldrOutGain, Qt::Key_Down, 4);
    waitTicks(2);
    EXPECT_EQ(device()->outputGain(1), 60);

    // Disconnect: the device does not answer, the application lets go all the same.
    disconnectDevice();
    EXPECT_TRUE(statusTexts().contains(QStringLiteral("Disconnected!")));
    EXPECT_TRUE(bar().searchAction()->isEnabled());

    // The device answers again: connect (the search found it before) reads its program, so
    // the window shows what the device holds, not what was dropped.
    sim().setSilent(false);
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
    const int messages = int(m_pilot->messages.size());
    clickConnect();
    ASSERT_EQ(m_pilot->messages.size(), messages + 1);
    EXPECT_EQ(m_pilot->messages.back().text, QStringLiteral("CONNECT SUCCESSFUL"));
    EXPECT_EQ(device()->isConnected(), 1);
    EXPECT_EQ(out.channel(), 1);
    EXPECT_EQ(out.sldrOutGain->value(), 64);
    EXPECT_EQ(device()->outputGain(0), 72);
    EXPECT_EQ(inGainA().sldrInGain->value(), deviceField(M::FIELD_IN_GAIN, 0));

    since = framesReceived();
    pressKeys(out.sldrOutGain, Qt::Key_Up, 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_OUT_GAIN, 1) == 65; }, kGenerousMs));
    EXPECT_EQ(sends(CMD_OUT_GAIN, {1}, since), (std::vector<Bytes>{{1, 65}}));

    since = framesReceived();
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_EQ(sends(CMD_DISCONNECT, {}, since).size(), 1u);
    EXPECT_FALSE(sim().isConnected());
    EXPECT_EQ(m_pilot->messageTexts(),
              (QStringList{QStringLiteral("CONNECT SUCCESSFUL"), QStringLiteral("CONNECT SUCCESSFUL")}));
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
}

} // namespace
