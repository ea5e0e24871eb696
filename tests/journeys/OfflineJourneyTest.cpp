#include "JourneyFixture.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/ISerialPort.h"
#include "display/QLevelBar.h"
#include "ui/CDialogMessage.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetGraph.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetLevelBars.h"
#include "ui/CWidgetOutChannel.h"

#include <QAction>
#include <QFile>
#include <QTableWidget>
#include <QTest>

namespace {

using M = CSimulatedMemory;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One field of a program held as file bytes.
int fileField(const QByteArray& bytes, M::Field field, int output = 0, int band = 0)
{
    M memory;
    M::Program program{};
    for (int block = 0; block < M::kBlocks; ++block)
        for (int i = 0; i < M::kBlockSize; ++i)
            program[std::size_t(block)][std::size_t(i)] = std::uint8_t(bytes.at(block * M::kBlockSize + i));
    memory.setProgram(0, program);
    return memory.field(0, field, output, band);
}

// Started without a device: every edit stays in the image, the connect button asks for a
// search first, the hidden key sequence opens nothing, and File keeps the edits in a program
// file and brings them back. Nothing ever reaches the line.
TEST_F(Journey, OfflineSessionEditsTheImageAndKeepsItInAProgramFile)
{
    // The first picture: the defaults of the image.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Sonvale V1.0"));
    EXPECT_EQ(window().size(), QSize(800, 600));
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().styleSheet().isEmpty()) << "the application's style sheet is applied";
    EXPECT_FALSE(bar().btnConnect->isChecked());
    EXPECT_TRUE(bar().btnOut1->isChecked());
    for (QPushButton* other : {bar().btnOut2, bar().btnOut3, bar().btnOut4})
        EXPECT_FALSE(other->isChecked());
    EXPECT_TRUE(bar().searchAction()->isEnabled());
    EXPECT_TRUE(bar().btnProg->isEnabled());
    EXPECT_EQ(outPanel().sldrOutGain->value(), 80);
    EXPECT_EQ(outPanel().spbxOutGain->text(), QStringLiteral("0.0 dB"));
    EXPECT_EQ(inGainA().sldrInGain->value(), 80);
    EXPECT_EQ(inGainB().sldrInGain->value(), 80);
    EXPECT_EQ(outPanel().EQTable->item(0, 3)->text(), QStringLiteral("0 dB"));
    for (QLevelBar* meter : {meters().levelBar_in1, meters().levelBar_in2, meters().levelBar_out1,
                             meters().levelBar_out2, meters().levelBar_out3, meters().levelBar_out4})
        EXPECT_EQ(meter->value(), 0);
    EXPECT_TRUE(graph().isEnabled());
    EXPECT_TRUE(graph().channelCurve(0).isVisible());

    // Edits from the output panel, an input panel and the graph change the image only.
    pressKeys(outPanel().sldrOutGain, Qt::Key_Up, 4);
    pressKeys(inGainA().sldrInGain, Qt::Key_Down, 10);
    clickEqRow(outPanel(), 2);
    ASSERT_EQ(device()->currentBand(), 2);
    dragPoint(graph(), graph().bandPoint(2), {QPoint(290, 35), QPoint(300, 30)});
    waitTicks(3);
    EXPECT_EQ(device()->outputGain(0), 84);
    EXPECT_EQ(outPanel().spbxOutGain->text(), QStringLiteral("2.0 dB"));
    EXPECT_EQ(device()->inputGain(0), 70);
    EXPECT_EQ(inGainA().spbxInGain->value(), 70);
    EXPECT_EQ(device()->inputGain(1), 80) << "the inputs are not linked";
    EXPECT_EQ(device()->eqFreq(0, 2), 262);  // trunc(300 * 394 / 450)
    EXPECT_EQ(device()->eqGain(0, 2), 230);  // 17 rows above 0 dB at 92 dB over 142 rows: +11.0 dB
    EXPECT_EQ(outPanel().sldrOutEQGain->value(), 230) << "the panel shows the dragged band";
    EXPECT_EQ(outPanel().EQTable->item(2, 3)->text(), QStringLiteral("11 dB"));
    const QPoint dragged(graph().bandPoint(2).x(), graph().bandPoint(2).y());

    // Connect before any search: the alert, and nothing on the line.
    QTest::mouseClick(bar().btnConnect, Qt::LeftButton);
    ASSERT_EQ(m_pilot->messages.size(), 1);
    EXPECT_EQ(m_pilot->messages[0].text, QStringLiteral("NO device had been find.\nPlease Search device first."));
    EXPECT_EQ(m_pilot->messages[0].kind, MSG_ALERT);
    EXPECT_FALSE(bar().btnConnect->isChecked());
    EXPECT_FALSE(g_core->serialPort()->isOpen());
    EXPECT_EQ(device()->isConnected(), 0);

    // Ctrl + W, R, E, N typed over the graph reaches the view, which opens nothing offline.
    typeWithCtrlHeld(&graph(), QStringLiteral("WREN"));
    EXPECT_EQ(view().keyPosition(), 0) << "the sequence was recognised";
    waitTicks(1);
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();

    // File, Save: a name without suffix becomes a ".pro" file holding what the panels show.
    const QString path = m_files.filePath(QStringLiteral("offline.pro"));
    chooseFromMenu(bar().btnFile, bar().saveAction(), {answerFileDialog(m_files.filePath(QStringLiteral("offline")))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(path).size() == 416; }, kGenerousMs));
    const QByteArray saved = fileBytes(path);
    EXPECT_EQ(fileField(saved, M::FIELD_OUT_GAIN, 0), 84);
    EXPECT_EQ(fileField(saved, M::FIELD_IN_GAIN, 0), 70);
    EXPECT_EQ(fileField(saved, M::FIELD_EQ_FREQ, 0, 2), 262);
    EXPECT_EQ(fileField(saved, M::FIELD_EQ_GAIN, 0, 2), 230);

    // More edits, then File, Open brings the file's program back into every panel.
    pressKeys(outPanel().sldrOutGain, Qt::Key_Up, 6);
    pressKeys(inGainA().sldrInGain, Qt::Key_Up, 10);
    dragPoint(graph(), graph().bandPoint(2), {QPoint(100, 100)});
    waitTicks(2);
    ASSERT_EQ(device()->outputGain(0), 90);
    ASSERT_EQ(device()->inputGain(0), 80);
    chooseFromMenu(bar().btnFile, bar().openAction(), {answerFileDialog(path)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return outPanel().sldrOutGain->value() == 84; }, kGenerousMs));
    EXPECT_EQ(device()->outputGain(0), 84);
    EXPECT_EQ(inGainA().sldrInGain->value(), 70);
    EXPECT_EQ(outPanel().sldrOutEQGain->value(), 230);
    EXPECT_EQ(device()->eqFreq(0, 2), 262);
    EXPECT_EQ(QPoint(graph().bandPoint(2).x(), graph().bandPoint(2).y()), dragged) << "the graph shows the file's band";
    EXPECT_EQ(fileBytes(path), saved) << "opening leaves the file as it was";
    waitTicks(2);
    EXPECT_EQ(device()->outputGain(0), 84) << "the reloaded panels send nothing back";

    // Quit: the window closes at once and the application ends.
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(m_pilot->messages.size(), 1);
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(framesReceived(), 0u) << "nothing went on the line";
}

} // namespace
