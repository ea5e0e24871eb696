/*
 * Drives the program manager dialog against a recording device, reading its table and buttons
 * through ProgramManagerView. The dialog's nameAnswers queue supplies what the name prompt
 * returns, and std::nullopt counts as cancel; namesOffered keeps what each prompt showed.
 * storeInModel fills the device without recording a call, so m_device.calls holds only what the
 * dialog itself sends. The tests cover the sixteen-row table, which buttons are enabled for empty
 * and stored rows, how names become sixteen padded bytes, how observer refreshes rewrite rows and
 * move the highlight, and how the preset page's options enable one another and are sent.
 */
#include "device/CommandCode.h"
#include "dialogs/CDialogInput.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/ProgramManagerSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace
{
// These act on a stored program, so the tests expect all four to switch on and off together with
// the chosen row.
const char* const kProgramButtons[] = {"btnLoad", "btnDelete", "btnWrite", "btnRename"};
// Expected to be enabled whatever row is chosen, even an empty one.
const char* const kAlwaysEnabled[] = {"btnRefresh", "btnSave", "btnRead", "btnWriteAll", "btnReadAll",
                                      "btnRecallPreset", "btnClose"};

// Pads text with spaces to the sixteen bytes a program name occupies; for example, "Bass" gains
// twelve spaces. Callers pass at most sixteen characters.
QByteArray name16(const char* text)
{
    QByteArray name(text);
    name.append(QByteArray(16 - name.size(), ' '));
    return name;
}

class ProgramManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        open();
    }
    // Drops any earlier dialog before building the next one, so a test can call open() to start
    // over from the fresh state. The view is rebuilt because it refers to the new dialog.
    void open()
    {
        m_dialog.reset();
        m_dialog = std::make_unique<TestableDialogProg>(nullptr, &m_device);
        m_dialog->show();
        m_view = std::make_unique<ProgramManagerView>(*m_dialog);
    }
    // Program numbers are 1-based, so program 4 shows in row 3.
    void storeInModel(int program, const char* name) { m_device.storeUnrecorded(program, name); }
    // Returns true only when all four program buttons are enabled. Mixed states fail the test, so
    // false means all four are off.
    bool programButtonsEnabled() const
    {
        bool all = true, none = true;
        for (const char* name : kProgramButtons)
        {
            const bool enabled = m_view->button(name)->isEnabled();
            all = all && enabled;
            none = none && !enabled;
        }
        EXPECT_TRUE(all || none) << "program buttons disagree";
        return all;
    }

    RecordingDevice m_device;
    std::unique_ptr<TestableDialogProg> m_dialog;
    std::unique_ptr<ProgramManagerView> m_view;
};

// A fresh dialog shows rows 1 to 16 with empty flags and blank names, chooses program 1, keeps the
// program buttons off because row 0 is empty, and sends nothing.
TEST_F(ProgramManager, FreshDeviceShowsSixteenEmptyRows)
{
    QTableWidget* table = m_view->table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Program Manager"));
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    ASSERT_EQ(table->rowCount(), 16);
    for (int row = 0; row < 16; ++row)
    {
        EXPECT_EQ(table->item(row, 0)->text(), QString::number(row + 1));
        EXPECT_EQ(m_view->flag(row), QString());
        EXPECT_EQ(m_view->name(row), QString(16, ' '));
        EXPECT_EQ(table->rowHeight(row), 15);
    }
    EXPECT_EQ(table->columnWidth(0), 30);
    EXPECT_EQ(table->columnWidth(1), 40);
    EXPECT_EQ(table->columnWidth(2), 161);
    EXPECT_EQ(m_dialog->currentProgram(), 1);
    EXPECT_EQ(m_view->selectedRow(), 0);
    EXPECT_FALSE(programButtonsEnabled());
    for (const char* name : kAlwaysEnabled)
        EXPECT_TRUE(m_view->button(name)->isEnabled()) << name;
    EXPECT_TRUE(m_device.calls.empty()) << "opening sends nothing";
}

