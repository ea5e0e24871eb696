/*
 * Tests CDialogChCopy against a RecordingDevice, which records each call the dialog makes. Each
 * test clicks the source and target radio buttons with the mouse, then reads which buttons are
 * hidden or checked, the dialog's zero-based source() and target() (-1 when nothing is chosen),
 * and the copyOutput calls that Ok produces. The rules covered are these: choosing an output on
 * one side hides the same output on the other side and unchecks it there, Ok acts only when both
 * sides are chosen, refreshes change nothing, and Cancel makes no call.
 */
#include "device/CommandCode.h"
#include "dialogs/CDialogChCopy.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/RecordingDevice.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

namespace
{
class DialogChCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initSonvaleResources();
        open();
    }
    // A fresh dialog on the same device.
    void open()
    {
        // The old dialog is destroyed before the new one is built, so only one dialog exists at a
        // time.
        m_dialog.reset();
        m_dialog = std::make_unique<CDialogChCopy>(nullptr, &m_device);
        m_dialog->show();
    }

    QRadioButton* source(int output) { return button("rBtnSrcOut", output); }
    QRadioButton* target(int output) { return button("rBtnTagOut", output); }
    QRadioButton* button(const char* prefix, int output)
    {
        // Builds object names such as "rBtnSrcOut2" or "rBtnTagOut4".
        return m_dialog->findChild<QRadioButton*>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(output));
    }
    // "S2" clicks source "Output 2", "T4" target "Output 4".
    void click(const std::string& choice)
    {
        // Only one digit is read after the side letter, which is enough for outputs 1 to 4.
        QRadioButton* b = choice[0] == 'S' ? source(choice[1] - '0') : target(choice[1] - '0');
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The outputs (1..4) whose buttons are hidden, as "S4 T2".
    std::string hidden()
    {
        std::string text;
        // Source buttons are listed before target buttons, each in ascending output order, so the
        // text is always in the same order, such as "S4 T2".
        for (int side = 0; side < 2; ++side)
            for (int output = 1; output <= 4; ++output)
                if ((side == 0 ? source(output) : target(output))->isHidden())
                    text += (text.empty() ? "" : " ") + std::string(side == 0 ? "S" : "T") + char('0' + output);
        return text;
    }
    void clickOk() { QTest::mouseClick(m_dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton); }

    RecordingDevice m_device;
    std::unique_ptr<CDialogChCopy> m_dialog;
};

TEST_F(DialogChCopy, OpensWithEveryChoiceShownAndNoneChecked)
{
    EXPECT_EQ(hidden(), "");
    for (int output = 1; output <= 4; ++output)
    {
        EXPECT_FALSE(source(output)->isChecked());
        EXPECT_FALSE(target(output)->isChecked());
    }
    // Ok with nothing chosen makes no call and leaves the dialog open.
    clickOk();
    EXPECT_TRUE(m_device.calls.empty());
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Channel Copy"));
}

TEST_F(DialogChCopy, ChoiceOnOneSideHidesItsCounterpart)
{
    struct Case
    {
        std::vector<std::string> clicks;
        std::string hidden;
        int source;
        int target;
    };
    // For example, for S2, T4, S3: S3 replaces S2, so T2 shows again and T3 hides, while T4 still
    // hides S4. The dialog then reports source 2 and target 3, both zero-based.
    const Case cases[] = {
        {{"S2"}, "T2", 1, -1},
        {{"T3"}, "S3", -1, 2},
        {{"S2", "T4"}, "S4 T2", 1, 3},
        {{"S2", "T4", "S3"}, "S4 T3", 2, 3},
        {{"T1", "S4", "T2"}, "S2 T4", 3, 1},
    };
    for (const Case& c : cases)
    {
        open();
        for (const std::string& choice : c.clicks)
            click(choice);
        EXPECT_EQ(hidden(), c.hidden) << c.clicks.size();
        EXPECT_EQ(m_dialog->source(), c.source);
        EXPECT_EQ(m_dialog->target(), c.target);
    }
}

