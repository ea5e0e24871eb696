#pragma once

#include "device/IDISPWIDGET.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <tuple>
#include <vector>

class CRemoteDevice;
class QWidget;

// The application core of these tests: created once per process, before the first test, with
// the COM ports pinned to a temporary folder that is empty unless a test links a port there.
QString portsFolder();
CRemoteDevice* device();

// Puts the device image and the searcher back to a plain offline state: not connected,
// unlocked, output 1, inputs not linked, no port found.
void resetDeviceState();

// An observer of the core's device that records what it receives.
class RecordingObserver : public IDISPWIDGET
{
public:
    using Refresh = std::tuple<int, int, int>;

    RecordingObserver();
    ~RecordingObserver();

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override { ++ticks; }
    void enableInput(bool enable) override { inputs.push_back(enable); }

    int count(int cmd) const;
    bool received(int cmd, int arg1, int arg2) const;

    std::vector<Refresh> refreshes;
    int ticks = 0;
    std::vector<bool> inputs;
    // Called on every refresh after it is recorded.
    std::function<void(int, int, int)> onRefresh;
};

// Closes every modal dialog that opens while it exists (from inside the dialog's own event
// loop) and records what it showed.
class ModalCloser : public QObject
{
public:
    struct Shown
    {
        QString className;  // the C++ class, e.g. "CDialogMessage"
        QString text;       // message boxes only
        int kind = -1;      // message boxes only
        QObject* parent = nullptr;
    };

    ModalCloser();

    QList<Shown> shown;
    QStringList texts() const;

private:
    void closeModal();
    QTimer m_timer;
};
