#include "JourneyFixture.h"

#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ProgramBlock.h"
#include "dialogs/CDialogChCopy.h"
#include "dialogs/CDialogInput.h"
#include "dialogs/CDialogProg.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetLevelBars.h"
#include "ui/CWidgetOutChannel.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using M = CSimulatedMemory;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString name16(const char* text)
{
    return QString::fromLatin1(text).leftJustified(16, QLatin1Char(' '));
}

// A named child of a dialog; fails the test when it is missing.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "missing " << name;
    return found;
}

// Answers the program-name dialog: the user clears the entry, types the name and clicks OK.
ModalPilot::Action typeProgramName(const QString& name, QString* offered = nullptr)
{
    return [name, offered](QWidget* modal) {
        auto* dialog = qobject_cast<CDialogInput*>(modal);
        if (!dialog)
        {
            ADD_FAILURE() << "the program-name dialog opens, not " << modal->metaObject()->className();
            modal->close();
            return;
        }
        if (offered)
            *offered = dialog->text();
        auto* edit = child<QLineEdit>(dialog, "edtProgName");
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    };
}

class ProgramJourney : public Journey
{
protected:
    // Puts a stored program into the device: the working program with the edit applied,
    // under the name.
    void storeInDevice(int program, const char* name, const std::function<void(M&)>& edit)
    {
        M memory;
        memory.setProgram(0, sim().program(0));
        edit(memory);
        const QByteArray bytes = name16(name).toLatin1();
        memory.store(program, reinterpret_cast<const std::uint8_t*>(bytes.constData()));
        for (int block = 0; block < M::kBlocks; ++block)
            ASSERT_TRUE(sim().setProgramBlock(program, block, memory.block(program, block)));
    }

    // Clicks the button and waits for the status text that ends the operation.
    void clickAndWait(QWidget* dialog, const char* button, const char* status)
    {
        const qsizetype from = statusTexts().size();
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
        waitForStatus(QString::fromLatin1(status), from);
        waitForInput();
    }

    void clickRow(QTableWidget* table, int row)
    {
        table->scrollToItem(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 1)).center());
    }

    // The live image packed as a program equals the device's working program, output blocks.
    void expectImageEqualsWorkingProgram()
    {
        CLocalDevice* model = device()->model();
        model->packLiveParameters(17);
        for (int block = 0; block < kNameBlock; ++block)
        {
            M::Block live{};
            model->programBlock(17, block, live.data());
            EXPECT_EQ(live, sim().programBlock(0, block)) << "block " << block;
        }
    }
};