TEST_F(DialogChCopy, OkActsOnlyWithBothChosen)
{
    click("S2");
    clickOk();
    EXPECT_TRUE(m_device.calls.empty());
    EXPECT_TRUE(m_dialog->isVisible());

    click("T4");
    clickOk();
    ASSERT_EQ(m_device.callsOf("copyOutput").size(), 1u);
    // Output 2 as source and output 4 as target arrive as indexes 1 and 3, and the dialog then
    // hides.
    EXPECT_EQ(m_device.calls[0].a, 1);
    EXPECT_EQ(m_device.calls[0].b, 3);
    EXPECT_FALSE(m_dialog->isVisible());
}

// A choice that hides is unchecked, so what the dialog shows checked is what "Ok" copies.
TEST_F(DialogChCopy, HiddenChoiceIsUncheckedSoOkCopiesWhatIsChecked)
{
    struct Case
    {
        std::vector<std::string> clicks;
        int checkedSource; // output 1..4, 0 for none
        int checkedTarget;
    };
    // For example, with T2, S2, S3: S2 hides T2 and unchecks it, and S3 does not bring the check
    // back, so no target is checked and Ok makes no copy.
    const Case cases[] = {
        {{"T2", "S2", "S3"}, 3, 0},
        {{"S4", "T4", "T1"}, 0, 1},
        {{"T2", "S2", "S3", "T2"}, 3, 2},
        {{"S1", "T3", "S2", "T1", "S3"}, 3, 1},
    };
    for (const Case& c : cases)
    {
        open();
        // Calls recorded during earlier cases are cleared, so each case sees only its own.
        m_device.calls.clear();
        for (const std::string& choice : c.clicks)
            click(choice);
        std::string trace;
        for (const std::string& choice : c.clicks)
            trace += choice + " ";
        for (int output = 1; output <= 4; ++output)
        {
            EXPECT_EQ(source(output)->isChecked(), output == c.checkedSource) << trace << "S" << output;
            EXPECT_EQ(target(output)->isChecked(), output == c.checkedTarget) << trace << "T" << output;
        }
        EXPECT_EQ(m_dialog->source(), c.checkedSource - 1) << trace;
        EXPECT_EQ(m_dialog->target(), c.checkedTarget - 1) << trace;
        clickOk();
        const auto copies = m_device.callsOf("copyOutput");
        if (c.checkedSource == 0 || c.checkedTarget == 0)
        {
            EXPECT_TRUE(copies.empty()) << trace;
            EXPECT_TRUE(m_dialog->isVisible()) << trace;
            continue;
        }
        ASSERT_EQ(copies.size(), 1u) << trace;
        EXPECT_EQ(copies[0].a, c.checkedSource - 1) << trace;
        EXPECT_EQ(copies[0].b, c.checkedTarget - 1) << trace;
    }
}

TEST_F(DialogChCopy, RefreshChangesNothing)
{
    click("S1");
    // Neither a copy notification nor a full refresh alters the choices or what is hidden.
    m_device.refreshObservers(CMD_COPY_OUTPUT, 3, 1);
    m_device.refreshObservers(CMD_REFRESH_ALL, 0, 0);
    EXPECT_EQ(hidden(), "T1");
    EXPECT_EQ(m_dialog->source(), 0);
    EXPECT_TRUE(source(1)->isChecked());
}

TEST_F(DialogChCopy, CancelMakesNoCall)
{
    click("S1");
    click("T2");
    // The dialog is hidden so that exec() can show it modally. The zero-delay timer fires once
    // exec()'s event loop is running and clicks Cancel, which ends that loop.
    m_dialog->hide();
    QTimer::singleShot(0, m_dialog.get(), [&] {
        QTest::mouseClick(m_dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(m_dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(m_device.calls.empty());
}
} // namespace
