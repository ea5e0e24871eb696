#pragma once

#include "device/IDISPWIDGET.h"

#include <QDialog>

class IDEVICE;
class QPushButton;
class QRadioButton;

// Copies the settings of one output to another: the user picks a source and a target among
// outputs 1 to 4 (the output chosen on one side is hidden on the other), and "Ok" copies and
// closes. Outputs count from 0 here, as in the device.
class CDialogChCopy : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int kOutputChoices = 4;

    // The device is the core's unless one is given.
    explicit CDialogChCopy(QWidget* parent, IDEVICE* device = nullptr);
    ~CDialogChCopy() override;

    // Any thread: turned into signals handled in the GUI thread.
    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    // The chosen outputs, 0 to 3, or -1 when none is chosen.
    int source() const { return m_source; }
    int target() const { return m_target; }

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

protected slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onSourceIndexChanged();
    void onTargetIndexChanged();
    void onChannelCopy();

private:
    void updateChoices();
    static void showChoice(QRadioButton* button, bool shown);
    static int firstChecked(QRadioButton* const (&buttons)[kOutputChoices]);

    IDEVICE* m_device;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QRadioButton* m_rBtnSource[kOutputChoices] = {};
    QRadioButton* m_rBtnTarget[kOutputChoices] = {};
    int m_source = -1;
    int m_target = -1;
};
