/*
 * Runs the program manager's four file buttons against a recording in-memory device and a
 * temporary folder. Each case queues a file answer and clicks a button. It then checks the
 * question asked, the device calls in order, the bytes on disk or in the device, the table rows
 * and the alerts. Saved single programs and sixteen-program collections are read back and compared
 * block by block. Missing paths, absent folders, FIFOs, links to FIFOs, short files and writes
 * that fail partway must each give one alert and leave the data as it was, and two cases answer
 * the real file dialog and message box through the modal hook.
 */
#include "BlockedFifoWriter.h"
#include "device/CommandCode.h"
#include "resources/SonvaleResources.h"
#include "ui/CDialogMessage.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/ProgramManagerSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace
{
// Programs are read block by block: 26 blocks of 16 bytes make 416 bytes per program file.
constexpr int kBlocks = 26;
constexpr int kProgramBytes = kBlocks * 16;

// A device whose file writes fail after a number of blocks, as a full disk would.
class FailingWriteDevice : public RecordingDevice
{
public:
    // Counts down once per block. With 3, three blocks are written and the fourth fails. The count
    // keeps falling below zero afterwards, so it is set again before each case.
    int blocksBeforeFailure = 3;

    bool writeBlockToFile(const ProgramBlock& block) override
    {
        // The post-decrement compares the old value: 3, 2 and 1 pass, and 0 fails.
        if (blocksBeforeFailure-- <= 0)
            return false;
        return RecordingDevice::writeBlockToFile(block);
    }
};

class ProgramFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        ASSERT_TRUE(m_dir.isValid());
        open(m_device);
    }
    // The view holds a reference to the dialog, so it is reset before the dialog is destroyed; the
    // new dialog then talks only to the given device.
    void open(RecordingDevice& device)
    {
        m_view.reset();
        m_dialog.reset();
        m_dialog = std::make_unique<TestableDialogProg>(nullptr, &device);
        m_dialog->show();
        m_view = std::make_unique<ProgramManagerView>(*m_dialog);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static void storeInModel(RecordingDevice& device, int program, const char* name)
    {
        device.storeUnrecorded(program, name);
    }
    static QByteArray programBytes(const RecordingDevice& device, int program)
    {
        // Collects the program's 26 blocks as the device holds them, giving the 416 bytes a
        // program file is compared with.
        QByteArray bytes;
        for (int block = 0; block < kBlocks; ++block)
        {
            std::uint8_t data[16];
            device.programBlock(program, block, data);
            bytes.append(reinterpret_cast<const char*>(data), 16);
        }
        return bytes;
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened gives an empty array, which cannot equal the 416 bytes of a
        // program.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed ASSERT inside this void helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Runs one file button with the given answer to its file question.
    void runFileAction(const char* button, const QString& answer)
    {
        m_dialog->fileAnswers.push_back(answer);
        m_view->click(button);
    }
    bool waitForAlert()
    {
        // Processes events until an alert arrives or 10 seconds pass, and returns whether one
        // arrived.
        return QTest::qWaitFor([&] { return !m_dialog->alerts.empty(); }, 10000);
    }

    QTemporaryDir m_dir;
    RecordingDevice m_device;
    FailingWriteDevice m_failingDevice;
    std::unique_ptr<TestableDialogProg> m_dialog;
    std::unique_ptr<ProgramManagerView> m_view;
};

TEST_F(ProgramFiles, EachButtonAsksWithItsCaptionAndFilter)
{
    storeInModel(m_device, 1, "One");
    // Broadcasts a full refresh so the table shows the program that was stored without a record.
    m_device.refreshObservers(CMD_REFRESH_ALL, 0, 0);
    struct Case
    {
        const char* button;
        bool save;
        const char* caption;
        const char* filter;
    };
    const Case cases[] = {
        {"btnWrite", true, "Save Program File", "Program File (*.pro)"},
        {"btnRead", false, "Open Program File", "Program File (*.pro)"},
        {"btnWriteAll", true, "Save Program Collection File", "Program File (*.pros)"},
        {"btnReadAll", false, "Open Program Collection File", "Program File (*.pros)"},
    };
    for (const Case& c : cases)
    {
        m_device.calls.clear();
        // An empty answer is a cancel, but the question is still recorded before it is answered.
        runFileAction(c.button, QString()); // cancelled
        ASSERT_FALSE(m_dialog->fileQuestions.empty());
        // Questions are never cleared, so back() is the one this click asked.
        const auto& question = m_dialog->fileQuestions.back();
        EXPECT_EQ(question.save, c.save) << c.button;
        EXPECT_EQ(question.caption, QLatin1String(c.caption)) << c.button;
        EXPECT_EQ(question.filter, QLatin1String(c.filter)) << c.button;
        EXPECT_TRUE(m_device.calls.empty()) << c.button << ": a cancelled file dialog opens and sends nothing";
    }
    EXPECT_TRUE(m_dialog->alerts.empty());
}

TEST_F(ProgramFiles, SavedProgramLoadsBackIntoAnotherSlot)
{
    storeInModel(m_device, 3, "Bass");
    // Rows count from 0 and programs from 1, so row 2 is program 3.
    m_view->clickRow(2);
    runFileAction("btnWrite", path("bass.pro"));
    EXPECT_EQ(m_device.callNames(),
              (std::vector<std::string>{"openProgramFile", "writeProgramToFile", "closeProgramFile"}));
    EXPECT_EQ(m_device.calls[0].path, path("bass.pro"));
    // openProgramFile's write flag is recorded in a as 1 for writing and 0 for reading.
    EXPECT_EQ(m_device.calls[0].a, 1) << "opened for writing";
    EXPECT_EQ(m_device.calls[1].a, 3);
    const QByteArray saved = fileBytes(path("bass.pro"));
    EXPECT_EQ(saved.size(), kProgramBytes);
    EXPECT_EQ(saved, programBytes(m_device, 3));

    m_device.calls.clear();
    // Row 6 is program 7, which holds nothing, so saving is disabled there.
    m_view->clickRow(6);
    EXPECT_FALSE(m_view->button("btnWrite")->isEnabled());
    EXPECT_TRUE(m_view->button("btnRead")->isEnabled()) << "a file can be read into an empty slot";
    runFileAction("btnRead", path("bass.pro"));
    EXPECT_EQ(m_device.callNames(),
              (std::vector<std::string>{"openProgramFile", "readProgramFromFile", "closeProgramFile"}));
    EXPECT_EQ(m_device.calls[0].a, 0) << "opened for reading";
    EXPECT_EQ(m_device.calls[1].a, 7);
    EXPECT_EQ(programBytes(m_device, 7), saved);
    EXPECT_EQ(m_view->flag(6), QStringLiteral("YES"));
    // Names are padded with blanks to 16 characters: "Bass" plus 12 blanks.
    EXPECT_EQ(m_view->name(6), QStringLiteral("Bass            "));
    EXPECT_TRUE(m_view->button("btnWrite")->isEnabled());
    EXPECT_TRUE(m_dialog->alerts.empty());
}

TEST_F(ProgramFiles, CollectionHoldsAllSixteenAndLoadsBack)
{
    storeInModel(m_device, 2, "Two");
    storeInModel(m_device, 16, "Sixteen");
    // The collection takes all sixteen programs, empty ones included, so the file is 16 × 416 =
    // 6656 bytes.
    QByteArray expected;
    for (int program = 1; program <= 16; ++program)
        expected.append(programBytes(m_device, program));

    runFileAction("btnWriteAll", path("all.pros"));
    EXPECT_EQ(fileBytes(path("all.pros")), expected);

    // Programs 2 and 16 are deleted, so only reading the file can bring them back.
    m_device.deleteProgram(2);
    m_device.deleteProgram(16);
    m_device.calls.clear();
    runFileAction("btnReadAll", path("all.pros"));
    EXPECT_EQ(m_device.callNames(),
              (std::vector<std::string>{"openProgramFile", "readAllProgramsFromFile", "closeProgramFile"}));
    QByteArray loaded;
    for (int program = 1; program <= 16; ++program)
        loaded.append(programBytes(m_device, program));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(m_view->name(15), QStringLiteral("Sixteen         "));
    EXPECT_TRUE(m_dialog->alerts.empty());
}

TEST_F(ProgramFiles, FileThatCannotBeOpenedIsReportedAndNothingIsSent)
{
    // A FIFO that another program waits to write into is refused like a missing file, and
    // without being opened: that program's open still waits afterwards.
    const QString fifo = path("pipe.pros");
    // The FIFO is readable and writable by the owner only; the link then gives it a second name
    // with the collection suffix.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, path("link-to-pipe.pros")));
    struct Case
    {
        const char* button;
        QString answer;
        const char* alert;
        QString waitingWriterOn;
    };
    // Each case gives a path and the expected alert; waitingWriterOn names the FIFO a blocked
    // writer is held on, and is empty when a case needs none.
    const Case cases[] = {
        {"btnRead", path("missing.pro"), "Open Program File Failed!", {}},
        {"btnReadAll", path("missing.pros"), "Open Program File Failed!", {}},
        {"btnWriteAll", path("no/such/folder/all.pros"), "Save Program File Failed!", {}},
        {"btnReadAll", fifo, "Open Program File Failed!", fifo},
        {"btnRead", path("link-to-pipe.pros"), "Open Program File Failed!", fifo},
        {"btnWriteAll", fifo, "Save Program File Failed!", fifo},
        {"btnWriteAll", path("link-to-pipe.pros"), "Save Program File Failed!", fifo},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.toStdString());
        // The optional makes a writer only for FIFO cases and ends it at the end of each
        // iteration.
        std::optional<BlockedFifoWriter> writer;
        if (!c.waitingWriterOn.isEmpty())
        {
            writer.emplace(c.waitingWriterOn);
            ASSERT_TRUE(writer->isWaiting());
        }
        m_device.calls.clear();
        m_dialog->alerts.clear();
        runFileAction(c.button, c.answer);
        // Only the open is recorded: no read, write or close follows a refused open.
        EXPECT_EQ(m_device.callNames(), (std::vector<std::string>{"openProgramFile"})) << c.button;
        ASSERT_EQ(m_dialog->alerts.size(), 1u) << c.button;
        EXPECT_EQ(m_dialog->alerts[0], QLatin1String(c.alert)) << c.button;
        if (writer)
        {
            EXPECT_TRUE(writer->isWaiting());
            // The writer must still be waiting after the refusal, and letting it go must report
            // success.
            EXPECT_TRUE(writer->letGo());
        }
    }
}

