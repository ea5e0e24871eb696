/*
 * Runs the real dialogs against the application core, which is connected to a simulated device on
 * port 3. Results are checked in the simulator's memory, in files under a temporary directory, and
 * in the status texts the device reports. runUntil is the common step: it clears the status log,
 * performs one UI action, and turns the event loop until the expected text appears and the device
 * is idle. putProgram seeds simulator slots before connecting, so stored programs differ in one
 * output gain and a name. Most tests end by checking that every frame the simulator received got
 * an answer.
 */
#include "CoreOnSimulatedDevice.h"

#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ICommStatus.h"
#include "device/ISerialPort.h"
#include "device/ProgramBlock.h"
#include "dialogs/CDialogChCopy.h"
#include "dialogs/CDialogLock.h"
#include "dialogs/CDialogLogo.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/ProgramManagerSupport.h"
#include "tools/devsim/CSimulatedDevice.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMutex>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace
{
constexpr int kPort = 3;

// The status line as the test sees it: every text, in order.
class StatusLog : public ICommStatus
{
public:
    // Every access takes m_mutex, so texts can be appended and read from different threads.
    void setStatusText(const QString& text) override
    {
        QMutexLocker lock(&m_mutex);
        m_texts.push_back(text);
    }
    bool contains(const QString& text) const
    {
        QMutexLocker lock(&m_mutex);
        // Matches a whole text exactly; a text that only contains the expected words does not
        // count.
        return std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end();
    }
    std::vector<QString> texts() const
    {
        QMutexLocker lock(&m_mutex);
        // Returns a copy taken under the lock, so callers can iterate it without holding the
        // mutex.
        return m_texts;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_texts.clear();
    }

private:
    mutable QMutex m_mutex;
    std::vector<QString> m_texts;
};

// The block's raw bytes at their full size, for comparing with file contents and padded names.
QByteArray bytesOf(const CSimulatedMemory::Block& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size()));
}

QByteArray name16(const char* text)
{
    // Pads to the sixteen bytes of a program name, for example "Kick" plus twelve spaces.
    QByteArray name(text);
    return name.append(QByteArray(16 - name.size(), ' '));
}

// The application's core as g_core, its main port on the simulated device's line, connected
// before each test.
class DialogsEndToEnd : public CoreOnSimulatedDevice
{
protected:
    DialogsEndToEnd() : CoreOnSimulatedDevice(kPort, true) {}

    // Checks resources and the temporary directory first. A fatal failure in the base SetUp
    // returns before device() is used.
    void SetUp() override
    {
        initSonvaleResources();
        ASSERT_TRUE(m_files.isValid());
        CoreOnSimulatedDevice::SetUp();
        if (HasFatalFailure())
            return;
        device()->setCommStatus(&m_status);
    }

    // Detaches m_status before the base teardown, so nothing writes into the log while the core is
    // taken down. device() is tested because a failed SetUp can leave it unset.
    void TearDown() override
    {
        if (device())
            device()->setCommStatus(nullptr);
        CoreOnSimulatedDevice::TearDown();
    }

    // Clears the status texts, runs the action and turns the event loop until the text shows
    // and the device has given input back.
    bool runUntil(const std::function<void()>& action, const char* text)
    {
        m_status.clear();
        action();
        const QString expected = QString::fromLatin1(text);
        // Requiring isIdle as well as the text keeps the next action from starting while the
        // device is still busy.
        const bool shown = QTest::qWaitFor([&] { return m_status.contains(expected) && device()->isIdle(); },
                                           kTimeoutMs);
        EXPECT_TRUE(shown) << "waited for \"" << text << "\"";
        return shown;
    }

    void connectDevice()
    {
        // setConnected(1) starts the connection. The status text and isConnected() confirm it, and
        // ASSERT stops the test if it did not connect.
        ASSERT_TRUE(runUntil([&] { device()->setConnected(1); }, "Device Connected!"));
        ASSERT_EQ(device()->isConnected(), 1);
    }

    // Puts a stored program into the device: the live parameters of a scratch model with one
    // output gain changed, under a name.
    void putProgram(int program, int gain, const char* name)
    {
        // Program 17 of the scratch model is the packing area. storeProgram packs the changed live
        // parameters with the name there, and each block is then copied into the simulator's slot.
        CLocalDevice scratch;
        scratch.setOutputGain(0, gain);
        QByteArray bytes = name16(name);
        scratch.storeProgram(17, bytes.data());
        for (int block = 0; block < kProgramBlockCount; ++block)
        {
            CSimulatedMemory::Block data{};
            scratch.programBlock(17, block, data.data());
            ASSERT_TRUE(sim().setProgramBlock(program, block, data));
        }
    }