// Each save goes to program row + 1. In the third case, the tab and é become spaces and the euro
// sign becomes '?', giving "a  ?" padded to sixteen.
TEST_F(ProgramManager, SaveStoresTheTypedNameIntoTheChosenRow)
{
    struct Case
    {
        int row;
        QString typed;
        QByteArray stored;
    };
    const Case cases[] = {
        {2, QStringLiteral("Bass"), name16("Bass")},
        {0, QString(), name16("")},
        {15, QStringLiteral("a\t\u00e9\u20ac"), name16("a  ?")},
        {7, QStringLiteral("ABCDEFGHIJKLMNOP"), name16("ABCDEFGHIJKLMNOP")},
    };
    for (const Case& c : cases)
    {
        m_device.calls.clear();
        m_view->clickRow(c.row);
        // The chosen row is still empty, so the program buttons are off before the save.
        EXPECT_FALSE(programButtonsEnabled());
        m_dialog->nameAnswers.push_back(c.typed);
        m_view->click("btnSave");
        ASSERT_FALSE(m_dialog->namesOffered.empty());
        EXPECT_EQ(m_dialog->namesOffered.back(), QString()) << "Save opens an empty entry";
        const auto stores = m_device.callsOf("storeProgram");
        ASSERT_EQ(stores.size(), 1u) << c.row;
        EXPECT_EQ(stores[0].a, c.row + 1);
        EXPECT_EQ(stores[0].bytes, c.stored);
        // A successful store marks the row YES, shows the stored bytes as Latin-1, enables the
        // program buttons and keeps the highlight on the saved row.
        EXPECT_EQ(m_view->flag(c.row), QStringLiteral("YES"));
        EXPECT_EQ(m_view->name(c.row), QString::fromLatin1(c.stored));
        EXPECT_TRUE(programButtonsEnabled());
        EXPECT_EQ(m_view->selectedRow(), c.row);
    }
}

// Rename opens the prompt with the stored name padded to sixteen and sends setProgramName for
// program 4, not row 3.
TEST_F(ProgramManager, RenameOffersTheOldNameAndStoresTheNewOne)
{
    storeInModel(4, "Bass");
    m_view->clickRow(3);
    m_dialog->nameAnswers.push_back(QStringLiteral("Kick"));
    m_view->click("btnRename");
    EXPECT_EQ(m_dialog->namesOffered.back(), QStringLiteral("Bass            "));
    auto renames = m_device.callsOf("setProgramName");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].a, 4);
    EXPECT_EQ(renames[0].bytes, name16("Kick"));
    EXPECT_EQ(m_view->name(3), QStringLiteral("Kick            "));

    // Accepted unchanged: the same sixteen bytes again.
    m_dialog->nameAnswers.push_back(QStringLiteral("Kick            "));
    m_view->click("btnRename");
    renames = m_device.callsOf("setProgramName");
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_EQ(renames[1].bytes, name16("Kick"));
}

// The stored name has a NUL after "Ab". A first rename is cancelled only to capture what the
// prompt showed. Accepting that text sends "Ab" plus fourteen spaces, so nothing from the NUL on
// reaches the device.
TEST_F(ProgramManager, RenameBlanksEverythingFromANulOn)
{
    storeInModel(2, "x");
    m_device.nameUnrecorded(2, "Ab\0cdefghijklmn");
    m_view->clickRow(1);
    m_dialog->nameAnswers.push_back(std::nullopt);
    m_view->click("btnRename"); // cancelled: only to see what is offered
    ASSERT_EQ(m_dialog->namesOffered.size(), 1u);
    const QString offered = m_dialog->namesOffered[0];
    m_dialog->nameAnswers.push_back(offered);
    m_view->click("btnRename");
    const auto renames = m_device.callsOf("setProgramName");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].bytes, name16("Ab"));
}

TEST_F(ProgramManager, CancelledNameMakesNoCall)
{
    storeInModel(1, "Keep");
    // Row 0 holds program 1, so Rename has a name to offer. Both prompts open and are cancelled,
    // so neither call is made and the row keeps its name.
    for (const char* button : {"btnSave", "btnRename"})
    {
        m_dialog->nameAnswers.push_back(std::nullopt);
        m_view->click(button);
    }
    EXPECT_EQ(m_dialog->namesOffered.size(), 2u);
    EXPECT_TRUE(m_device.callsOf("storeProgram").empty());
    EXPECT_TRUE(m_device.callsOf("setProgramName").empty());
    EXPECT_EQ(m_view->name(0), QStringLiteral("Keep            "));
}

// Load and Delete both target program 5 from row 4, while Refresh sends only its own call. After
// the delete, row 4 is empty and the buttons go off, while program 9 keeps its flag.
TEST_F(ProgramManager, ProgramButtonsActOnTheChosenRow)
{
    storeInModel(5, "Five");
    storeInModel(9, "Nine");
    m_view->clickRow(4);
    EXPECT_EQ(m_dialog->currentProgram(), 5);
    m_view->click("btnLoad");
    m_view->click("btnRefresh");
    m_view->click("btnDelete");
    EXPECT_EQ(m_device.callNames(),
              (std::vector<std::string>{"recallProgram", "refreshProgramList", "deleteProgram"}));
    EXPECT_EQ(m_device.calls[0].a, 5);
    EXPECT_EQ(m_device.calls[2].a, 5);
    EXPECT_EQ(m_view->flag(4), QString());
    EXPECT_EQ(m_view->name(4), QString(16, ' '));
    EXPECT_FALSE(programButtonsEnabled());
    EXPECT_EQ(m_view->flag(8), QStringLiteral("YES"));
}

