/*
 * Tests CDialogInput, the program-name entry, without a device. The cases check that the entry is
 * capped at sixteen characters whether typed or set, that setText keeps blanks, that exec()
 * returns Accepted for Ok and Rejected for Cancel or close, and that the form sits at the dialog's
 * origin at a fixed size with no layout.
 */
#include "dialogs/CDialogInput.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{
class DialogInput : public ::testing::Test
{
protected:
    void SetUp() override { initSonvaleResources(); }
};

TEST_F(DialogInput, EntryHoldsAtMostSixteenTypedCharacters)
{
    CDialogInput dialog(nullptr);
    auto* edit = formChild<QLineEdit>(&dialog, "edtProgName");
    ASSERT_NE(edit, nullptr);
    dialog.show();
    // Seventeen characters are typed, one more than the entry holds, so the last one is dropped.
    QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(dialog.text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

TEST_F(DialogInput, SetTextKeepsBlanksAndCutsAtSixteen)
{
    struct Case
    {
        QString given;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Bass            "), QStringLiteral("Bass            ")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
    {
        CDialogInput dialog(nullptr);
        dialog.setText(c.given);
        EXPECT_EQ(dialog.text(), c.shown) << c.given.toStdString();
    }
}

TEST_F(DialogInput, OkAcceptsAndCancelOrCloseRejects)
{
    struct Case
    {
        const char* what;
        std::function<void(CDialogInput&)> end;
        int result;
    };
    const Case cases[] = {
        {"OK with an empty entry",
         [](CDialogInput& d) { QTest::mouseClick(d.findChild<QPushButton*>("btnOk"), Qt::LeftButton); },
         QDialog::Accepted},
        {"Cancel",
         [](CDialogInput& d) { QTest::mouseClick(d.findChild<QPushButton*>("btnCancel"), Qt::LeftButton); },
         QDialog::Rejected},
        {"window closed", [](CDialogInput& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases)
    {
        CDialogInput dialog(nullptr);
        // The zero-delay timer runs once exec()'s event loop has started, ends the dialog, and so
        // lets exec() return its result.
        QTimer::singleShot(0, &dialog, [&] { c.end(dialog); });
        EXPECT_EQ(dialog.exec(), c.result) << c.what;
        // Nothing is typed in any case, so the text stays empty whichever way the dialog ends.
        EXPECT_TRUE(dialog.text().isEmpty()) << c.what;
    }
}

TEST_F(DialogInput, FormSitsInTheDialogWithoutLayout)
{
    CDialogInput dialog(nullptr);
    EXPECT_EQ(dialog.layout(), nullptr);
    auto* form = formChild<QWidget>(&dialog, "Form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    // The form keeps its designed size at the origin, because no layout resizes it.
    EXPECT_EQ(form->size(), QSize(236, 99));
}
} // namespace