    // Concatenates the blocks of one simulator program, the same layout that program files are
    // compared against.
    QByteArray simProgram(int program) const
    {
        QByteArray bytes;
        for (const CSimulatedMemory::Block& block : sim().program(program))
            bytes.append(bytesOf(block));
        return bytes;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty, so a comparison fails instead of aborting.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The live image packed into program 17 equals the device's working program, output blocks.
    void expectLiveOutputsEqualWorkingProgram()
    {
        // Packs the core's live parameters into program 17 and compares each block below
        // kNameBlock with the simulator's program 0. The name block is left out.
        CLocalDevice* model = device()->model();
        model->packLiveParameters(17);
        for (int block = 0; block < kNameBlock; ++block)
        {
            CSimulatedMemory::Block live{};
            model->programBlock(17, block, live.data());
            EXPECT_EQ(live, sim().programBlock(0, block)) << "block " << block;
        }
    }

    void expectEveryFrameAnswered()
    {
        // The command byte in the message is the frame's fifth byte, or 0 for frames of four bytes
        // or fewer.
        for (const FrameRecord& frame : sim().receivedFrames())
            EXPECT_EQ(frame.fate, FrameFate::Answered)
                << "command " << int(frame.bytes.size() > 4 ? frame.bytes[4] : 0);
    }

    QTemporaryDir m_files;
    StatusLog m_status;
};

// Program 9 is seeded with gain 60. Row 2 is chosen before the refresh, so the test can see that
// listing the programs leaves program 3 as the target.
TEST_F(DialogsEndToEnd, ProgramsAreListedStoredRenamedRecalledAndDeleted)
{
    putProgram(9, 60, "Nine");
    connectDevice();
    TestableDialogProg dialog(nullptr);
    dialog.show();
    ProgramManagerView view(dialog);

    view.clickRow(2);
    ASSERT_TRUE(runUntil([&] { view.click("btnRefresh"); }, "Refresh Program List Finished"));
    EXPECT_EQ(view.flag(8), QStringLiteral("YES"));
    EXPECT_EQ(view.name(8), QStringLiteral("Nine            "));
    EXPECT_EQ(view.flag(2), QString());
    EXPECT_EQ(dialog.currentProgram(), 3) << "the list walk moves the highlight only";
    EXPECT_EQ(view.selectedRow(), 2);

    dialog.nameAnswers.push_back(QStringLiteral("Bass"));
    // Status texts use program numbers, so row 2 reports as program 3. The name block in the
    // simulator holds the padded name.
    ASSERT_TRUE(runUntil([&] { view.click("btnSave"); }, "Store Program 3 Finished"));
    EXPECT_TRUE(sim().isProgramValid(3));
    EXPECT_EQ(bytesOf(sim().programBlock(3, kNameBlock)), name16("Bass"));
    EXPECT_EQ(view.flag(2), QStringLiteral("YES"));
    EXPECT_EQ(view.name(2), QStringLiteral("Bass            "));

    dialog.nameAnswers.push_back(QStringLiteral("Kick"));
    ASSERT_TRUE(runUntil([&] { view.click("btnRename"); }, "Set Program 3 Name Finished"));
    EXPECT_EQ(dialog.namesOffered.back(), QStringLiteral("Bass            "));
    EXPECT_EQ(bytesOf(sim().programBlock(3, kNameBlock)), name16("Kick"));
    EXPECT_EQ(view.name(2), QStringLiteral("Kick            "));

    // Recall program 9 with its own gain, then program 3 again.
    view.clickRow(8);
    ASSERT_TRUE(runUntil([&] { view.click("btnLoad"); }, "Recall Program 9 Finished"));
    EXPECT_EQ(device()->outputGain(0), 60);
    EXPECT_EQ(dialog.currentProgram(), 9) << "reading back the working program keeps the target";
    EXPECT_EQ(view.selectedRow(), 8);
    view.clickRow(2);
    // Gain 80 is the live value that was saved into program 3 earlier. The live outputs must then
    // match what the device holds as its working program.
    ASSERT_TRUE(runUntil([&] { view.click("btnLoad"); }, "Recall Program 3 Finished"));
    EXPECT_EQ(device()->outputGain(0), 80);
    expectLiveOutputsEqualWorkingProgram();

    // Deleting empties the row and turns off Load, since the chosen program is no longer stored.
    ASSERT_TRUE(runUntil([&] { view.click("btnDelete"); }, "Delete Program 3 Finished"));
    EXPECT_FALSE(sim().isProgramValid(3));
    EXPECT_EQ(view.flag(2), QString());
    EXPECT_FALSE(view.button("btnLoad")->isEnabled());
    EXPECT_TRUE(dialog.alerts.empty());
    expectEveryFrameAnswered();
}

// Write saves exactly one program's blocks. Write All saves programs 1 to 16 back to back, in
// kProgramSize pieces. Read puts a file into the chosen slot, and Read All restores every slot
// from the collection.
TEST_F(DialogsEndToEnd, ProgramFilesHoldTheDevicesProgramsAndLoadBackIntoOtherSlots)
{
    putProgram(3, 50, "Three");
    putProgram(8, 70, "Eight");
    connectDevice();
    TestableDialogProg dialog(nullptr);
    dialog.show();
    ProgramManagerView view(dialog);
    ASSERT_TRUE(runUntil([&] { view.click("btnRefresh"); }, "Refresh Program List Finished"));

    const QString one = m_files.filePath(QStringLiteral("three.pro"));
    view.clickRow(2);
    dialog.fileAnswers.push_back(one);
    ASSERT_TRUE(runUntil([&] { view.click("btnWrite"); }, "Write Program 3 to File Finished."));
    EXPECT_EQ(fileBytes(one), simProgram(3));

    const QString all = m_files.filePath(QStringLiteral("all.pros"));
    dialog.fileAnswers.push_back(all);
    ASSERT_TRUE(runUntil([&] { view.click("btnWriteAll"); }, "Write All Programs to File Finished."));
    QByteArray collection;
    for (int program = 1; program <= 16; ++program)
        collection.append(simProgram(program));
    EXPECT_EQ(fileBytes(all), collection);
    EXPECT_EQ(dialog.currentProgram(), 3);

    // The single program into the empty slot 12.
    view.clickRow(11);
    dialog.fileAnswers.push_back(one);
    ASSERT_TRUE(runUntil([&] { view.click("btnRead"); }, "Read Program 12 From File Finished."));
    EXPECT_EQ(simProgram(12), fileBytes(one));
    EXPECT_EQ(view.name(11), QStringLiteral("Three           "));

    // The collection over a changed device: slots 1..16 become the file again.
    putProgram(8, 10, "Changed");
    dialog.fileAnswers.push_back(all);
    ASSERT_TRUE(runUntil([&] { view.click("btnReadAll"); }, "Read All Programs From File Finished."));
    for (int program = 1; program <= 16; ++program)
        EXPECT_EQ(simProgram(program), collection.mid((program - 1) * kProgramSize, kProgramSize))
            << "program " << program;
    EXPECT_EQ(view.name(11), QString(16, ' '));
    EXPECT_EQ(view.name(7), QStringLiteral("Eight           "));
    EXPECT_TRUE(dialog.alerts.empty());
    expectEveryFrameAnswered();
}

// A transfer that fails half-way: the alert tells it, the file keeps what it held, and the
// program the user chose stays the target and the highlighted row.
TEST_F(DialogsEndToEnd, AFailedTransferAlertsKeepsTheFileAndTheChosenRow)
{
    putProgram(5, 40, "Five");
    connectDevice();
    TestableDialogProg dialog(nullptr);
    dialog.show();
    ProgramManagerView view(dialog);
    ASSERT_TRUE(runUntil([&] { view.click("btnRefresh"); }, "Refresh Program List Finished"));

    const QString all = m_files.filePath(QStringLiteral("all.pros"));
    // Content that the failed Write All must leave untouched.
    const QByteArray before("the collection saved last week");
    {
        QFile file(all);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    view.clickRow(4);
    // Scripts NoAnswer replies to block reads in the simulator, so Write All fails before it
    // finishes.
    sim().scheduleFault(CMD_READ_BLOCK, CSimulatedDevice::ScriptedFault::NoAnswer, {11, 6}, 5);
    SimulatedDeviceLine::setWaitScale(1.0); // only blocks go out
    dialog.fileAnswers.push_back(all);
    ASSERT_TRUE(runUntil([&] { view.click("btnWriteAll"); }, "Write All Programs to File Failed!"));
    // Put back right after the wait, so later actions run at the default scale.
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.alerts.empty(); }, kTimeoutMs));
    EXPECT_EQ(dialog.alerts, std::vector<QString>{QStringLiteral("Write All Programs to File Failed!")});
    EXPECT_EQ(fileBytes(all), before);
    // Only the original file is in the directory, so the failed write left no partial or extra
    // file behind.
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files), QStringList{QStringLiteral("all.pros")});
    EXPECT_EQ(dialog.currentProgram(), 5);
    EXPECT_EQ(view.selectedRow(), 4) << "the progress moved the highlight; the end puts it back";
    EXPECT_TRUE(view.button("btnLoad")->isEnabled());

    // The next action works on that same row.
    ASSERT_TRUE(runUntil([&] { view.click("btnLoad"); }, "Recall Program 5 Finished"));
    EXPECT_EQ(device()->outputGain(0), 40);
}

