/*
 * Checks that the logo dialog sends the logo entry and then the name entry to the device when OK
 * is clicked, each as twenty space-padded bytes. It also checks that the dialog stays open after
 * OK, that Cancel sends nothing, and that both entries start empty and stop at twenty characters.
 * m_device records every call in order.
 */
#include "dialogs/CDialogLogo.h"
#include "resources/SonvaleResources.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/RecordingDevice.h"

#include <QTest>

namespace
{
class DialogLogo : public ::testing::Test
{
protected:
    void SetUp() override { initSonvaleResources(); }
    RecordingDevice m_device;
};

// Empty entries become twenty spaces each. A twenty-letter logo is sent unchanged, while "Abc"
// gains seventeen spaces. The é and the tab are each sent as a space.
TEST_F(DialogLogo, OkSendsLogoThenNameAsTwentyPrintableBytes)
{
    struct Case
    {
        const char* what;
        QString logo;
        QString name;
        QByteArray sentLogo;
        QByteArray sentName;
    };
    const Case cases[] = {
        {"both empty", QString(), QString(), QByteArray(20, ' '), QByteArray(20, ' ')},
        {"twenty and three", QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("Abc"),
         "ABCDEFGHIJKLMNOPQRST", "Abc                 "},
        {"latin-1 letter and tab", QStringLiteral("Caf\u00e9"), QStringLiteral("a\tb"),
         "Caf                 ", "a b                 "},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so calls[0] and calls[1] are this case's two sends.
        m_device.calls.clear();
        CDialogLogo dialog(nullptr, &m_device);
        dialog.edtLogo->setText(c.logo);
        dialog.edtName->setText(c.name);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        // ASSERT rather than EXPECT, so the indexing on the next two lines only runs when both
        // calls exist.
        ASSERT_EQ(m_device.callNames(), (std::vector<std::string>{"setLogoText1", "setLogoText2"})) << c.what;
        EXPECT_EQ(m_device.calls[0].bytes, c.sentLogo) << c.what;
        EXPECT_EQ(m_device.calls[1].bytes, c.sentName) << c.what;
    }
}

// The typed text survives the first send, and the second click adds another pair, giving four
// calls in all.
TEST_F(DialogLogo, StaysOpenAfterOkAndSendsAgainOnTheNextOk)
{
    CDialogLogo dialog(nullptr, &m_device);
    dialog.show();
    QTest::keyClicks(dialog.edtLogo, QStringLiteral("WREN AUDIO"));
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edtLogo->text(), QStringLiteral("WREN AUDIO"));
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(m_device.callNames(),
              (std::vector<std::string>{"setLogoText1", "setLogoText2", "setLogoText1", "setLogoText2"}));
}

TEST_F(DialogLogo, CancelClosesWithoutSending)
{
    CDialogLogo dialog(nullptr, &m_device);
    // Queued with zero delay so the click runs inside the event loop that exec() starts, and
    // exec() then returns Rejected.
    QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(m_device.calls.empty());
}

TEST_F(DialogLogo, EntriesTakeTwentyCharactersAndStartEmpty)
{
    CDialogLogo dialog(nullptr, &m_device);
    EXPECT_TRUE(dialog.edtLogo->text().isEmpty());
    EXPECT_TRUE(dialog.edtName->text().isEmpty());
    dialog.show();
    QTest::keyClicks(dialog.edtName, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
    // Twenty-three letters were typed, and only the first twenty are kept.
    EXPECT_EQ(dialog.edtName->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(dialog.label->text(), QStringLiteral("WREN"));
}
} // namespace
