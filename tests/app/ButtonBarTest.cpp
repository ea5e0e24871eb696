/*
 * Drives a CWidgetButtons bar through clicks, triggered actions and device broadcasts, then checks
 * what it changes on the shared device, which dialogs it shows and which broadcasts follow. Each
 * test gets a reset device and a new bar. A CMD_REFRESH_ALL broadcast then brings the bar in line
 * with that state before anything is read. The dialogs that appeared are read from a ModalCloser's
 * shown list, and broadcasts from a RecordingObserver. answerFileDialog replaces the bar's open
 * and save dialogs with a fixed answer.
 */
#include "ShellTestSupport.h"

#include "device/CDeviceSearcher.h"
#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/IDEVICE.h"
#include "device/ISerialPort.h"
#include "ui/CDialogMessage.h"
#include "ui/CWidgetButtons.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Compared verbatim with the dialogs' text, so any change to the bar's wording must be copied
// here.
const QString kNoDevice = QStringLiteral("NO device had been find.\nPlease Search device first.");
const QString kOpenFailed = QStringLiteral("OPEN FILE UNSUCCESSFUL");
const QString kSaveFailed = QStringLiteral("SAVE FILE UNSUCCESSFUL");

class ButtonBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetDeviceState();
        m_bar = std::make_unique<CWidgetButtons>();
        device()->refreshObservers(CMD_REFRESH_ALL, 0, 0);
    }
    void TearDown() override
    {
        // The query hook is static and its lambda captures this fixture, so it is cleared before
        // the fixture goes away; otherwise a later trigger would call into a destroyed object.
        CWidgetButtons::setFileNameQuery({});
        m_bar.reset();
        // Closes whatever program file an open or save left on the device, so it cannot reach the
        // next test.
        device()->closeProgramFile();
        resetDeviceState();
    }

    // The file dialogs answer with this path (empty: cancelled) and record that they were asked.
    void answerFileDialog(const QString& path)
    {
        // Stays installed for every later trigger until TearDown clears it. The parent check shows
        // that the bar passes itself as the dialog's parent.
        CWidgetButtons::setFileNameQuery([this, path](QWidget* parent, bool save) {
            m_asked << (save ? QStringLiteral("save") : QStringLiteral("open"));
            EXPECT_EQ(parent, m_bar.get());
            return path;
        });
    }

    // Reads a program as 26 blocks of 16 bytes, 416 bytes in all, which is the size a saved
    // program file must have.
    QByteArray programBytes(int program) const
    {
        QByteArray bytes;
        for (int block = 0; block < 26; ++block)
        {
            std::uint8_t buffer[16] = {};
            device()->programBlock(program, block, buffer);
            bytes.append(reinterpret_cast<const char*>(buffer), 16);
        }
        return bytes;
    }

    std::unique_ptr<CWidgetButtons> m_bar;
    QStringList m_asked;
};

// Covers lock levels 0 to 4 with both connection states, ten cases in all. Only lock 0 enables
// program, copy, link, open and save. Search is enabled only while disconnected, and the connect
// check follows the connection. The listed buttons stay enabled in every case.
TEST_F(ButtonBar, EnableAndCheckStatesFollowLockAndConnection)
{
    for (int lock = 0; lock <= 4; ++lock)
    {
        for (int connected : {0, 1})
        {
            device()->model()->setConnected(connected);
            device()->model()->setLocked(lock, nullptr); // broadcasts CMD_LOCK
            const bool unlocked = lock == 0;
            SCOPED_TRACE(testing::Message() << "lock " << lock << " connected " << connected);

            EXPECT_EQ(m_bar->btnProg->isEnabled(), unlocked);
            EXPECT_EQ(m_bar->btnChCopy->isEnabled(), unlocked);
            EXPECT_EQ(m_bar->btnInLink->isEnabled(), unlocked);
            EXPECT_EQ(m_bar->openAction()->isEnabled(), unlocked);
            EXPECT_EQ(m_bar->saveAction()->isEnabled(), unlocked);
            EXPECT_EQ(m_bar->searchAction()->isEnabled(), connected == 0);
            EXPECT_EQ(m_bar->btnConnect->isChecked(), connected == 1);
            for (QWidget* always : {static_cast<QWidget*>(m_bar->btnLock), static_cast<QWidget*>(m_bar->btnConnect),
                                    static_cast<QWidget*>(m_bar->btnHelp), static_cast<QWidget*>(m_bar->btnDevice),
                                    static_cast<QWidget*>(m_bar->btnFile), static_cast<QWidget*>(m_bar->btnOut1),
                                    static_cast<QWidget*>(m_bar->btnOut4)})
                EXPECT_TRUE(always->isEnabled()) << always->objectName().toStdString();
        }
    }
}

