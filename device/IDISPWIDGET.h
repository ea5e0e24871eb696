#pragma once

// Observer of a device: panels and dialogs that show device state implement it and register
// with IDEVICE::addObserver. Broadcasts reach observers on the GUI thread.
class IDISPWIDGET
{
public:
    // Something in the device image changed; cmd is a CommandCode, the arguments say what.
    virtual void refresh(int cmd, int arg1, int arg2) = 0;
    // The main window's 150 ms tick.
    virtual void timeOut() = 0;
    // False while user input must be blocked (device search, long device operations).
    virtual void enableInput(bool enable) { (void)enable; }
};
