/*
 * Tests CDialogLock against a RecordingDevice. lockModel sets the device's lock state, and the
 * dialog follows it as it does any refresh. The tests check the mode the dialog opens in for each
 * state, that a clicked type becomes lockType(), and that locking needs both entries to agree once
 * they are converted to four password bytes. They also check that a locked device unlocks with the
 * first entry alone, that refreshes reapply the mode but keep the typed texts, that Ok locks with
 * the type shown checked, and that Cancel makes no call and leaves no observer behind.
 */
#include "device/CommandCode.h"
#include "dialogs/CDialogLock.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/RecordingDevice.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace
{
// Button i stands for lock type i + 1, as the clicked-type test below shows.
const char* const kTypeButtons[] = {"rBtnChangesOnly", "rBtnChangesAndView", "rBtnChangesAndMutes",
                                    "rBtnEverthing"};

class DialogLock : public ::testing::Test
{
protected:
    void SetUp() override { initSonvaleResources(); }

    void lockModel(int type) { m_device.lockUnrecorded(type); }
    // Index 0..3 of the checked lock-type button, or -1.
    static int checkedType(CDialogLock& dialog)
    {
        // Only the first four names are looked up, one for each button.
        for (int i = 0; i < 4; ++i)
            if (dialog.findChild<QRadioButton*>(kTypeButtons[i])->isChecked())
                return i;
        return -1;
    }
    static void type(CDialogLock& dialog, const char* edit, const QString& text)
    {
        auto* line = dialog.findChild<QLineEdit*>(edit);
        // The entry is cleared and the text inserted directly, with no key events, so tabs and
        // other characters that typing would not pass arrive as given.
        line->clear();
        line->insert(text);
    }
    // Clicks a radio button on its indicator: a button stretched by a layout takes clicks
    // only on its indicator and text.
    static void choose(CDialogLock& dialog, const char* name)
    {
        auto* button = dialog.findChild<QRadioButton*>(name);
        // The click lands 8 px from the left at half height, which is on the indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    static void clickOk(CDialogLock& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    }

    RecordingDevice m_device;
};

TEST_F(DialogLock, OpensInTheModeOfTheLockState)
{
    struct Case
    {
        int state;
        int checked; // index of the checked button
        bool groupEnabled;
        bool secondLineShown;
    };
    // State 0 is unlocked: the first button is checked, the group is enabled and the confirmation
    // line shows. States 1 to 4 check button state - 1, disable the group and hide the second
    // line. State 7 checks the first button. In every case lockType() stays 1.
    const Case cases[] = {
        {0, 0, true, true},  {1, 0, false, false}, {2, 1, false, false},
        {3, 2, false, false}, {4, 3, false, false}, {7, 0, false, false},
    };
    for (const Case& c : cases)
    {
        lockModel(c.state);
        CDialogLock dialog(nullptr, &m_device);
        EXPECT_EQ(checkedType(dialog), c.checked) << "state " << c.state;
        EXPECT_EQ(dialog.findChild<QGroupBox*>("gbxLockType")->isEnabled(), c.groupEnabled) << "state " << c.state;
        EXPECT_EQ(!dialog.findChild<QLabel*>("lblPasswd2")->isHidden(), c.secondLineShown) << "state " << c.state;
        EXPECT_EQ(!dialog.findChild<QLineEdit*>("edtPasswd2")->isHidden(), c.secondLineShown) << "state " << c.state;
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("edtPasswd1")->isHidden());
        EXPECT_EQ(dialog.lockType(), 1) << "state " << c.state;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lock/Unlock"));
    }
}

TEST_F(DialogLock, ClickedTypeBecomesTheLockType)
{
    CDialogLock dialog(nullptr, &m_device);
    dialog.show();
    for (int i : {3, 1, 2, 0})
    {
        choose(dialog, kTypeButtons[i]);
        EXPECT_EQ(dialog.lockType(), i + 1);
    }
}

TEST_F(DialogLock, LocksOnlyWhenBothEntriesAgree)
{
    struct Case
    {
        const char* what;
        QString first;
        QString second;
        bool locks;
        QByteArray password;
    };
    // The entries are compared after they are converted to password bytes. So "1 " and "1\t"
    // agree, because a tab becomes a blank; a tab and a Latin-1 letter both become blanks, as in
    // "a   ".
    const Case cases[] = {
        {"four characters", QStringLiteral("1234"), QStringLiteral("1234"), true, "1234"},
        {"two characters", QStringLiteral("12"), QStringLiteral("12"), true, "12  "},
        {"both empty", QString(), QString(), true, "    "},
        {"tab and latin-1 letter", QStringLiteral("a\t\u00e9"), QStringLiteral("a\t\u00e9"), true, "a   "},
        {"outside latin-1", QStringLiteral("\u20ac1"), QStringLiteral("\u20ac1"), true, "?1  "},
        {"different", QStringLiteral("1234"), QStringLiteral("1235"), false, {}},
        {"two against three", QStringLiteral("12"), QStringLiteral("123"), false, {}},
        {"blank against tab", QStringLiteral("1 "), QStringLiteral("1\t"), true, "1   "},
    };
    for (const Case& c : cases)
    {
        lockModel(0);
        m_device.calls.clear();
        CDialogLock dialog(nullptr, &m_device);
        dialog.show();
        // Changes-and-view is button 1, so a successful lock is recorded with type 2.
        choose(dialog, "rBtnChangesAndView");
        type(dialog, "edtPasswd1", c.first);
        type(dialog, "edtPasswd2", c.second);
        clickOk(dialog);
        const auto calls = m_device.callsOf("setLocked");
        if (!c.locks)
        {
            EXPECT_TRUE(calls.empty()) << c.what;
            EXPECT_TRUE(dialog.isVisible()) << c.what;
            // A mismatch leaves the dialog open with the first entry as it was typed.
            EXPECT_EQ(dialog.findChild<QLineEdit*>("edtPasswd1")->text(), c.first) << c.what;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].a, 2) << c.what;
        EXPECT_EQ(calls[0].bytes, c.password) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }
}