// File menu save and open of the working program, the program manager's whole round trip
// (list, store, rename, files, recall, delete, presets), a channel copy, and quitting while
// connected.
TEST_F(ProgramJourney, ProgramsPresetsFilesAndCopiesTravelBetweenWindowDeviceAndDisk)
{
    seedProgram(0, [](M& m) { m.setField(0, M::FIELD_OUT_GAIN, 0, 0, 66); });
    storeInDevice(9, "Nine", [](M& m) { m.setField(0, M::FIELD_OUT_GAIN, 0, 0, 60); });
    connectDevice();
    CWidgetOutChannel& out = outPanel();
    ASSERT_EQ(out.sldrOutGain->value(), 66);

    // File, Save: the file holds the device's working program.
    const QString live = m_files.filePath(QStringLiteral("live.pro"));
    chooseFromMenu(bar().btnFile, bar().saveAction(), {answerFileDialog(live)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(live).size() == kProgramSize; }, kGenerousMs));
    waitForInput();
    const QByteArray saved = fileBytes(live);
    EXPECT_EQ(saved, deviceProgram(0));

    pressKeys(out.sldrOutGain, Qt::Key_Up, 4);
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_OUT_GAIN, 0) == 70; }, kGenerousMs));

    // File, Open: the blocks go to the device, which recalls them; the window is frozen
    // meanwhile and shows the file's program afterwards. The device holds back its reply to
    // the first block, and then to the recall, until the test has looked: a fast device would
    // otherwise be done with both before the test looks.
    std::size_t since = framesReceived();
    holdReply(CMD_WRITE_BLOCK, {0, 0});
    chooseFromMenu(bar().btnFile, bar().openAction(), {answerFileDialog(live)});
    waitForHeldReply();
    EXPECT_TRUE(view().isInputBlocked()) << "the window is frozen while the blocks go out";
    QTest::keyClick(out.sldrOutGain, Qt::Key_Up);
    EXPECT_EQ(out.sldrOutGain->value(), 70) << "a key press while the blocks go out is swallowed";
    // The window posts the recall only after it has handled the end of the transfer, so the
    // next hold is in place before the recall can come.
    releaseHeldReply();
    holdReply(CMD_RECALL_PROGRAM, {0});
    waitForHeldReply();
    // A real device takes up to ten seconds over a recall; this one keeps its reply until the
    // test has looked. The program is read back afterwards. The recall took the idle flag
    // before it posted, so the meters' requests meanwhile post nothing: none finishes ahead of
    // a marker posted after the meters asked.
    EXPECT_FALSE(device()->isIdle()) << "no level polling while the recall runs";
    const std::size_t finishedBefore = m_finished.count();
    QSignalSpy metersAsked(&meters(), &CWidgetLevelBars::notifyTimeOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !metersAsked.isEmpty(); }, kGenerousMs));
    FinishedRecords::postMarker(*device()->protocol());
    EXPECT_TRUE(view().isInputBlocked()) << "the recall keeps the window frozen";
    QTest::keyClick(out.sldrOutGain, Qt::Key_Up);
    EXPECT_EQ(out.sldrOutGain->value(), 70) << "a key press while the recall runs is swallowed";
    releaseHeldReply();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_finished.hasFinished(FinishedRecords::kMarkerCode, finishedBefore); },
                                kGenerousMs));
    std::vector<int> finishedDuringRecall;
    for (const FinishedRecords::Finished& record : m_finished.since(finishedBefore))
    {
        if (record.cmd == FinishedRecords::kMarkerCode)
            break;
        if (finishedDuringRecall.empty() || record.cmd != finishedDuringRecall.back())
            finishedDuringRecall.push_back(record.cmd);
    }
    EXPECT_EQ(finishedDuringRecall, (std::vector<int>{CMD_RECALL_PROGRAM, CMD_READ_BLOCK, CMD_RECALL_CHAIN}))
        << "no level request was posted while the recall ran";
    waitForInput();
    EXPECT_EQ(out.sldrOutGain->value(), 66);
    EXPECT_EQ(deviceProgram(0), saved);
    EXPECT_EQ(sends(CMD_WRITE_BLOCK, {0}, since).size(), 26u);
    EXPECT_EQ(sends(CMD_RECALL_PROGRAM, {}, since), (std::vector<Bytes>{{0}}));
    EXPECT_EQ(fileBytes(live), saved);
    QTest::keyClick(out.sldrOutGain, Qt::Key_Up);
    EXPECT_EQ(out.sldrOutGain->value(), 67) << "input works again";
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceField(M::FIELD_OUT_GAIN, 0) == 67; }, kGenerousMs));

    // PROG: the program manager's round trip.
    const QString four = m_files.filePath(QStringLiteral("four.pro"));
    bool managed = false;
    m_pilot->expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<CDialogProg*>(modal);
        if (!dialog)
        {
            ADD_FAILURE() << "the program manager opens";
            modal->close();
            return;
        }
        auto* table = child<QTableWidget>(dialog, "progTable");

        clickAndWait(dialog, "btnRefresh", "Refresh Program List Finished");
        EXPECT_EQ(table->item(8, 1)->text(), QStringLiteral("YES"));
        EXPECT_EQ(table->item(8, 2)->text(), name16("Nine"));
        EXPECT_EQ(table->item(3, 1)->text(), QString());

        clickRow(table, 3);
        m_pilot->expect(typeProgramName(QStringLiteral("Keys")));
        clickAndWait(dialog, "btnSave", "Store Program 4 Finished");
        EXPECT_TRUE(sim().isProgramValid(4));
        EXPECT_EQ(table->item(3, 1)->text(), QStringLiteral("YES"));
        EXPECT_EQ(table->item(3, 2)->text(), name16("Keys"));

        QString offered;
        m_pilot->expect(typeProgramName(QStringLiteral("Piano"), &offered));
        clickAndWait(dialog, "btnRename", "Set Program 4 Name Finished");
        EXPECT_EQ(offered, name16("Keys"));
        EXPECT_EQ(table->item(3, 2)->text(), name16("Piano"));
        EXPECT_EQ(deviceProgram(4).mid(kNameBlock * kProgramBlockSize, 16), name16("Piano").toLatin1());

        m_pilot->expect(answerFileDialog(four));
        clickAndWait(dialog, "btnWrite", "Write Program 4 to File Finished.");
        EXPECT_EQ(fileBytes(four), deviceProgram(4));

        clickRow(table, 11);
        m_pilot->expect(answerFileDialog(four));
        clickAndWait(dialog, "btnRead", "Read Program 12 From File Finished.");
        EXPECT_EQ(deviceProgram(12), fileBytes(four));
        EXPECT_EQ(table->item(11, 2)->text(), name16("Piano"));
        EXPECT_EQ(dialog->currentProgram(), 12);

        clickRow(table, 8);
        clickAndWait(dialog, "btnLoad", "Recall Program 9 Finished");
        EXPECT_EQ(out.sldrOutGain->value(), 60) << "the window behind shows program 9";

        clickRow(table, 3);
        clickAndWait(dialog, "btnDelete", "Delete Program 4 Finished");
        EXPECT_FALSE(sim().isProgramValid(4));
        EXPECT_EQ(table->item(3, 1)->text(), QString());
        EXPECT_FALSE(child<QPushButton>(dialog, "btnLoad")->isEnabled());

        // Presets: the fourth with the outputs linked, then the second without.
        auto* tabs = child<QTabWidget>(dialog, "tabProg");
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        ASSERT_EQ(tabs->currentIndex(), 1);
        clickIndicator(child<QRadioButton>(dialog, "rBtnPreset4"));
        auto* link = child<QCheckBox>(dialog, "ckLink");
        ASSERT_TRUE(link->isEnabled());
        clickIndicator(link);
        clickAndWait(dialog, "btnRecallPreset", "Recall Preset Successful!");
        expectImageEqualsWorkingProgram();
        EXPECT_EQ(device()->outputLink(), 1);
        clickIndicator(link);
        clickIndicator(child<QRadioButton>(dialog, "rBtnPreset2"));
        EXPECT_FALSE(link->isEnabled());
        clickAndWait(dialog, "btnRecallPreset", "Recall Preset Successful!");
        expectImageEqualsWorkingProgram();
        EXPECT_EQ(device()->outputLink(), 0);
        EXPECT_EQ(out.sldrOutGain->value(), deviceField(M::FIELD_OUT_GAIN, 0));

        managed = true;
        QTest::mouseClick(child<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    });
    QTest::mouseClick(bar().btnProg, Qt::LeftButton);
    ASSERT_TRUE(managed);
    EXPECT_EQ(sends(CMD_RECALL_PRESET), (std::vector<Bytes>{{3, 1, 0}, {1, 0, 0}}));

    // CH COPY: output 2, given its own gain, is copied onto output 4.
    QTest::mouseClick(bar().btnOut2, Qt::LeftButton);
    pressKeys(out.sldrOutGain, Qt::Key_Down, 9);
    const int gain2 = out.sldrOutGain->value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviceField(M::FIELD_OUT_GAIN, 1) == gain2; }, kGenerousMs));
    ASSERT_NE(deviceField(M::FIELD_OUT_GAIN, 3), gain2);
    m_pilot->expect([](QWidget* modal) {
        auto* dialog = qobject_cast<CDialogChCopy*>(modal);
        if (!dialog)
        {
            ADD_FAILURE() << "the channel copy dialog opens";
            modal->close();
            return;
        }
        clickIndicator(child<QRadioButton>(dialog, "rBtnSrcOut2"));
        clickIndicator(child<QRadioButton>(dialog, "rBtnTagOut4"));
        QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    const qsizetype from = statusTexts().size();
    QTest::mouseClick(bar().btnChCopy, Qt::LeftButton);
    waitForStatus(QStringLiteral("Output Channel Copy Finished."), from);
    waitForInput();
    EXPECT_EQ(sends(CMD_COPY_OUTPUT), (std::vector<Bytes>{{1, 3}}));
    EXPECT_EQ(device()->outputGain(3), gain2);
    EXPECT_EQ(deviceField(M::FIELD_OUT_GAIN, 3), gain2);
    QTest::mouseClick(bar().btnOut4, Qt::LeftButton);
    EXPECT_EQ(out.sldrOutGain->value(), gain2);
    expectImageEqualsWorkingProgram();

    // Quit while connected: the window stays until the device is disconnected, then the
    // application ends.
    since = framesReceived();
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(sends(CMD_DISCONNECT, {}, since).size(), 1u);
    EXPECT_FALSE(sim().isConnected());
    EXPECT_EQ(m_pilot->messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")});
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
    for (const FrameRecord& frame : sim().receivedFrames())
        EXPECT_EQ(frame.fate, FrameFate::Answered) << "command " << int(frame.bytes[4]);
}

} // namespace
