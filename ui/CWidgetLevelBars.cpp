/*
 * Shows six level meters for the device's two inputs and four outputs. The constructor takes the
 * device from g_core once and registers the panel as its observer; the destructor removes it. The
 * observer calls refresh and timeOut only emit signals, and onRefresh and onTimeOut do the work on
 * the widget's own thread. onTimeOut asks the device for levels, and the CMD_LEVELS refresh that
 * answers copies them into the meters.
 */
#include "ui/CWidgetLevelBars.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"

namespace {

constexpr int kTicksPerRequest = 5;
constexpr int kLevelMax = 7;

IDEVICE* coreDevice()
{
    // With no core the panel has no device, so it never asks for levels and only a disconnection
    // refresh changes the meters.
    return g_core ? g_core->device() : nullptr;
}

} // namespace

CWidgetLevelBars::CWidgetLevelBars(QWidget* parent)
    : QWidget(parent), m_device(coreDevice())
{
    setupUi(this);
    m_tickCount = 0;
    for (QLevelBar* bar : meters())
    {
        // Every meter runs 0..7, the scale the device's level values are shown on.
        bar->setRange(0, kLevelMax);
        bar->addColor(5, Qt::green);
        bar->addColor(6, Qt::yellow);
        bar->addColor(7, Qt::red);
    }
    // With an automatic connection, a refresh emitted on another thread is queued to this widget's
    // thread, while one emitted on the widget's own thread runs at once.
    connect(this, &CWidgetLevelBars::notifyRefresh, this, &CWidgetLevelBars::onRefresh,
            Qt::AutoConnection);
    connect(this, &CWidgetLevelBars::notifyTimeOut, this, &CWidgetLevelBars::onTimeOut,
            Qt::AutoConnection);
    if (m_device)
        m_device->addObserver(this);
}

CWidgetLevelBars::~CWidgetLevelBars()
{
    if (m_device)
        m_device->removeObserver(this);
}

std::array<QLevelBar*, 6> CWidgetLevelBars::meters() const
{
    return {levelBar_in1, levelBar_in2, levelBar_out1, levelBar_out2, levelBar_out3, levelBar_out4};
}

void CWidgetLevelBars::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CWidgetLevelBars::timeOut()
{
    // The counter runs 1, 2, 3, 4, 0, so only the fifth, tenth and later fifth ticks request
    // levels.
    m_tickCount = (m_tickCount + 1) % kTicksPerRequest;
    if (m_tickCount == 0)
        emit notifyTimeOut();
}

void CWidgetLevelBars::onTimeOut()
{
    if (m_device)
        m_device->requestLevels();
}

void CWidgetLevelBars::onRefresh(int cmd, int, int)
{
    if (cmd == CMD_DISCONNECT)
    {
        // Any other code, and both arguments, are ignored.
        for (QLevelBar* bar : meters())
            bar->setValue(0);
    }
    else if (cmd == CMD_LEVELS && m_device)
    {
        levelBar_in1->setValue(m_device->inputLevel(0));
        levelBar_in2->setValue(m_device->inputLevel(1));
        levelBar_out1->setValue(m_device->outputLevel(0));
        levelBar_out2->setValue(m_device->outputLevel(1));
        levelBar_out3->setValue(m_device->outputLevel(2));
        levelBar_out4->setValue(m_device->outputLevel(3));
    }
}
