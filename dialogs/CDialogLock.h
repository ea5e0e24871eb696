#pragma once

#include "device/IDISPWIDGET.h"

#include <QDialog>

class IDEVICE;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Locks the device with a lock type and a four-character password typed twice, or, while
// it is locked, unlocks it with the password typed once. The mode follows the device's lock
// state at every refresh. The password is built on each "Ok" and never kept or shown.
class CDialogLock : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    // The device is the core's unless one is given.
    explicit CDialogLock(QWidget* parent, IDEVICE* device = nullptr);
    ~CDialogLock() override;

    // Any thread: turned into signals handled in the GUI thread.
    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    // True when the four bytes agree position by position.
    static bool passwordsMatch(const char* first, const char* second);

    // The lock type chosen with the radio buttons, 1 to 4.
    int lockType() const { return m_lockType; }

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

protected slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onLockTypeChanged();
    void onBtnOkClicked();

private:
    static constexpr int kLockTypeCount = 4;

    IDEVICE* m_device;
    QGroupBox* m_gbxLockType = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    // Lock types 1 to 4 at indices 0 to 3.
    QRadioButton* m_rBtnLockType[kLockTypeCount] = {};
    QLineEdit* m_edtPasswd1 = nullptr;
    QLineEdit* m_edtPasswd2 = nullptr;
    QLabel* m_lblPasswd1 = nullptr;
    QLabel* m_lblPasswd2 = nullptr;
    int m_lockType = 1;
};
