/*
 * Drives CDialogMessage through its public calls and named child widgets: fixed size and text, the
 * icon chosen by setKind and replaced per box by setImage, and the result of closing it. Buttons
 * and the label are found by object name, so renaming those children breaks these tests. Icons are
 * compared as QImage values against the same resource files listed below.
 */
#include "ShellTestSupport.h"

#include "ui/CDialogMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Icon resources indexed by kind: iconOf(k) reads entry k, so this order must match the kind
// values 0 to 3 that the tests pair with them.
const char* const kIcons[] = {
    ":/forms/images/msgInfo.png",
    ":/forms/images/msgOK.png",
    ":/forms/images/msgAlert.png",
    ":/forms/images/msgError.png",
};

// Valid only for kind 0 to 3; rows with other kinds never reach this call.
QImage iconOf(int kind)
{
    return QImage(QString::fromLatin1(kIcons[kind]));
}

// Returns null when no child button has that object name, which callers assert before use.
QPushButton* button(CDialogMessage& box, const char* name)
{
    return box.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(MessageBox, IsAFixedBoxWithTextAndOnlyTheCloseButton)
{
    QWidget parent;
    CDialogMessage box(&parent);
    EXPECT_EQ(box.size(), QSize(400, 200));
    EXPECT_EQ(box.minimumSize(), QSize(400, 200));
    EXPECT_EQ(box.maximumSize(), QSize(400, 200));
    EXPECT_EQ(box.kind(), MSG_INFO);

    box.setText(QStringLiteral("NO device had been find.\nPlease Search device first."));
    auto* label = box.findChild<QLabel*>(QStringLiteral("lblText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("NO device had been find.\nPlease Search device first."));

    // Kind 5 lies outside the four icon kinds and must still show only Close; isVisible is true
    // only after show, so each pass shows and then hides the box.
    for (int kind : {0, 1, 2, 3, 5})
    {
        box.setKind(kind);
        box.show();
        ASSERT_NE(button(box, "btnClose"), nullptr);
        ASSERT_NE(button(box, "btnOk"), nullptr);
        EXPECT_TRUE(button(box, "btnClose")->isVisible());
        EXPECT_FALSE(button(box, "btnOk")->isVisible()) << kind;
        box.hide();
    }
}

TEST(MessageBox, EachKindPaintsItsIcon)
{
    struct Row
    {
        int kind;
        bool hasIcon;
    };
    const Row rows[] = {{MSG_INFO, true}, {MSG_OK, true}, {MSG_ALERT, true}, {MSG_ERROR, true},
                        {5, false}, {-1, false}};

    QWidget parent;
    CDialogMessage box(&parent);
    box.setKind(5);
    // Reference shot with no icon: kind 5 leaves the icon area unpainted, so any icon shows up as
    // a pixel difference there.
    const QImage blank = box.grab().toImage();

    for (const Row& row : rows)
    {
        box.setKind(row.kind);
        EXPECT_EQ(box.kind(), row.kind);
        if (row.hasIcon)
        {
            ASSERT_FALSE(iconOf(row.kind).isNull());
            EXPECT_EQ(box.currentImage(), iconOf(row.kind)) << row.kind;
        }
        else
        {
            EXPECT_TRUE(box.currentImage().isNull()) << row.kind;
        }

        // The icon covers 10..109 x 30..129 and nothing else changes.
        const QImage shot = box.grab().toImage();
        const QRect iconArea(CDialogMessage::kIconX, CDialogMessage::kIconY, 100, 100);
        EXPECT_EQ(shot.copy(iconArea) != blank.copy(iconArea), row.hasIcon) << row.kind;
        // The strip from x 140 to the right edge, where the label and buttons sit, must match the
        // blank shot for every kind.
        EXPECT_EQ(shot.copy(QRect(140, 0, 260, 200)), blank.copy(QRect(140, 0, 260, 200))) << row.kind;
    }
}

TEST(MessageBox, SetImageReplacesOneKindOfThisBoxOnly)
{
    QWidget parent;
    CDialogMessage box(&parent);
    CDialogMessage other(&parent);

    // Kind 7 is outside the four icon kinds, so setting it must leave kinds 0 to 3 on their own
    // icons.
    box.setImage(7, QString::fromLatin1(kIcons[MSG_OK]));
    for (int kind = 0; kind < 4; ++kind)
    {
        box.setKind(kind);
        EXPECT_EQ(box.currentImage(), iconOf(kind)) << kind;
    }

    box.setImage(MSG_ALERT, QString::fromLatin1(kIcons[MSG_OK]));
    box.setKind(MSG_ALERT);
    EXPECT_EQ(box.currentImage(), iconOf(MSG_OK));
    // A second box on the same parent keeps the stock alert icon, so a replacement belongs to one
    // instance.
    other.setKind(MSG_ALERT);
    EXPECT_EQ(other.currentImage(), iconOf(MSG_ALERT));

    // An unreadable file leaves that kind without an icon.
    box.setImage(MSG_ERROR, QStringLiteral(":/forms/images/none.png"));
    box.setKind(MSG_ERROR);
    EXPECT_TRUE(box.currentImage().isNull());
}

TEST(MessageBox, CloseButtonAndWindowCloseBothReject)
{
    QWidget parent;
    for (bool byButton : {true, false})
    {
        CDialogMessage box(&parent);
        // Queued with zero delay so it runs inside the event loop that exec starts; called
        // directly, it would act before exec and exec would then wait. The box is the context
        // object, so the call is dropped if the box is gone.
        QTimer::singleShot(0, &box, [&box, byButton] {
            if (byButton)
                QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
            else
                box.close();
        });
        EXPECT_EQ(box.exec(), QDialog::Rejected) << byButton;
        EXPECT_FALSE(box.isVisible());
    }
}

} // namespace
