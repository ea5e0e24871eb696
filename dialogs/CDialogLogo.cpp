#include "dialogs/CDialogLogo.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "dialogs/DeviceText.h"

CDialogLogo::CDialogLogo(QWidget* parent, IDEVICE* device)
    : QDialog(parent, Qt::Dialog), m_device(device ? device : g_core->device())
{
    setupUi(this);
}

void CDialogLogo::onBtnOkClicked()
{
    // Bytes outside 0x20..0x7E are blanked: the wire carries nothing of 0x80 or more.
    const QByteArray logo = DeviceText::logoText(edtLogo->text());
    const QByteArray name = DeviceText::logoText(edtName->text());
    m_device->setLogoText1(logo.constData());
    m_device->setLogoText2(name.constData());
}