TEST_F(DialogsEndToEnd, EachPresetIsRecalledIntoDeviceAndImage)
{
    connectDevice();
    TestableDialogProg dialog(nullptr);
    dialog.show();
    dialog.findChild<QTabWidget*>("tabProg")->setCurrentIndex(1);
    ProgramManagerView view(dialog);
    for (const char* preset : {"rBtnPreset1", "rBtnPreset2", "rBtnPreset3", "rBtnPreset4"})
    {
        auto* button = dialog.findChild<QRadioButton*>(preset);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        ASSERT_TRUE(runUntil([&] { view.click("btnRecallPreset"); }, "Recall Preset Successful!")) << preset;
        expectLiveOutputsEqualWorkingProgram();
    }
    expectEveryFrameAnswered();
}

TEST_F(DialogsEndToEnd, OutputTwoIsCopiedToOutputFour)
{
    connectDevice();
    // Indices are zero-based, so output 2 is index 1 and output 4 is index 3. waitForEngine lets
    // these settings reach the device before the copy reads them.
    device()->setOutputGain(1, 44);
    device()->setOutputDelay(1, 200);
    ASSERT_TRUE(waitForEngine());

    CDialogChCopy dialog(nullptr);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QRadioButton*>("rBtnSrcOut2"), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(dialog.findChild<QRadioButton*>("rBtnTagOut4"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(runUntil([&] { QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton); },
                         "Output Channel Copy Finished."));
    // The copy dialog closes on OK, and output 4 now carries output 2's gain and delay.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(device()->outputGain(3), 44);
    EXPECT_EQ(device()->outputDelay(3), 200);
    expectLiveOutputsEqualWorkingProgram();
    expectEveryFrameAnswered();
}

TEST_F(DialogsEndToEnd, LockWithTypeTwoThenWrongAndRightUnlock)
{
    connectDevice();
    // Locks with the change-and-view type, which the simulator and core report as 2. Each later
    // unlock dialog opens in unlock mode: type group disabled and confirmation field hidden.
    auto enter = [](CDialogLock& dialog, const char* edit, const char* text) {
        dialog.findChild<QLineEdit*>(edit)->setText(QString::fromLatin1(text));
    };
    auto ok = [](CDialogLock& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton); };
    {
        CDialogLock dialog(nullptr);
        dialog.show();
        auto* view = dialog.findChild<QRadioButton*>("rBtnChangesAndView");
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(8, view->height() / 2));
        enter(dialog, "edtPasswd1", "1234");
        enter(dialog, "edtPasswd2", "1234");
        ASSERT_TRUE(runUntil([&] { ok(dialog); }, "Lock Device Successful!"));
    }
    EXPECT_EQ(sim().lockType(), 2);
    EXPECT_EQ(sim().password(), "1234");
    EXPECT_EQ(device()->lockState(), 2);

    for (const char* attempt : {"9999", "1234"})
    {
        CDialogLock dialog(nullptr);
        dialog.show();
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rBtnChangesAndView")->isChecked());
        EXPECT_FALSE(dialog.findChild<QGroupBox*>("gbxLockType")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("edtPasswd2")->isHidden());
        enter(dialog, "edtPasswd1", attempt);
        const bool right = std::string(attempt) == "1234";
        // A wrong password leaves the lock at 2, and the right one clears it to 0. No status text
        // may contain the password that was typed.
        ASSERT_TRUE(runUntil([&] { ok(dialog); }, right ? "Unlock Device Successful!" : "Unlock Device Failed!"));
        EXPECT_EQ(sim().lockType(), right ? 0 : 2) << attempt;
        EXPECT_EQ(device()->lockState(), right ? 0 : 2) << attempt;
        for (const QString& text : m_status.texts())
            EXPECT_FALSE(text.contains(QLatin1String(attempt))) << "a password in a status text";
    }
    expectEveryFrameAnswered();
}

TEST_F(DialogsEndToEnd, LogoTextsReachTheDevice)
{
    connectDevice();
    CDialogLogo dialog(nullptr);
    dialog.show();
    dialog.edtLogo->setText(QStringLiteral("Sonvale Q6"));
    dialog.edtName->setText(QStringLiteral("Caf\u00e9 Sound\tX"));
    // Counts finished entries from before the click, so only those caused by this OK are measured.
    const std::size_t base = finished().count();
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    ASSERT_TRUE(waitForEngine());
    EXPECT_EQ(finished().since(base).size(), 3u) << "the two texts and the engine's marker";
    EXPECT_EQ(sim().logoText1(), "Sonvale Q6          ");
    // "Sonvale Q6" is padded to twenty bytes. In the name, é and the tab each become a space, and
    // the dialog stays open.
    EXPECT_EQ(sim().logoText2(), "Caf  Sound X        ");
    EXPECT_TRUE(dialog.isVisible());
    expectEveryFrameAnswered();
}
} // namespace