TEST_F(ProgramFiles, FailedReadChangesNothingAndIsReported)
{
    storeInModel(m_device, 5, "Keep");
    const QByteArray before = programBytes(m_device, 5);
    struct Case
    {
        const char* button;
        const char* file;
        QByteArray content;
        const char* alert;
    };
    // The 100-byte single file is shorter than the 416 bytes a program needs; the 3 × 416 =
    // 1248-byte collection is shorter than the 6656 bytes of sixteen programs.
    const Case cases[] = {
        {"btnRead", "short.pro", QByteArray(100, 'A'), "Read Program 5 From File Failed!"},
        {"btnReadAll", "short.pros", QByteArray(kProgramBytes * 3, 'A'), "Read All Programs From File Failed!"},
    };
    // Row 4 selects program 5, the number that the single-read alert names.
    m_view->clickRow(4);
    for (const Case& c : cases)
    {
        writeFile(path(c.file), c.content);
        m_dialog->alerts.clear();
        m_device.calls.clear();
        runFileAction(c.button, path(c.file));
        ASSERT_TRUE(waitForAlert()) << c.button;
        EXPECT_EQ(m_dialog->alerts, (std::vector<QString>{QLatin1String(c.alert)}));
        // The file is closed exactly once even though the read failed.
        EXPECT_EQ(m_device.callsOf("closeProgramFile").size(), 1u);
        // Program 5 keeps its bytes and its name after both failed reads.
        EXPECT_EQ(programBytes(m_device, 5), before) << c.button;
        EXPECT_EQ(m_view->name(4), QStringLiteral("Keep            "));
    }
}