TEST_F(ProgramManager, KeyboardChoosesTheRowToo)
{
    storeInModel(4, "Four");
    m_view->clickRow(1);
    // Two Down presses from row 1 reach row 3, which is stored program 4, so the buttons switch
    // on. The CMD_LEVELS refresh that follows leaves the highlight there.
    QTest::keyClick(m_view->table(), Qt::Key_Down);
    QTest::keyClick(m_view->table(), Qt::Key_Down);
    EXPECT_EQ(m_dialog->currentProgram(), 4);
    EXPECT_TRUE(programButtonsEnabled());
    m_device.refreshObservers(CMD_LEVELS, 0, 0);
    EXPECT_EQ(m_view->selectedRow(), 3);
    m_view->click("btnDelete");
    ASSERT_EQ(m_device.callsOf("deleteProgram").size(), 1u);
    EXPECT_EQ(m_device.callsOf("deleteProgram")[0].a, 4);
}

// During a block read the highlight follows the program being transferred, but the target stays at
// 6 and the buttons stay on, so a later Load still recalls program 6. The refresh after the write
// to program 11 puts the highlight back on row 5.
TEST_F(ProgramManager, BlockTransfersMoveTheHighlightButNotTheTarget)
{
    storeInModel(6, "Six");
    m_view->clickRow(5);
    for (int program = 1; program <= 16; ++program)
    {
        m_device.refreshObservers(CMD_READ_BLOCK, program, 0);
        EXPECT_EQ(m_view->selectedRow(), program - 1);
        EXPECT_EQ(m_dialog->currentProgram(), 6);
        EXPECT_TRUE(programButtonsEnabled());
    }
    m_device.refreshObservers(CMD_WRITE_BLOCK, 0, 0); // the working program has no row
    EXPECT_EQ(m_view->selectedRow(), 5);
    m_device.refreshObservers(CMD_WRITE_BLOCK, 11, 0);
    m_device.refreshObservers(CMD_REFRESH_PROGRAMS, 0, 0);
    EXPECT_EQ(m_view->selectedRow(), 5);
    m_view->click("btnLoad");
    EXPECT_EQ(m_device.callsOf("recallProgram").at(0).a, 6);
}

// Cells are changed by hand, and then even a CMD_LEVELS refresh rewrites every row from the device
// model, restoring row 2 and blanking row 9 again.
TEST_F(ProgramManager, EveryRefreshRewritesTheTable)
{
    storeInModel(3, "Three");
    m_view->table()->item(2, 1)->setText(QStringLiteral("?"));
    m_view->table()->item(2, 2)->setText(QStringLiteral("stale"));
    m_view->table()->item(9, 2)->setText(QStringLiteral("stale"));
    m_device.refreshObservers(CMD_LEVELS, 0, 0);
    EXPECT_EQ(m_view->flag(2), QStringLiteral("YES"));
    EXPECT_EQ(m_view->name(2), QStringLiteral("Three           "));
    EXPECT_EQ(m_view->name(9), QString(16, ' '));
}

