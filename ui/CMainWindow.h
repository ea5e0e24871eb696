#pragma once

#include "ui_MainWindow.h"

#include <QMainWindow>

class QCloseEvent;
class QTimerEvent;

// The application's one top-level window: fixed 800 x 600, titled "Sonvale V1.0", holding the
// device view. Its 150 ms timer is the heartbeat on which the panels send pending edits.
// Closing it while a device is connected disconnects first; the application then ends when
// the button bar sees the disconnection finished.
class CMainWindow : public QMainWindow, public Ui::MainWindow
{
public:
    CMainWindow();
    ~CMainWindow() override;

    static constexpr int kTickMs = 150;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
