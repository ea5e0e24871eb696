/*
 * Drives the device-lock flow end to end: the LOCK button opens the lock dialog, a pilot callback
 * fills it in, and the test then checks what each lock type disables, hides or blocks across the
 * button bar, both output panels, the input gains and the graph. Each dialog step must queue its
 * callback with m_pilot->expect before the click that opens the modal, because the pilot answers
 * the next unhandled dialog from inside that click. The status-line count is taken before each
 * click so that waitForStatus only matches newer lines. The single test walks types 1 to 4 in
 * order, ends each one unlocked with the right password, and then covers the logo dialog and
 * quitting while connected.
 */
#include "JourneyFixture.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "dialogs/CDialogLock.h"
#include "dialogs/CDialogLogo.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetGraph.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetOutChannel.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Indexed by lock type minus one, so type 1 selects the first name and type 4 the last. The
// strings must match the dialog's object names exactly as they stand.
const char* const kLockTypeButtons[] = {"rBtnChangesOnly", "rBtnChangesAndView", "rBtnChangesAndMutes",
                                        "rBtnEverthing"};

// A missing child only records a non-fatal failure. The lookup result is returned unchanged to the
// caller.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "missing " << name;
    return found;
}

// A spin box counts as hidden when its style sheet contains this exact colour fragment. It is a
// plain substring match, so any change in spacing or colour in the panel's sheet breaks the check.
bool hiddenSpinBox(QWidget* box)
{
    return box->styleSheet().contains(QLatin1String("color:rgb(90,90,90)"));
}

// Combo boxes use a different fragment from spin boxes, including the braces. Again only the
// substring is compared.
bool hiddenComboBox(QWidget* box)
{
    return box->styleSheet().contains(QLatin1String("{color:rgb(24,42,67);}"));
}

