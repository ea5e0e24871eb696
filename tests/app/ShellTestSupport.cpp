/*
 * Sets up the process-wide core shared by the shell tests and the helpers built on it. A gtest
 * global environment loads the resources, creates a temporary folder, points SONVALE_PORTS at it
 * and creates the core before any test, then deletes both after the last test. RecordingObserver
 * registers with the core's device for its lifetime and keeps every refresh it receives.
 * ModalCloser polls for an active modal dialog, records its class, parent and, for message boxes,
 * text and kind, then rejects it.
 */
#include "ShellTestSupport.h"

#include "device/CDeviceSearcher.h"
#include "device/CLocalDevice.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "dialogs/CDialogChCopy.h"
#include "dialogs/CDialogLock.h"
#include "dialogs/CDialogLogo.h"
#include "dialogs/CDialogProg.h"
#include "resources/SonvaleResources.h"
#include "ui/CDialogMessage.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

QTemporaryDir* g_portsFolder = nullptr;

class CoreEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initSonvaleResources();
        g_portsFolder = new QTemporaryDir;
        ASSERT_TRUE(g_portsFolder->isValid());
        // The variable is set before the core is created.
        qputenv("SONVALE_PORTS", g_portsFolder->path().toLocal8Bit());
        g_core = new CQuilla6;
    }
    void TearDown() override
    {
        // The core is deleted before the folder its ports were pointed at.
        delete g_core;
        g_core = nullptr;
        delete g_portsFolder;
        g_portsFolder = nullptr;
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

// The first matching class in the listed order wins; any other widget falls back to its
// meta-object's class name.
QString classNameOf(QWidget* widget)
{
    if (dynamic_cast<CDialogMessage*>(widget))
        return QStringLiteral("CDialogMessage");
    if (dynamic_cast<CDialogLogo*>(widget))
        return QStringLiteral("CDialogLogo");
    if (dynamic_cast<CDialogLock*>(widget))
        return QStringLiteral("CDialogLock");
    if (dynamic_cast<CDialogProg*>(widget))
        return QStringLiteral("CDialogProg");
    if (dynamic_cast<CDialogChCopy*>(widget))
        return QStringLiteral("CDialogChCopy");
    return QString::fromLatin1(widget->metaObject()->className());
}

} // namespace

QString portsFolder()
{
    return g_portsFolder->path();
}

CRemoteDevice* device()
{
    return g_core->device();
}

void resetDeviceState()
{
    CLocalDevice* model = device()->model();
    model->setConnected(0);
    model->setLocked(0, nullptr);
    model->setCurrentOutput(0);
    model->setInputLink(0);
    g_core->deviceSearcher()->setCurrentPort(0);
}

RecordingObserver::RecordingObserver()
{
    device()->addObserver(this);
}

RecordingObserver::~RecordingObserver()
{
    device()->removeObserver(this);
}

void RecordingObserver::refresh(int cmd, int arg1, int arg2)
{
    refreshes.emplace_back(cmd, arg1, arg2);
    // onRefresh runs only when set, and only after the refresh is already stored in refreshes.
    if (onRefresh)
        onRefresh(cmd, arg1, arg2);
}

int RecordingObserver::count(int cmd) const
{
    return int(std::count_if(refreshes.begin(), refreshes.end(),
                             [cmd](const Refresh& r) { return std::get<0>(r) == cmd; }));
}

bool RecordingObserver::received(int cmd, int arg1, int arg2) const
{
    // All three values must match exactly.
    return std::find(refreshes.begin(), refreshes.end(), Refresh(cmd, arg1, arg2)) != refreshes.end();
}

ModalCloser::ModalCloser()
{
    // A 5 ms interval keeps each dialog open only briefly.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalCloser::closeModal);
    m_timer.start();
}

QStringList ModalCloser::texts() const
{
    QStringList result;
    for (const Shown& s : shown)
        result << s.text;
    return result;
}

void ModalCloser::closeModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    // Modal widgets that are not dialogs, and dialogs already hidden, are skipped, so a dialog is
    // recorded once even if the timer fires again before it goes away.
    if (!dialog || !dialog->isVisible())
        return;
    Shown entry;
    entry.className = classNameOf(dialog);
    entry.parent = dialog->parent();
    if (auto* box = dynamic_cast<CDialogMessage*>(dialog))
    {
        entry.text = box->text();
        entry.kind = box->kind();
    }
    shown << entry;
    // Rejecting ends the dialog's exec() with a rejected result.
    dialog->reject();
}
