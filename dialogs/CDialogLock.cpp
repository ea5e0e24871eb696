/*
 * Lets the user lock the device with a lock type and a password typed twice, or unlock it with the
 * password typed once. Device notifications reach refresh and timeOut, are re-emitted as signals
 * and handled in onRefresh, which switches between the lock and unlock layouts from lockState. The
 * chosen lock type is kept in m_lockType by onLockTypeChanged, and onBtnOkClicked turns both
 * entries into four-byte passwords before calling setLocked.
 */
#include "dialogs/CDialogLock.h"

#include "device/CQuilla6.h"
#include "device/LockType.h"
#include "device/CRemoteDevice.h"
#include "dialogs/DeviceText.h"
#include "dialogs/RuntimeForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace
{
// Object names of the lock-type buttons in type order: index i holds the button for lock type i +
// 1.
constexpr const char* kLockTypeButtons[] = {"rBtnChangesOnly", "rBtnChangesAndView",
                                            "rBtnChangesAndMutes", "rBtnEverthing"};
} // namespace

// Each widget pointer stays null when the loaded form has no child of that name.
CDialogLock::CDialogLock(QWidget* parent, IDEVICE* device)
    : QDialog(parent, Qt::Dialog), m_device(device ? device : g_core->device())
{
    QWidget* form = loadRuntimeForm(QStringLiteral(":/forms/DialogLock.ui"), this);
    auto* layout = new QVBoxLayout;
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Lock/Unlock"));

    m_btnOk = findChild<QPushButton*>(QStringLiteral("btnOk"));
    m_btnCancel = findChild<QPushButton*>(QStringLiteral("btnCancel"));
    m_gbxLockType = findChild<QGroupBox*>(QStringLiteral("gbxLockType"));
    for (int i = 0; i < kLockTypeCount; ++i)
        m_rBtnLockType[i] = findChild<QRadioButton*>(QLatin1String(kLockTypeButtons[i]));
    m_lblPasswd1 = findChild<QLabel*>(QStringLiteral("lblPasswd1"));
    m_lblPasswd2 = findChild<QLabel*>(QStringLiteral("lblPasswd2"));
    m_edtPasswd1 = findChild<QLineEdit*>(QStringLiteral("edtPasswd1"));
    m_edtPasswd2 = findChild<QLineEdit*>(QStringLiteral("edtPasswd2"));

    if (m_btnOk)
        connect(m_btnOk, &QPushButton::clicked, this, &CDialogLock::onBtnOkClicked);
    if (m_btnCancel)
        connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton* button : m_rBtnLockType)
        if (button)
            connect(button, &QRadioButton::clicked, this, &CDialogLock::onLockTypeChanged);
    // Default connections: queued when refresh is called from another thread, direct when called
    // from the GUI thread, so onRefresh may then run inside refresh itself.
    connect(this, &CDialogLock::notifyRefresh, this, &CDialogLock::onRefresh);
    connect(this, &CDialogLock::notifyTimeOut, this, &CDialogLock::onTimeOut);

    // The constructor calls onRefresh itself so that the first layout matches the device's lock
    // state before any notification arrives.
    m_device->addObserver(this);
    onRefresh(0, 0, 0);
}

CDialogLock::~CDialogLock()
{
    // Removes the observer added in the constructor.
    m_device->removeObserver(this);
}

void CDialogLock::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CDialogLock::timeOut()
{
    emit notifyTimeOut();
}

bool CDialogLock::passwordsMatch(const char* first, const char* second)
{
    // Both arguments come from DeviceText::password, which always builds exactly four bytes, so
    // memcmp never reads past either buffer.
    return std::memcmp(first, second, DeviceText::kPasswordLength) == 0;
}

void CDialogLock::onRefresh(int, int, int)
{
    const int state = m_device->lockState();
    // A state above 0 is treated as locked: the type group is disabled and the second password
    // entry and its label are hidden.
    const bool locked = state > 0;
    if (m_gbxLockType)
        m_gbxLockType->setEnabled(!locked);
    if (m_lblPasswd2)
        m_lblPasswd2->setVisible(!locked);
    if (m_edtPasswd2)
        m_edtPasswd2->setVisible(!locked);
    // The group shows the device's lock type; an unknown type leaves the choice as it was.
    if (state >= 1 && state <= kLockTypeCount && m_rBtnLockType[state - 1])
        m_rBtnLockType[state - 1]->setChecked(true);
}

void CDialogLock::onTimeOut()
{
}

void CDialogLock::onLockTypeChanged()
{
    // setChecked from onRefresh emits no clicked signal, so m_lockType follows only clicks until
    // onBtnOkClicked calls this again; with no button checked the previous type is kept, 1 at
    // start.
    for (int i = 0; i < kLockTypeCount; ++i)
    {
        if (m_rBtnLockType[i] && m_rBtnLockType[i]->isChecked())
        {
            m_lockType = i + 1;
            return;
        }
    }
}

void CDialogLock::onBtnOkClicked()
{
    const int state = m_device->lockState();
    // A missing or empty entry becomes four blanks, so two empty entries match and lock with the
    // password of four blanks.
    const QByteArray first = DeviceText::password(m_edtPasswd1 ? m_edtPasswd1->text() : QString());
    const QByteArray second = DeviceText::password(m_edtPasswd2 ? m_edtPasswd2->text() : QString());

    if (state > 0)
    {
        // Locked: the device decides whether the password unlocks it.
        m_device->setLocked(LOCK_NONE, first.constData());
        close();
    }
    else if (passwordsMatch(first.constData(), second.constData()))
    {
        // A refresh may have checked another type since the last click; the checked one counts.
        onLockTypeChanged();
        m_device->setLocked(m_lockType, first.constData());
        close();
    }
    // Entries that differ: nothing happens; the user corrects them or cancels.
}