TEST_F(DialogLock, LockedDeviceUnlocksWithTheFirstEntryAlone)
{
    // With the device locked, the second entry is hidden and ignored: Ok unlocks with type 0 and
    // the first entry's bytes, padded to four.
    lockModel(3);
    CDialogLock dialog(nullptr, &m_device);
    dialog.show();
    type(dialog, "edtPasswd1", QStringLiteral("ab"));
    type(dialog, "edtPasswd2", QStringLiteral("zz"));
    clickOk(dialog);
    const auto calls = m_device.callsOf("setLocked");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 0);
    EXPECT_EQ(calls[0].bytes, QByteArray("ab  "));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogLock, EveryRefreshReappliesTheModeAndKeepsTheTexts)
{
    CDialogLock dialog(nullptr, &m_device);
    type(dialog, "edtPasswd1", QStringLiteral("12"));
    lockModel(4); // broadcasts CMD_LOCK
    EXPECT_EQ(checkedType(dialog), 3);
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("gbxLockType")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("edtPasswd2")->isHidden());

    lockModel(0);
    // Any refresh, not only a lock notification, reapplies the unlocked mode: the group is enabled
    // again and the second line shows.
    m_device.refreshObservers(CMD_LEVELS, 0, 0);
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("gbxLockType")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("edtPasswd2")->isHidden());
    EXPECT_EQ(checkedType(dialog), 3); // unlocked: the choice stays
    EXPECT_EQ(dialog.lockType(), 1);   // a refresh changes no lock type
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edtPasswd1")->text(), QStringLiteral("12"));
}

// A lock made and lifted elsewhere while the dialog is open leaves the group showing that lock's
// type; "Ok" locks with the type shown checked, not with the one clicked before.
TEST_F(DialogLock, OkLocksWithTheTypeShownChecked)
{
    struct Case
    {
        const char* clicked; // before the lock elsewhere, or null
        int lockedElsewhere;
        int expected;
    };
    // For example, when changes-and-view is clicked and the device is then locked with type 3 and
    // unlocked elsewhere, the third button stays checked, so Ok locks with 3 and not with 2.
    const Case cases[] = {
        {"rBtnChangesAndView", 3, 3},
        {nullptr, 4, 4},
        {"rBtnEverthing", 1, 1},
        {"rBtnChangesAndMutes", 3, 3},
    };
    for (const Case& c : cases)
    {
        lockModel(0);
        m_device.calls.clear();
        CDialogLock dialog(nullptr, &m_device);
        dialog.show();
        if (c.clicked)
            choose(dialog, c.clicked);
        // Locking and then unlocking elsewhere leaves the locked state's button checked in the
        // group.
        lockModel(c.lockedElsewhere);
        lockModel(0);
        ASSERT_EQ(checkedType(dialog), c.expected - 1) << c.lockedElsewhere;
        type(dialog, "edtPasswd1", QStringLiteral("abcd"));
        type(dialog, "edtPasswd2", QStringLiteral("abcd"));
        clickOk(dialog);
        const auto calls = m_device.callsOf("setLocked");
        ASSERT_EQ(calls.size(), 1u) << c.lockedElsewhere;
        EXPECT_EQ(calls[0].a, c.expected) << (c.clicked ? c.clicked : "nothing clicked");
        EXPECT_EQ(calls[0].bytes, QByteArray("abcd"));
    }
}

TEST_F(DialogLock, CancelMakesNoCallAndLeavesTheObservers)
{
    {
        CDialogLock dialog(nullptr, &m_device);
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    EXPECT_TRUE(m_device.callsOf("setLocked").empty());
    m_device.refreshObservers(CMD_LOCK, 0, 0); // a destroyed dialog is not called
}

TEST_F(DialogLock, EntriesHideThePassword)
{
    CDialogLock dialog(nullptr, &m_device);
    for (const char* name : {"edtPasswd1", "edtPasswd2"})
    {
        auto* edit = dialog.findChild<QLineEdit*>(name);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Four characters at most, which matches the four password bytes.
        EXPECT_EQ(edit->maxLength(), 4);
    }
}
} // namespace