TEST_F(ProgramFiles, FailedSaveKeepsTheExistingFileAndIsReported)
{
    // The failing device is a fixture member, so it outlives the dialog that open binds to it.
    FailingWriteDevice& device = m_failingDevice;
    open(device);
    storeInModel(device, 3, "Bass");
    device.refreshObservers(CMD_REFRESH_ALL, 0, 0);
    m_view->clickRow(2);
    struct Case
    {
        const char* button;
        const char* file;
        const char* alert;
    };
    const Case cases[] = {
        {"btnWrite", "old.pro", "Write Program 3 to File Failed!"},
        {"btnWriteAll", "old.pros", "Write All Programs to File Failed!"},
    };
    for (const Case& c : cases)
    {
        writeFile(path(c.file), "OLD CONTENT");
        // Three blocks get written before the failure in each case, so the failure comes partway
        // through the file.
        device.blocksBeforeFailure = 3;
        m_dialog->alerts.clear();
        runFileAction(c.button, path(c.file));
        ASSERT_TRUE(waitForAlert()) << c.button;
        EXPECT_EQ(m_dialog->alerts, (std::vector<QString>{QLatin1String(c.alert)}));
        // The old content survives, so the partial write never replaced the file.
        EXPECT_EQ(fileBytes(path(c.file)), QByteArray("OLD CONTENT"));
    }
    // Only old.pro and old.pros remain in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}

TEST_F(ProgramFiles, RealFileDialogCancelledSendsNothing)
{
    // With answerFiles cleared the real file dialog appears, and closing it counts as a cancel.
    m_dialog->answerFiles = false;
    onNextModal([](QWidget* modal) {
        EXPECT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
        modal->close();
    });
    m_view->click("btnReadAll");
    EXPECT_TRUE(m_device.calls.empty());
}

TEST_F(ProgramFiles, RealAlertIsAMessageBoxWithTheAlertIcon)
{
    // With keepAlerts cleared, showAlert shows the real message box, which the modal hook inspects
    // and then rejects.
    m_dialog->keepAlerts = false;
    QString shownText;
    int shownKind = -1;
    onNextModal([&](QWidget* modal) {
        auto* box = dynamic_cast<CDialogMessage*>(modal);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        // The kind is the message box's icon kind, compared below with MSG_ALERT.
        shownKind = box->kind();
        box->reject();
    });
    runFileAction("btnRead", path("missing.pro"));
    EXPECT_EQ(shownText, QStringLiteral("Open Program File Failed!"));
    EXPECT_EQ(shownKind, MSG_ALERT);
}
} // namespace
