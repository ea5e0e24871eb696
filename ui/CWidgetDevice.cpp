#include "ui/CWidgetDevice.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "dialogs/CDialogLogo.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetInGain.h"
#include "ui/CWidgetOutChannel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>

#include <cstring>

namespace {

const char kLogoSequence[] = "WREN";
constexpr int kSequenceLength = 4;

bool isLetterOrDigit(int key)
{
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

} // namespace

CWidgetDevice::CWidgetDevice(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    widgetInGain1->setInput(0);
    widgetInGain2->setInput(1);
    widgetInGain1->setLinkPartner(widgetInGain2);
    widgetInGain2->setLinkPartner(widgetInGain1);
    // The output panels send what is pending before an output button changes the output, as
    // they do before any choice of their own, so the edit reaches the output it was made on.
    for (CWidgetOutChannel* panel : {widgetOut1, widgetOut2})
        connect(widgetButtons, &CWidgetButtons::outputAboutToChange, panel, &CWidgetOutChannel::sendEditsNow);
    m_keyPos = -1;
    QCoreApplication::instance()->installEventFilter(this);
    g_core->device()->addObserver(this);
}

CWidgetDevice::~CWidgetDevice()
{
    QCoreApplication::instance()->removeEventFilter(this);
    g_core->device()->removeObserver(this);
}

void CWidgetDevice::refresh(int, int, int)
{
}

void CWidgetDevice::timeOut()
{
}

void CWidgetDevice::enableInput(bool enable)
{
    QMetaObject::invokeMethod(this, [this, enable] { applyEnableInput(enable); }, Qt::QueuedConnection);
}

// Installing a filter twice keeps one entry, and one removal takes it away.
void CWidgetDevice::applyEnableInput(bool enable)
{
    m_inputBlocked = !enable;
    const QList<QWidget*> descendants = findChildren<QWidget*>();
    for (QWidget* widget : descendants)
    {
        if (enable)
            widget->removeEventFilter(&m_filter);
        else
            widget->installEventFilter(&m_filter);
    }
}

bool CWidgetDevice::sequenceTyped() const
{
    return m_keyPos == kSequenceLength && std::memcmp(m_keyBuf, kLogoSequence, kSequenceLength) == 0;
}

// Presses aimed at another window (a dialog) do not count; nor do presses while input is
// blocked, which the controls never see. Only widgets' events are looked at: as an
// application-wide filter this also sees the events the engines' worker threads post to the
// hand-over object (CGuiThreadHandoff), which states their order to the thread sanitizer only
// when it handles them; the filter leaves them unread.
bool CWidgetDevice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType() && event->type() == QEvent::KeyPress && !m_inputBlocked)
    {
        QWidget* target = static_cast<QWidget*>(watched);
        if (target == this || isAncestorOf(target))
        {
            const bool handedOn = event == m_lastPress && m_lastTarget && target == m_lastTarget->parentWidget();
            m_lastPress = event;
            m_lastTarget = target;
            if (!handedOn)
                watchKeyPress(static_cast<QKeyEvent*>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CWidgetDevice::keyPressEvent(QKeyEvent*)
{
}

void CWidgetDevice::watchKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Control)
    {
        m_keyPos = 0;
        return;
    }
    if (event->modifiers() != Qt::ControlModifier)
        return;

    if (isLetterOrDigit(key))
    {
        if (m_keyPos >= 0 && m_keyPos < kKeyBufferSize)
            m_keyBuf[m_keyPos] = static_cast<char>(key);
        ++m_keyPos;
    }
    if (sequenceTyped())
    {
        m_keyPos = 0;
        onKeySequence();
    }
}

void CWidgetDevice::onKeySequence()
{
    if (g_core->device()->isConnected() <= 0)
        return;
    CDialogLogo* dialog = new CDialogLogo(this);
    dialog->exec();
    delete dialog;
}
