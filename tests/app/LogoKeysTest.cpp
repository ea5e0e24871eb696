#include "DesktopPlatform.h"
#include "ShellTestSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetOutChannel.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Ctrl + W, R, E, N opens the logo dialog whichever control of the main window has the focus,
// and the control still gets every key. The keys enter through the window as the platform
// delivers them (shortcut override first, then the press to the focus widget), so on X11 a
// spin box takes Ctrl+E for itself as it does for a user.
namespace {

constexpr int kGenerousMs = 60000;

// Counts the key presses that reach one widget.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QObject* watched) : m_watched(watched) { watched->installEventFilter(this); }
    ~PressCounter() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
    int presses = 0;

private:
    QPointer<QObject> m_watched;
};

class LogoKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (x11RunWithoutServer())
            GTEST_SKIP() << "no X server: xvfb-run is not installed";
        resetDeviceState();
        applyApplicationFont();
        m_window = std::make_unique<CMainWindow>();
        showMainWindow(m_window.get());
        activate();
    }
    void TearDown() override
    {
        m_window.reset();
        resetDeviceState();
    }

    // The main window active again, also after a dialog of its own has closed.
    void activate()
    {
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), kGenerousMs));
    }
    CWidgetDevice* view() const { return m_window->widget; }
    CWidgetOutChannel* outChannel() const { return view()->widgetOut1; }

    // One key press or release through the window. QTest's key clicks press Ctrl anew before
    // each key, which would start the sequence anew; a user holds it down once.
    void key(bool press, int code, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::simulateEvent(m_window->windowHandle(), press, code, modifiers, QString(), false);
    }
    void click(int code, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        key(true, code, modifiers);
        key(false, code, modifiers);
    }
    // Ctrl held down while W, R, E and N are typed.
    void typeSequence()
    {
        key(true, Qt::Key_Control, Qt::NoModifier);
        for (int letter : {Qt::Key_W, Qt::Key_R, Qt::Key_E, Qt::Key_N})
            click(letter);
        key(false, Qt::Key_Control, Qt::NoModifier);
    }

    std::unique_ptr<CMainWindow> m_window;
};

TEST_F(LogoKeys, SequenceOpensTheLogoDialogWhateverHasTheFocus)
{
    struct Row
    {
        const char* name;
        std::function<QWidget*()> control;
        bool clickInto;
    };
    const Row rows[] = {
        {"EQ frequency spin box", [this] { return outChannel()->spbxOutEQFreq; }, true},
        {"delay spin box", [this] { return outChannel()->spbxOutDelay; }, true},
        {"input gain spin box", [this] { return view()->widgetInGain1->spbxInGain; }, true},
        {"EQ table", [this] { return outChannel()->EQTable; }, true},
        {"source combo box", [this] { return outChannel()->cbxOutSource; }, false},
        {"output button", [this] { return view()->widgetButtons->btnOut1; }, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(activate());
        QWidget* control = row.control();
        if (row.clickInto)
            QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        else
            control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }, kGenerousMs));

        // On X11 the spin box's line edit takes Ctrl+E (end of line) for itself.
        if (auto* spin = qobject_cast<QSpinBox*>(control); spin && onX11())
        {
            QLineEdit* edit = spin->findChild<QLineEdit*>();
            click(Qt::Key_Home, Qt::NoModifier);
            ASSERT_EQ(edit->cursorPosition(), 0);
            click(Qt::Key_E);
            EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << "Ctrl+E moves to the end of the line";
        }

        device()->model()->setConnected(1);
        PressCounter counter(QApplication::focusWidget());
        ModalCloser closer;
        typeSequence();
        ASSERT_EQ(closer.shown.size(), 1);
        EXPECT_EQ(closer.shown[0].className, QStringLiteral("CDialogLogo"));
        EXPECT_EQ(closer.shown[0].parent, view());
        EXPECT_EQ(counter.presses, 5) << "the control gets Ctrl, W, R, E and N all the same";
        EXPECT_EQ(view()->keyPosition(), 0);
        device()->model()->setConnected(0);
    }
}

TEST_F(LogoKeys, OnePressHandedOnToTheParentsCountsOnce)
{
    // Ctrl + W, W, R, E, N: the second W makes five letters, so nothing opens. A press that
    // the focused spin box passes on to its parents must not count at each of them.
    QSpinBox* spin = outChannel()->spbxOutLimitThr;
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, spin->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([spin] { return spin->hasFocus(); }, kGenerousMs));
    device()->model()->setConnected(1);
    ModalCloser closer;
    key(true, Qt::Key_Control, Qt::NoModifier);
    click(Qt::Key_W);
    EXPECT_EQ(view()->keyPosition(), 1);
    for (int letter : {Qt::Key_W, Qt::Key_R, Qt::Key_E, Qt::Key_N})
        click(letter);
    key(false, Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(closer.shown.isEmpty());
    EXPECT_EQ(view()->keyPosition(), 5);
}

TEST_F(LogoKeys, TypingIntoASpinBoxStillWorks)
{
    QSpinBox* spin = view()->widgetInGain1->spbxInGain;
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, spin->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([spin] { return spin->hasFocus(); }, kGenerousMs));
    const int before = spin->value();
    ASSERT_LT(before, spin->maximum());
    click(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(spin->value(), before + 1);

    // The sequence typed offline opens nothing and leaves the box as it was.
    ModalCloser closer;
    typeSequence();
    EXPECT_TRUE(closer.shown.isEmpty());
    EXPECT_EQ(view()->keyPosition(), 0);
    EXPECT_EQ(spin->value(), before + 1);
    click(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(spin->value(), before);
}

TEST_F(LogoKeys, PressesInADialogDoNotCount)
{
    // A dialog is another window: its keys are the dialog's own.
    QDialog dialog(view()->widgetButtons);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    edit->setFocus();
    QWindow* window = dialog.windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::simulateEvent(window, true, Qt::Key_Control, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(window, true, Qt::Key_W, Qt::ControlModifier, QString(), false);
    EXPECT_EQ(view()->keyPosition(), -1);
}

} // namespace
