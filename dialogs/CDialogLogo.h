#pragma once

#include "ui_DialogLogo.h"

#include <QDialog>

class IDEVICE;

// Sets the device's logo text and product name, 20 characters each. "OK" hands both texts
// to the device and leaves the dialog open; "Cancel" closes it. Opened by the device view.
class CDialogLogo : public QDialog, public Ui::DialogLogo
{
    Q_OBJECT

public:
    // The device is the core's unless one is given.
    explicit CDialogLogo(QWidget* parent, IDEVICE* device = nullptr);

protected slots:
    void onBtnOkClicked();

private:
    IDEVICE* m_device;
};
