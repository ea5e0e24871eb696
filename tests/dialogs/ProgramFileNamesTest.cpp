/*
 * Checks how program files get their names. First it tests ProgramFileName's rules for adding a
 * suffix to a path and for reading a suffix out of a filter. Then it drives the program manager's
 * save buttons, which must write under the suffixed name that their open filter lists, report a
 * save whose file cannot be opened, and give the real save dialog a default suffix. The fixture
 * builds a shown dialog over a recording device, and each case clears the recorded calls, queues
 * one file answer and clicks one button.
 */
#include "dialogs/ProgramFileName.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/ProgramManagerSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// The program manager saves files under names its open dialogs show again: a name typed
// without suffix gets ".pro" or ".pros", and a save that cannot open its file says so.
namespace
{
// One program file holds 26 blocks of 16 bytes, which is 416 bytes; a collection of sixteen
// programs holds 6656.
constexpr qint64 kProgramBytes = 26 * 16;

TEST(ProgramFileName, AddsTheSuffixOnlyWhereTheNameHasNone)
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
        const char* suffix;
        bool save;
        QString expected;
    };
    // Each row traces one decision: "bank" gains the given suffix, "bank.pros" and "bank.bin" keep
    // their own, the existing suffixless "plain" gains ".pros" only when saving and is opened as
    // it is, a missing "new" is opened as "new.pros", and an empty path (a cancel) stays empty.
    const Row rows[] = {
        {folder.filePath(QStringLiteral("bank")), "pros", true, folder.filePath(QStringLiteral("bank.pros"))},
        {folder.filePath(QStringLiteral("bank")), "pro", true, folder.filePath(QStringLiteral("bank.pro"))},
        {folder.filePath(QStringLiteral("bank.pros")), "pros", true, folder.filePath(QStringLiteral("bank.pros"))},
        {folder.filePath(QStringLiteral("bank.bin")), "pros", true, folder.filePath(QStringLiteral("bank.bin"))},
        {existing, "pros", true, existing + QStringLiteral(".pros")},
        {existing, "pros", false, existing},
        {folder.filePath(QStringLiteral("new")), "pros", false, folder.filePath(QStringLiteral("new.pros"))},
        {QString(), "pros", true, QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProgramFileName::withSuffix(row.path, QLatin1String(row.suffix), row.save), row.expected)
            << row.path.toStdString() << " save " << row.save;

    // The suffix comes from the "(*.x)" part of a filter; the all-files pattern "*" yields none.
    EXPECT_EQ(ProgramFileName::filterSuffix(QStringLiteral("Program File (*.pro)")), QStringLiteral("pro"));
    EXPECT_EQ(ProgramFileName::filterSuffix(QStringLiteral("Program File (*.pros)")), QStringLiteral("pros"));
    EXPECT_TRUE(ProgramFileName::filterSuffix(QStringLiteral("All Files (*)")).isEmpty());
}

class ProgramFileNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        ASSERT_TRUE(m_dir.isValid());
        // Program 1 is stored without a record, so the calls each case sees hold only what the
        // buttons cause.
        m_device.storeUnrecorded(1, "One");
        m_dialog = std::make_unique<TestableDialogProg>(nullptr, &m_device);
        m_dialog->show();
        // The view keeps a reference to the dialog, so it is built after the dialog and declared
        // after it, which destroys it first.
        m_view = std::make_unique<ProgramManagerView>(*m_dialog);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The files the open dialog of the button lists with its filter.
    QStringList listed(const char* pattern) const
    {
        return QDir(m_dir.path()).entryList({QString::fromLatin1(pattern)}, QDir::Files);
    }

    QTemporaryDir m_dir;
    RecordingDevice m_device;
    std::unique_ptr<TestableDialogProg> m_dialog;
    std::unique_ptr<ProgramManagerView> m_view;
};

TEST_F(ProgramFileNames, SavedNameWithoutSuffixGetsTheFiltersOne)
{
    struct Case
    {
        const char* button;
        const char* typed;
        const char* saved;
        const char* filter;
        qint64 size;
    };
    const Case cases[] = {
        {"btnWrite", "bass", "bass.pro", "*.pro", kProgramBytes},
        {"btnWriteAll", "bank", "bank.pros", "*.pros", 16 * kProgramBytes},
        {"btnWriteAll", "kept.pros", "kept.pros", "*.pros", 16 * kProgramBytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        // Recorded calls would pile up across cases, so they are cleared and the first call
        // checked is the one this click made.
        m_device.calls.clear();
        m_dialog->fileAnswers.push_back(path(c.typed));
        m_view->click(c.button);
        ASSERT_FALSE(m_device.calls.empty());
        // The device is opened under the name after the suffix rule, e.g. typed "bass" becomes
        // "bass.pro".
        EXPECT_EQ(m_device.calls[0].path, path(c.saved));
        // The size is 416 bytes for one program and 16 × 416 = 6656 for the whole collection.
        EXPECT_EQ(QFileInfo(path(c.saved)).size(), c.size);
        EXPECT_TRUE(listed(c.filter).contains(QLatin1String(c.saved)));
        EXPECT_TRUE(m_dialog->alerts.empty());
    }
    // The typed suffixless names were never created beside the suffixed files.
    EXPECT_FALSE(QFileInfo::exists(path("bass")));
    EXPECT_FALSE(QFileInfo::exists(path("bank")));
}

TEST_F(ProgramFileNames, SaveThatCannotOpenItsFileSaysTheSaveFailed)
{
    for (const char* button : {"btnWrite", "btnWriteAll"})
    {
        SCOPED_TRACE(button);
        m_device.calls.clear();
        m_dialog->alerts.clear();
        // The folder does not exist, so opening the file for writing fails.
        m_dialog->fileAnswers.push_back(path("no/such/folder/bank"));
        m_view->click(button);
        EXPECT_EQ(m_device.callNames(), (std::vector<std::string>{"openProgramFile"})) << "no transfer starts";
        // Both buttons report the same save-failure text.
        EXPECT_EQ(m_dialog->alerts, (std::vector<QString>{QStringLiteral("Save Program File Failed!")}));
    }
}

TEST_F(ProgramFileNames, RealSaveDialogAddsTheSuffixBeforeItAsks)
{
    // The user types "bank" in the real save dialog of the collection.
    m_dialog->answerFiles = false;
    // Clearing answerFiles lets the real QFileDialog ask instead of the answer queue.
    const QString folder = m_dir.path();
    // The callback receives the modal dialog once it opens and answers it as a user would: it
    // checks that the dialog saves with "pros" as its default suffix, then picks the temporary
    // folder and types "bank".
    onNextModal([folder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pros"));
        dialog->setDirectory(folder);
        dialog->selectFile(QStringLiteral("bank"));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Save button does
    });
    m_view->click("btnWriteAll");
    ASSERT_FALSE(m_device.calls.empty());
    EXPECT_EQ(QFileInfo(m_device.calls[0].path).fileName(), QStringLiteral("bank.pros"));
    // The folder holds exactly one file and it carries the suffix, so no suffixless "bank" was
    // written.
    EXPECT_EQ(listed("*.pros"), QStringList{QStringLiteral("bank.pros")});
}
} // namespace
