#pragma once

#include "device/IDISPWIDGET.h"
#include "ui/QUserEventFilter.h"
#include "ui_WidgetDevice.h"

#include <QWidget>

class QKeyEvent;

// The whole content of the main window: the button bar, the graph, the output-channel panels
// in a page stack (page 0 shown for the whole run), the level meters and the two input gains.
// While the device runs a long operation it swallows the user input of every descendant
// widget, dialogs open at that moment included. Ctrl + W, R, E, N opens the logo dialog while
// a device is connected.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The sequence was typed: opens the logo dialog when a device is connected.
    void onKeySequence();
    void applyEnableInput(bool enable);
    bool sequenceTyped() const;

    char m_keyBuf[kKeyBufferSize] = {};
    int m_keyPos = -1;
    bool m_inputBlocked = false;
    QUserEventFilter m_filter;
};