class LockJourney : public Journey
{
protected:
    // LOCK: the dialog opens unlocked, the user picks the type, types the password twice and
    // clicks Ok; the device reports the lock.
    void lockWithDialog(int type, const QString& password)
    {
        bool closed = false;
        m_pilot->expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<CDialogLock*>(modal);
            if (!dialog)
            {
                ADD_FAILURE() << "the lock dialog opens";
                modal->close();
                return;
            }
            EXPECT_TRUE(child<QGroupBox>(dialog, "gbxLockType")->isEnabled());
            EXPECT_TRUE(child<QLineEdit>(dialog, "edtPasswd2")->isVisible());
            clickIndicator(child<QRadioButton>(dialog, kLockTypeButtons[type - 1]));
            EXPECT_EQ(dialog->lockType(), type);
            QTest::keyClicks(child<QLineEdit>(dialog, "edtPasswd1"), password);
            QTest::keyClicks(child<QLineEdit>(dialog, "edtPasswd2"), password);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            // If Ok left the dialog open, for example on mismatched passwords, rejecting it ends
            // the modal loop. Otherwise the click at 409 would never return and the test would
            // stall.
            closed = !dialog->isVisible();
            if (!closed)
                dialog->reject();
        });
        // Taking the count before the click means an older "Lock Device Successful!" line from an
        // earlier type cannot satisfy the wait.
        const qsizetype from = statusTexts().size();
        QTest::mouseClick(bar().btnLock, Qt::LeftButton);
        EXPECT_TRUE(closed) << "Ok closes the dialog";
        waitForStatus(QStringLiteral("Lock Device Successful!"), from);
        waitForInput();
    }

    // LOCK while locked: the dialog shows the type in force and asks for the password once.
    void unlockWithDialog(int type, const QString& password, bool right)
    {
        bool closed = false;
        m_pilot->expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<CDialogLock*>(modal);
            if (!dialog)
            {
                ADD_FAILURE() << "the lock dialog opens";
                modal->close();
                return;
            }
            // While locked, the dialog disables the type group, checks the radio button of the
            // type in force and shows a single password field.
            EXPECT_FALSE(child<QGroupBox>(dialog, "gbxLockType")->isEnabled());
            EXPECT_TRUE(child<QRadioButton>(dialog, kLockTypeButtons[type - 1])->isChecked());
            EXPECT_FALSE(child<QLineEdit>(dialog, "edtPasswd2")->isVisible());
            QTest::keyClicks(child<QLineEdit>(dialog, "edtPasswd1"), password);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            closed = !dialog->isVisible();
            if (!closed)
                dialog->reject();
        });
        // Taken before the click, like in lockWithDialog, so a result line left by an earlier
        // unlock does not count.
        const qsizetype from = statusTexts().size();
        QTest::mouseClick(bar().btnLock, Qt::LeftButton);
        EXPECT_TRUE(closed) << "Ok closes the dialog";
        // A wrong password must produce the failure line. The caller then checks that the lock
        // still holds.
        waitForStatus(right ? QStringLiteral("Unlock Device Successful!") : QStringLiteral("Unlock Device Failed!"),
                      from);
        waitForInput();
    }

    // What a lock state does to every panel: 0 unlocked, 1..4 the lock types.
    void expectLockEffects(int type)
    {
        SCOPED_TRACE(testing::Message() << "lock type " << type);
        // Type 2 (changes and view) and type 4 (everything) hide values. Types 3 and 4 also lock
        // the mute buttons. For example, type 3 disables every editor and the mutes but still
        // shows all values.
        const bool locked = type > 0;
        const bool hidden = type == 2 || type == 4;
        const bool mutesLocked = type >= 3;

        // Button bar: only the program, copy, link and file commands are locked.
        EXPECT_EQ(bar().btnProg->isEnabled(), !locked);
        EXPECT_EQ(bar().btnChCopy->isEnabled(), !locked);
        EXPECT_EQ(bar().btnInLink->isEnabled(), !locked);
        EXPECT_EQ(bar().openAction()->isEnabled(), !locked);
        EXPECT_EQ(bar().saveAction()->isEnabled(), !locked);
        for (QPushButton* button : {bar().btnLock, bar().btnConnect, bar().btnOut1, bar().btnOut2, bar().btnOut3,
                                    bar().btnOut4, bar().btnHelp, bar().btnDevice})
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();

        // Both output panels.
        for (CWidgetOutChannel* panel : {view().widgetOut1, view().widgetOut2})
        {
            const std::vector<QWidget*> editors = {
                panel->cbxChannelName, panel->cbxOutSource,    panel->sldrOutGain,      panel->spbxOutGain,
                panel->btnOutPhase,    panel->spbxOutEQFreq,   panel->sldrOutEQFreq,    panel->spbxOutEQGain,
                panel->sldrOutEQGain,  panel->btnOutEQBypass,  panel->spbxOutDelay,     panel->sldrOutDelay,
                panel->cbxOutDelayUnit, panel->spbxOutHPFFreq, panel->sldrOutHPFFreq,   panel->cbxHPFSlope,
                panel->spbxOutLPFFreq, panel->sldrOutLPFFreq,  panel->cbxLPFSlope,      panel->spbxOutLimitThr,
                panel->sldrOutLimitThr, panel->spbxOutLimitAtt, panel->sldrOutLimitAtt, panel->spbxOutLimitHold,
                panel->sldrOutLimitHold, panel->spbxOutLimitRel, panel->sldrOutLimitRel, panel->sldrOutEQQ,
                panel->spbxOutEQQ};
            for (QWidget* editor : editors)
                EXPECT_EQ(editor->isEnabled(), !locked) << editor->objectName().toStdString();
            EXPECT_EQ(panel->btnOutMute->isEnabled(), !mutesLocked);
            EXPECT_TRUE(panel->EQTable->isEnabled());
            EXPECT_TRUE(panel->widgetOutLevel->isEnabled());
            // The EQ type box can also be disabled while unlocked, depending on the selected band.
            // So the only failure is being enabled while locked.
            EXPECT_FALSE(panel->cbxOutEQType->isEnabled() && locked);
            for (QWidget* box : std::vector<QWidget*>{panel->spbxOutGain, panel->spbxOutDelay, panel->spbxOutEQGain,
                                                      panel->spbxOutLimitThr, panel->spbxOutHPFFreq,
                                                      panel->spbxOutLPFFreq})
                EXPECT_EQ(hiddenSpinBox(box), hidden) << box->objectName().toStdString();
            for (QWidget* box : std::vector<QWidget*>{panel->cbxOutSource, panel->cbxHPFSlope, panel->cbxLPFSlope,
                                                      panel->cbxOutEQType})
                EXPECT_EQ(hiddenComboBox(box), hidden) << box->objectName().toStdString();
            // Row 0 shows "-" in columns 1 to 3 exactly when values are hidden. Column 4 is
            // checked only under hiding, because its unhidden text depends on the band.
            for (int column = 1; column <= 3; ++column)
                EXPECT_EQ(panel->EQTable->item(0, column)->text() == QStringLiteral("-"), hidden)
                    << "column " << column;
            if (hidden)
            {
                EXPECT_EQ(panel->EQTable->item(0, 4)->text(), QStringLiteral("-"));
            }
        }

        // Input gains.
        for (CWidgetInGain* gain : {&inGainA(), &inGainB()})
        {
            EXPECT_EQ(gain->sldrInGain->isEnabled(), !locked);
            EXPECT_EQ(gain->spbxInGain->isEnabled(), !locked);
            EXPECT_EQ(hiddenSpinBox(gain->spbxInGain), hidden);
        }

        // Graph: no dragging under any lock; nothing shown under the hiding ones.
        EXPECT_EQ(graph().isEnabled(), !locked);
        // Under a hiding lock every curve disappears and its toggle button is unchecked. Otherwise
        // all four are shown and checked.
        QPushButton* const curveButtons[] = {graph().btnCh1, graph().btnCh2, graph().btnCh3, graph().btnCh4};
        for (int output = 0; output < 4; ++output)
        {
            EXPECT_EQ(graph().channelCurve(output).isVisible(), !hidden) << "curve " << output;
            EXPECT_EQ(curveButtons[output]->isChecked(), !hidden) << "button " << output;
        }
        for (int band = 0; band < 5; ++band)
            EXPECT_EQ(graph().bandPoint(band).isVisible(), !hidden);
        EXPECT_EQ(graph().highPassPoint().isVisible(), !hidden);
        EXPECT_EQ(graph().lowPassPoint().isVisible(), !hidden);
    }

    // Under a lock the user's edits go nowhere; the mute button works under types 1 and 2.
    void tryToEdit(int type)
    {
        SCOPED_TRACE(testing::Message() << "lock type " << type);
        // Frame counts since this point separate this attempt's sends from those of earlier steps.
        const std::size_t since = framesReceived();
        const int gain = outPanel().sldrOutGain->value();
        pressKeys(outPanel().sldrOutGain, Qt::Key_Up, 3);
        pressKeys(inGainA().sldrInGain, Qt::Key_Up, 3);
        // The graph is disabled under every lock, so this drag must produce no band-point frame.
        dragPoint(graph(), graph().bandPoint(2), {QPoint(200, 20)});
        QTest::mouseClick(bar().btnProg, Qt::LeftButton);
        // This click toggles mute on output 1. Only types 1 and 2 let it through.
        QTest::mouseClick(outPanel().btnOutMute, Qt::LeftButton);
        const int levels = m_watch->count(CMD_LEVELS);
        waitTicks(6);
        // The slider must not have moved, which shows the key presses were refused and not merely
        // left unsent.
        EXPECT_EQ(outPanel().sldrOutGain->value(), gain);
        EXPECT_TRUE(sends(CMD_OUT_GAIN, {}, since).empty());
        EXPECT_TRUE(sends(CMD_IN_GAIN, {}, since).empty());
        EXPECT_TRUE(sends(CMD_EQ_POINT, {}, since).empty());
        EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << "PROG opens nothing";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_watch->count(CMD_LEVELS) > levels; }, kGenerousMs))
            << "the meters go on";
        if (type <= 2)
        {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sends(CMD_OUT_MUTE, {0}, since).empty(); }, kGenerousMs));
            EXPECT_EQ(sends(CMD_OUT_MUTE, {0}, since), (std::vector<Bytes>{{0, 1}}));
            QTest::mouseClick(outPanel().btnOutMute, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return sends(CMD_OUT_MUTE, {0}, since).size() == 2; }, kGenerousMs));
        }
        else
        {
            EXPECT_TRUE(sends(CMD_OUT_MUTE, {}, since).empty());
        }
        EXPECT_EQ(device()->outputMute(0), 0);
    }
};

