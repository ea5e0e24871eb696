#include "ui/CMainWindow.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"

#include <QCloseEvent>

CMainWindow::CMainWindow()
    : QMainWindow(nullptr)
{
    setupUi(this);
    startTimer(kTickMs);
}

CMainWindow::~CMainWindow() = default;

void CMainWindow::timerEvent(QTimerEvent*)
{
    g_core->device()->timeOutObservers();
}

// While connected the window stays open until the disconnection has finished.
void CMainWindow::closeEvent(QCloseEvent* event)
{
    IDEVICE* device = g_core->device();
    if (device->isConnected() > 0)
    {
        device->quitDevice();
        event->ignore();
    }
}
