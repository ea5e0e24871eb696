#pragma once

#include "device/IDISPWIDGET.h"
#include "ui/QUserEventFilter.h"
#include "ui_WidgetDevice.h"

#include <QPointer>
#include <QWidget>

class QEvent;
class QKeyEvent;

// The whole content of the main window: the button bar, the graph, the output-channel panels
// in a page stack (page 0 shown for the whole run), the level meters and the two input gains.
// While the device runs a long operation it swallows the user input of every descendant
// widget, dialogs open at that moment included. Ctrl + W, R, E, N opens the logo dialog while
// a device is connected, whichever control of the view has the focus: the view watches the
// application's key presses aimed at it or its controls without consuming them, so a control
// that uses a key itself (a spin box takes Ctrl+E on X11) still gets it.
class CWidgetDevice : public QWidget, public Ui::WidgetDevice, public IDISPWIDGET
{
public:
    explicit CWidgetDevice(QWidget* parent = nullptr);
    ~CWidgetDevice() override;

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;
    // Any thread: the call is posted to the GUI thread, so blocks and releases take effect in
    // the order the device made them, also when made in the GUI thread itself.
    void enableInput(bool enable) override;

    // True while the last block or release carried out was a block.
    bool isInputBlocked() const { return m_inputBlocked; }
    // The position of the next character of the key sequence (-1 before the first Ctrl press).
    int keyPosition() const { return m_keyPos; }

    static constexpr int kKeyBufferSize = 6;

    // Watches key presses for the sequence; never consumes an event.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // A key that reaches the view goes no further.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One key press of the sequence, counted once however far Qt hands it on.
    void watchKeyPress(QKeyEvent* event);
    // The sequence was typed: opens the logo dialog when a device is connected.
    void onKeySequence();
    void applyEnableInput(bool enable);
    bool sequenceTyped() const;

    char m_keyBuf[kKeyBufferSize] = {};
    int m_keyPos = -1;
    // The press last watched and the widget it was aimed at: Qt hands a press the widget does
    // not use on to its parent, and that is the same press.
    const QEvent* m_lastPress = nullptr;
    QPointer<QWidget> m_lastTarget;
    bool m_inputBlocked = false;
    QUserEventFilter m_filter;
};