// choose switches to the preset tab, index 1, then clicks 8 pixels from the button's left edge at
// half its height, so the click falls on the indicator rather than on empty space past the label.
class PresetPage : public ProgramManager
{
protected:
    QRadioButton* radio(const char* name) { return m_dialog->findChild<QRadioButton*>(name); }
    QCheckBox* link() { return m_dialog->findChild<QCheckBox*>("ckLink"); }
    QGroupBox* sourceGroup() { return m_dialog->findChild<QGroupBox*>("gbxOutSource"); }
    void choose(const char* name)
    {
        m_dialog->findChild<QTabWidget*>("tabProg")->setCurrentIndex(1);
        QAbstractButton* button = m_dialog->findChild<QAbstractButton*>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
};

// The source is chosen before the preset. Only preset 1 with source B enables both the source
// group and the link box. Presets 2 and 3 disable the link, and preset 4 disables the source group
// but leaves the link enabled.
TEST_F(PresetPage, SourceGroupAndLinkFollowThePreset)
{
    struct Case
    {
        const char* preset;
        const char* source;
        int presetIndex;
        int sourceMode;
        bool groupEnabled;
        bool linkEnabled;
    };
    const Case cases[] = {
        {"rBtnPreset1", "rBtnSourceB", 0, 0, true, true},
        {"rBtnPreset1", "rBtnSourceAB", 0, 1, true, false},
        {"rBtnPreset2", "rBtnSourceB", 1, 0, true, false},
        {"rBtnPreset3", "rBtnSourceAB", 2, 1, true, false},
        {"rBtnPreset4", "rBtnSourceB", 3, 0, false, true},
        {"rBtnPreset4", "rBtnSourceAB", 3, 1, false, true},
    };
    for (const Case& c : cases)
    {
        open();
        choose(c.source);
        choose(c.preset);
        EXPECT_EQ(m_dialog->preset(), c.presetIndex) << c.preset << " " << c.source;
        EXPECT_EQ(m_dialog->sourceMode(), c.sourceMode) << c.preset << " " << c.source;
        EXPECT_EQ(sourceGroup()->isEnabled(), c.groupEnabled) << c.preset << " " << c.source;
        EXPECT_EQ(link()->isEnabled(), c.linkEnabled) << c.preset << " " << c.source;
    }
}

// recallPreset carries preset, link and source mode in a, b and c, all 0 for these defaults.
TEST_F(PresetPage, OpensOnTwoByTwoWithInputBAndNoLink)
{
    EXPECT_TRUE(radio("rBtnPreset1")->isChecked());
    EXPECT_TRUE(radio("rBtnSourceB")->isChecked());
    EXPECT_FALSE(link()->isChecked());
    EXPECT_TRUE(link()->isEnabled());
    EXPECT_TRUE(sourceGroup()->isEnabled());
    m_view->click("btnRecallPreset");
    ASSERT_EQ(m_device.callsOf("recallPreset").size(), 1u);
    const DeviceCall call = m_device.callsOf("recallPreset")[0];
    EXPECT_EQ((std::vector<int>{call.a, call.b, call.c}), (std::vector<int>{0, 0, 0}));
}

// Options chosen before a control was disabled are still sent. For example, ticking the link on
// preset 1 and then choosing preset 3 sends link 1 while the box is disabled. Source AB and then
// preset 4 sends mode 1 with the source group disabled. Ticking the link twice leaves it at 0.
TEST_F(PresetPage, RecallSendsTheOptionsAsLastChosenEvenWhenDisabled)
{
    struct Case
    {
        std::vector<const char*> clicks;
        std::vector<int> sent; // preset, link, source mode
        bool linkChecked;
        bool linkEnabled;
    };
    const Case cases[] = {
        {{"ckLink", "rBtnPreset3"}, {2, 1, 0}, true, false},
        {{"rBtnSourceAB", "rBtnPreset4"}, {3, 0, 1}, false, true},
        {{"rBtnPreset4", "ckLink"}, {3, 1, 0}, true, true},
        {{"ckLink", "ckLink", "rBtnPreset2"}, {1, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        open();
        // Cleared after open(), so each case counts only its own recallPreset.
        m_device.calls.clear();
        for (const char* name : c.clicks)
            choose(name);
        m_view->click("btnRecallPreset");
        const auto calls = m_device.callsOf("recallPreset");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ((std::vector<int>{calls[0].a, calls[0].b, calls[0].c}), c.sent) << c.clicks.size();
        EXPECT_EQ(link()->isChecked(), c.linkChecked);
        EXPECT_EQ(link()->isEnabled(), c.linkEnabled);
    }
}

TEST_F(ProgramManager, RealNameDialogStoresTheTypedNameAndCancelsCleanly)
{
    // With answerNames off, the real CDialogInput opens. onNextModal types and clicks inside its
    // exec() loop, which would otherwise block the click on Save.
    m_dialog->answerNames = false;
    onNextModal([](QWidget* modal) {
        auto* input = qobject_cast<CDialogInput*>(modal);
        ASSERT_NE(input, nullptr);
        QTest::keyClicks(input->findChild<QLineEdit*>("edtProgName"), QStringLiteral("Kick"));
        QTest::mouseClick(input->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    m_view->click("btnSave");
    ASSERT_EQ(m_device.callsOf("storeProgram").size(), 1u);
    EXPECT_EQ(m_device.callsOf("storeProgram")[0].bytes, name16("Kick"));

    // The Rename prompt starts with the name just saved, padded to sixteen, and its Cancel sends
    // no rename.
    onNextModal([](QWidget* modal) {
        auto* input = qobject_cast<CDialogInput*>(modal);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->text(), QStringLiteral("Kick            "));
        QTest::mouseClick(input->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    m_view->click("btnRename");
    EXPECT_TRUE(m_device.callsOf("setProgramName").empty());
}

TEST_F(ProgramManager, ClosesOnCloseAndLeavesTheObservers)
{
    m_view->click("btnClose");
    EXPECT_FALSE(m_dialog->isVisible());
    // Destroying the dialog must remove it from the device's observers, or the refresh below would
    // reach a freed dialog.
    m_dialog.reset();
    m_device.refreshObservers(CMD_REFRESH_ALL, 0, 0); // a destroyed dialog is not called
}
} // namespace