// outputView is set to 0 before each click, so reading 1 afterwards shows that every click sets
// it, including a repeat on the checked button. A pick is an index: pick 2 is btnOut3 and gives
// currentOutput 2.
TEST_F(ButtonBar, ExactlyOneOutputButtonIsChecked)
{
    QPushButton* const buttons[] = {m_bar->btnOut1, m_bar->btnOut2, m_bar->btnOut3, m_bar->btnOut4};
    // Clicking the checked button again (2, then 2) unchecks it only for a moment.
    for (int pick : {1, 1, 3, 0, 2, 2})
    {
        device()->model()->setOutputView(0);
        QTest::mouseClick(buttons[pick], Qt::LeftButton);
        EXPECT_EQ(device()->currentOutput(), pick);
        EXPECT_EQ(device()->outputView(), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == pick) << "picked " << pick << " button " << i;
    }
}

TEST_F(ButtonBar, InputLinkButtonSetsTheLink)
{
    QTest::mouseClick(m_bar->btnInLink, Qt::LeftButton);
    EXPECT_EQ(device()->inputLink(), 1);
    EXPECT_TRUE(m_bar->btnInLink->isChecked());
    QTest::mouseClick(m_bar->btnInLink, Qt::LeftButton);
    EXPECT_EQ(device()->inputLink(), 0);
    EXPECT_FALSE(m_bar->btnInLink->isChecked());
}

// With no port found by a search, a connect click shows one alert on the bar. The button stays
// unchecked, the port stays closed and nothing is broadcast.
TEST_F(ButtonBar, ConnectWithoutAFoundPortOnlyWarns)
{
    RecordingObserver observer;
    ModalCloser closer;
    QTest::mouseClick(m_bar->btnConnect, Qt::LeftButton);

    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown[0].className, QStringLiteral("CDialogMessage"));
    EXPECT_EQ(closer.shown[0].text, kNoDevice);
    EXPECT_EQ(closer.shown[0].kind, MSG_ALERT);
    EXPECT_EQ(closer.shown[0].parent, m_bar.get());

    EXPECT_FALSE(m_bar->btnConnect->isChecked());
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(g_core->serialPort()->isOpen());
    EXPECT_TRUE(observer.refreshes.empty());
}

// The dialog follows the model's connection state, not the broadcast. For the row with connected
// 1, arg2 carries 0, yet CONNECT SUCCESSFUL with MSG_OK is expected.
TEST_F(ButtonBar, ConnectRefreshShowsTheResult)
{
    struct Row
    {
        int connected;
        QString text;
        int kind;
    };
    const Row rows[] = {{1, QStringLiteral("CONNECT SUCCESSFUL"), MSG_OK},
                        {0, QStringLiteral("CONNECT UNSUCCESSFUL"), MSG_ALERT}};
    for (const Row& row : rows)
    {
        device()->model()->setConnected(row.connected);
        ModalCloser closer;
        // The refresh's own arguments are not what decides.
        device()->refreshObservers(CMD_CONNECT, 0, 1 - row.connected);
        ASSERT_EQ(closer.shown.size(), 1);
        EXPECT_EQ(closer.shown[0].text, row.text);
        EXPECT_EQ(closer.shown[0].kind, row.kind);
        EXPECT_EQ(m_bar->btnConnect->isChecked(), row.connected == 1);
        EXPECT_EQ(m_bar->searchAction()->isEnabled(), row.connected == 0);
    }
}

// Other codes show nothing whatever their arguments. For CMD_CONNECT, arg2 1 gives the success
// text and 0 the failure text, and arg1 (7 here) plays no part.
TEST(CommandResult, ShowsOnlyConnectResults)
{
    QWidget parent;
    ModalCloser closer;
    showCommandResult(&parent, CMD_DISCONNECT, 0, 1);
    showCommandResult(&parent, CMD_FILE_TO_DEVICE, 0, 0);
    EXPECT_TRUE(closer.shown.isEmpty());
    showCommandResult(&parent, CMD_CONNECT, 7, 1);
    showCommandResult(&parent, CMD_CONNECT, 7, 0);
    EXPECT_EQ(closer.texts(), (QStringList{QStringLiteral("CONNECT SUCCESSFUL"), QStringLiteral("CONNECT UNSUCCESSFUL")}));
}

