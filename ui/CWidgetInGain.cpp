#include "ui/CWidgetInGain.h"

#include "device/CQuilla6.h"
#include "device/LockType.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "display/ValueCodes.h"

namespace {

IDEVICE* coreDevice()
{
    return g_core ? g_core->device() : nullptr;
}

} // namespace

CWidgetInGain::CWidgetInGain(QWidget* parent)
    : QWidget(parent), m_device(coreDevice())
{
    setupUi(this);
    m_input = 0;
    sldrInGain->setRange(0, kGainCodeMax);
    spbxInGain->setRange(0, kGainCodeMax);
    sldrInGain->setValue(kGainCodeZeroDb);
    spbxInGain->setValue(kGainCodeZeroDb);
    m_pendingGain.reset(kGainCodeZeroDb, m_input);

    connect(this, &CWidgetInGain::notifyRefresh, this, &CWidgetInGain::onRefresh,
            Qt::AutoConnection);
    connect(this, &CWidgetInGain::notifyTimeOut, this, &CWidgetInGain::onTimeOut,
            Qt::AutoConnection);
    if (m_device)
        m_device->addObserver(this);
}

CWidgetInGain::~CWidgetInGain()
{
    if (m_device)
        m_device->removeObserver(this);
}

void CWidgetInGain::setInput(int input)
{
    m_input = input;
}

void CWidgetInGain::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CWidgetInGain::timeOut()
{
    emit notifyTimeOut();
}

void CWidgetInGain::onGainChanged(int value)
{
    if (m_reloading)
        m_pendingGain.recordReload(value, m_input);
    else
        m_pendingGain.record(value, m_input);
}

bool CWidgetInGain::partnerEditWins() const
{
    return m_partner && m_partner->m_input != m_input && m_device->inputLink() != 0
           && m_partner->m_pendingGain.isLaterThan(m_pendingGain);
}

void CWidgetInGain::onTimeOut()
{
    if (!m_device || m_pendingGain.count() <= 0)
        return;
    if (partnerEditWins())
    {
        // The partner's tick sends its later edit, and the reload of this input that follows
        // settles this panel's edit, which therefore never goes out. When the partner was moved
        // back onto the device's value nothing goes out to reload this panel, so it drops its
        // edit itself and shows the device's value again.
        const int partner = m_partner->m_input;
        if (!m_partner->m_pendingGain.willSend(partner, m_device->inputGain(partner)))
        {
            loadGain();
            m_pendingGain.reset(m_device->inputGain(m_input), m_input);
        }
        return;
    }
    m_pendingGain.flush(
        m_input, [this] { return m_device->inputGain(m_input); },
        [this](int code) { m_device->setInputGain(m_input, code); });
}

void CWidgetInGain::loadGain()
{
    const int gain = m_device->inputGain(m_input);
    m_reloading = true;
    if (sldrInGain->value() != gain)
        sldrInGain->setValue(gain);
    if (spbxInGain->value() != gain)
        spbxInGain->setValue(gain);
    m_reloading = false;
    m_pendingGain.settle(gain, m_input);
}

void CWidgetInGain::onRefresh(int cmd, int arg1, int)
{
    if (!m_device)
        return;
    const int lock = m_device->lockState();

    if (cmd == CMD_LOCK || cmd == CMD_CONNECT)
    {
        const bool hidden = lockHidesValues(lock);
        spbxInGain->setStyleSheet(hidden
                                      ? QStringLiteral(" QSpinBox#spbxInGain{ color:rgb(90,90,90); } ")
                                      : QStringLiteral(" QSpinBox#spbxInGain{ color:rgb(208,208,208); } "));
    }

    // Code 7 names the input it changed (the model broadcasts the partner's too when the inputs
    // are linked); reloading on the other input's code would drop this panel's pending edit.
    const bool ownGain = cmd == CMD_IN_GAIN && arg1 == m_input;
    if (cmd == CMD_REFRESH_ALL || ownGain || cmd == CMD_RECALL_PRESET || cmd == CMD_RECALL_CHAIN)
        loadGain();

    if (cmd == CMD_LOCK)
    {
        const bool enabled = lock == LOCK_NONE;
        sldrInGain->setEnabled(enabled);
        spbxInGain->setEnabled(enabled);
    }
}