// Every lock type through the LOCK dialog, its effect on every panel, a refused and an
// accepted unlock, the hidden logo dialog, and quitting while connected.
TEST_F(LockJourney, EachLockTypeFreezesThePanelsUntilTheRightPasswordUnlocks)
{
    // Gives the unlocked baseline that every type later returns to.
    connectDevice();
    expectLockEffects(0);

    for (int type = 1; type <= 4; ++type)
    {
        const QString password = QStringLiteral("pw%1!").arg(type);
        lockWithDialog(type, password);
        EXPECT_EQ(sim().lockType(), type);
        EXPECT_EQ(sim().password(), password.toStdString());
        EXPECT_EQ(device()->lockState(), type);
        expectLockEffects(type);
        tryToEdit(type);

        // Only type 4 also tries a wrong password. The lock type and every panel effect must stay
        // as they were.
        if (type == 4)
        {
            unlockWithDialog(type, QStringLiteral("nope"), false);
            EXPECT_EQ(sim().lockType(), type);
            expectLockEffects(type);
        }
        unlockWithDialog(type, password, true);
        EXPECT_EQ(sim().lockType(), 0);
        expectLockEffects(0);
    }
    for (const QString& text : statusTexts())
        EXPECT_FALSE(text.contains(QLatin1String("pw"))) << "a password in a status text";

    // Unlocked again, edits flow.
    std::size_t since = framesReceived();
    // After the last unlock, a gain change must reach the device again.
    pressKeys(outPanel().sldrOutGain, Qt::Key_Up, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sends(CMD_OUT_GAIN, {0}, since).empty(); }, kGenerousMs));

    // Ctrl held, W, R, E, N over the graph: the logo dialog of the device view.
    since = framesReceived();
    bool shown = false;
    // Queued before the key sequence because the dialog opens modally from inside
    // typeWithCtrlHeld.
    m_pilot->expect([&](QWidget* modal) {
        auto* logo = qobject_cast<CDialogLogo*>(modal);
        if (!logo)
        {
            ADD_FAILURE() << "the logo dialog opens";
            modal->close();
            return;
        }
        shown = true;
        EXPECT_EQ(logo->parentWidget(), &view());
        QTest::keyClicks(logo->edtLogo, QStringLiteral("Sonvale Q6"));
        QTest::keyClicks(logo->edtName, QStringLiteral("Stage Left"));
        QTest::mouseClick(logo->btnOk, Qt::LeftButton);
        // OK sends the texts without closing the dialog. The wait checks the simulator's second
        // text, padded with spaces to 20 characters ("Stage Left" is 10 plus 10 spaces). Cancel
        // then closes the dialog.
        EXPECT_TRUE(logo->isVisible()) << "OK leaves the dialog open";
        EXPECT_TRUE(QTest::qWaitFor([this] { return sim().logoText2() == "Stage Left          "; }, kGenerousMs));
        QTest::mouseClick(logo->btnCancel, Qt::LeftButton);
    });
    typeWithCtrlHeld(&graph(), QStringLiteral("WREN"));
    EXPECT_TRUE(shown);
    // After the dialog closes, the view's key-sequence position is back at 0, so the sequence must
    // start over.
    EXPECT_EQ(view().keyPosition(), 0);
    EXPECT_EQ(sim().logoText1(), "Sonvale Q6          ");
    // Each text line went out exactly once, from the single OK click.
    EXPECT_EQ(sends(CMD_DEVICE_TEXT1, {}, since).size(), 1u);
    EXPECT_EQ(sends(CMD_DEVICE_TEXT2, {}, since).size(), 1u);

    since = framesReceived();
    EXPECT_EQ(closeWindowAndRunUntilQuit(), 0);
    // Closing while connected sends exactly one disconnect frame and returns 0, yet the window is
    // expected to stay shown.
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(sends(CMD_DISCONNECT, {}, since).size(), 1u);
    EXPECT_FALSE(sim().isConnected());
    // Only the connect message appeared during the whole journey, and no unplanned dialog or menu
    // opened.
    EXPECT_EQ(m_pilot->messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")});
    EXPECT_TRUE(m_pilot->unexpected.isEmpty()) << m_pilot->unexpected.join(QLatin1Char(',')).toStdString();
}

} // namespace