// The end of a transfer of the working program closes the file; only a read that succeeded
// recalls program 0, and a failure is reported. Transfers of other programs belong to the
// program manager.
TEST_F(ButtonBar, FileTransferRefreshes)
{
    struct Row
    {
        int cmd;
        int arg1;
        int arg2;
        bool recalls;
        QString message;
    };
    // Trace of the second row: CMD_FILE_TO_DEVICE for program 0 with kTransferFailed gives no
    // recall and exactly kOpenFailed. Programs 3 and 5 give neither a recall nor a text, even on
    // failure.
    const Row rows[] = {
        {CMD_FILE_TO_DEVICE, 0, 0, true, {}},
        {CMD_FILE_TO_DEVICE, 0, kTransferFailed, false, kOpenFailed},
        {CMD_FILE_TO_DEVICE, 3, 0, false, {}},
        {CMD_FILE_TO_DEVICE, 3, kTransferFailed, false, {}},
        {CMD_DEVICE_TO_FILE, 0, 0, false, {}},
        {CMD_DEVICE_TO_FILE, 0, kTransferFailed, false, kSaveFailed},
        {CMD_DEVICE_TO_FILE, 5, kTransferFailed, false, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.cmd << " " << row.arg1 << " " << row.arg2);
        RecordingObserver observer;
        ModalCloser closer;
        device()->refreshObservers(row.cmd, row.arg1, row.arg2);
        // The recall starts once the broadcast is over.
        EXPECT_EQ(observer.count(CMD_RECALL_CHAIN), 0);
        // Runs the posted recall. Until this call the count is 0 for every row, so the next check
        // tells a recall from none.
        QCoreApplication::processEvents();
        EXPECT_EQ(observer.count(CMD_RECALL_CHAIN) > 0, row.recalls);
        EXPECT_EQ(closer.texts(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
    }
}

// An empty answer ends each action at once. Both dialogs are still asked, open before save, but
// nothing is broadcast and no message appears.
TEST_F(ButtonBar, CancelledFileDialogsDoNothing)
{
    answerFileDialog(QString());
    RecordingObserver observer;
    ModalCloser closer;
    m_bar->openAction()->trigger();
    m_bar->saveAction()->trigger();
    EXPECT_EQ(m_asked, (QStringList{QStringLiteral("open"), QStringLiteral("save")}));
    EXPECT_TRUE(observer.refreshes.empty());
    EXPECT_TRUE(closer.shown.isEmpty());
}

// Offline, Save writes what the user sees and Open makes the file's program the live one.
TEST_F(ButtonBar, OfflineSaveAndOpenRoundTrip)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    device()->setOutputGain(0, 50);
    device()->setEQGain(1, 2, 97);

    ModalCloser closer;
    // The answer has no suffix; the bar adds .pro before writing, as the next check shows.
    answerFileDialog(folder.filePath(QStringLiteral("program")));
    m_bar->saveAction()->trigger();
    const QString path = folder.filePath(QStringLiteral("program.pro"));
    ASSERT_TRUE(QFileInfo::exists(path)) << "the suffix is added";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_EQ(saved.size(), 416);
    EXPECT_EQ(saved, programBytes(0));

    device()->setOutputGain(0, 60);
    device()->setEQGain(1, 2, 130);
    RecordingObserver observer;
    answerFileDialog(path);
    m_bar->openAction()->trigger();
    // A successful open broadcasts CMD_FILE_TO_DEVICE for program 0 with arg2 0, the row in
    // FileTransferRefreshes that recalls. The recall runs at processEvents.
    EXPECT_TRUE(observer.received(CMD_FILE_TO_DEVICE, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_GT(observer.count(CMD_RECALL_CHAIN), 0);
    EXPECT_EQ(device()->outputGain(0), 50);
    EXPECT_EQ(device()->eqGain(1, 2), 97);
    EXPECT_TRUE(closer.shown.isEmpty()) << closer.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ButtonBar, FailedOpenIsReportedAndChangesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Three failing opens: a missing file, a file 16 bytes short of 416, and a full-size file with
    // one byte set to 0x80.
    QByteArray highByte(416, '\x01');
    highByte[100] = char(0x80);
    const QString paths[] = {
        folder.filePath(QStringLiteral("missing.pro")),
        writeFile(QStringLiteral("short.pro"), QByteArray(400, '\x01')),
        writeFile(QStringLiteral("high.pro"), highByte),
    };

    device()->setOutputGain(0, 44);
    // Snapshot taken after the gain change, so any partial load from a bad file shows up as a
    // difference.
    const QByteArray before = programBytes(0);
    for (const QString& path : paths)
    {
        SCOPED_TRACE(path.toStdString());
        RecordingObserver observer;
        ModalCloser closer;
        answerFileDialog(path);
        m_bar->openAction()->trigger();
        EXPECT_EQ(closer.texts(), QStringList{kOpenFailed});
        EXPECT_EQ(observer.count(CMD_RECALL_CHAIN), 0);
        EXPECT_EQ(device()->outputGain(0), 44);
        EXPECT_EQ(programBytes(0), before);
    }
}

TEST_F(ButtonBar, FailedSaveIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ModalCloser closer;
    // The path runs through folders that do not exist, so the write fails. The temporary folder
    // must still be empty afterwards: neither the folders nor a file are created.
    answerFileDialog(folder.filePath(QStringLiteral("no/such/folder/program.pro")));
    m_bar->saveAction()->trigger();
    EXPECT_EQ(closer.texts(), QStringList{kSaveFailed});
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// withProgramSuffix adds .pro to a name with no suffix and leaves .pro, other suffixes and an
// empty path as they are. An existing name without a suffix differs by mode: "plain" opens as
// "plain" but saves as "plain.pro".
TEST(ProgramSuffix, AddsProWhenTheNameHasNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("plain"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Row
    {
        QString path;
        bool save;
        QString expected;
    };
    const Row rows[] = {
        {folder.filePath(QStringLiteral("a")), true, folder.filePath(QStringLiteral("a.pro"))},
        {folder.filePath(QStringLiteral("a")), false, folder.filePath(QStringLiteral("a.pro"))},
        {folder.filePath(QStringLiteral("a.pro")), true, folder.filePath(QStringLiteral("a.pro"))},
        {folder.filePath(QStringLiteral("a.bin")), true, folder.filePath(QStringLiteral("a.bin"))},
        {existing, false, existing},
        {existing, true, existing + QStringLiteral(".pro")},
        {QString(), true, QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CWidgetButtons::withProgramSuffix(row.path, row.save), row.expected)
            << row.path.toStdString() << " save " << row.save;
}

// Receives the URLs that the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // Registered below as the handler for file URLs, so the desktop's open request lands here
    // instead.
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(ButtonBar, HelpOpensTheManualBesideTheProgram)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QTest::mouseClick(m_bar->btnHelp, Qt::LeftButton);
    // Removed straight after the click, so no later test's file URLs reach this recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString manual = QCoreApplication::applicationDirPath() + QStringLiteral("/UserManual.chm");
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
}

// Each button shows one dialog of its own class on the bar, and none is left among the bar's
// children once the click returns.
TEST_F(ButtonBar, DialogButtonsOpenTheirDialogsOnTheBar)
{
    struct Row
    {
        QPushButton* button;
        QString dialog;
    };
    const Row rows[] = {{m_bar->btnLock, QStringLiteral("CDialogLock")},
                        {m_bar->btnProg, QStringLiteral("CDialogProg")},
                        {m_bar->btnChCopy, QStringLiteral("CDialogChCopy")}};
    for (const Row& row : rows)
    {
        ModalCloser closer;
        QTest::mouseClick(row.button, Qt::LeftButton);
        ASSERT_EQ(closer.shown.size(), 1) << row.dialog.toStdString();
        EXPECT_EQ(closer.shown[0].className, row.dialog);
        EXPECT_EQ(closer.shown[0].parent, m_bar.get());
        // Deleted when it returns.
        EXPECT_TRUE(m_bar->findChildren<QDialog*>().isEmpty());
    }
}

TEST_F(ButtonBar, DestroyedBarLeavesTheObserversAndSinks)
{
    RecordingObserver observer;
    m_bar.reset();
    // No dangling observer or sink: these broadcasts and texts reach nothing of the bar.
    device()->refreshObservers(CMD_CONNECT, 0, 0);
    EXPECT_EQ(observer.count(CMD_CONNECT), 1);
    // A probe of a port that is not there ends the search with its texts.
    g_core->deviceSearcher()->setCurrentPort(1);
    g_core->deviceSearcher()->searchCurrentPort();
    // Waits up to 10 s until the observer has recorded an input and its last one is set; the bar
    // must not be touched on the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !observer.inputs.empty() && observer.inputs.back(); }, 10000));
}

} // namespace

#include "ButtonBarTest.moc"
