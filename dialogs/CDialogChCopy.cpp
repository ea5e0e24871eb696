/*
 * Lets the user pick a source and a target output, each from its own row of radio buttons, and on
 * OK asks the device to copy the source output onto the target. Choosing a number on one side
 * withdraws it from the other: that side's choice becomes -1, and its button for that number is
 * hidden and unchecked. Observer broadcasts are forwarded through signals to slots that do
 * nothing.
 */
#include "dialogs/CDialogChCopy.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "dialogs/RuntimeForm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CDialogChCopy::CDialogChCopy(QWidget* parent, IDEVICE* device)
    : QDialog(parent, Qt::Dialog), m_device(device ? device : g_core->device())
{
    QWidget* form = loadRuntimeForm(QStringLiteral(":/forms/DialogChCopy.ui"), this);
    for (int n = 1; n <= kOutputChoices; ++n)
    {
        // Form names count from 1 and the arrays from 0; a button the form lacks stays null, and
        // every later use checks for that.
        m_rBtnSource[n - 1] = findChild<QRadioButton*>(QStringLiteral("rBtnSrcOut%1").arg(n));
        m_rBtnTarget[n - 1] = findChild<QRadioButton*>(QStringLiteral("rBtnTagOut%1").arg(n));
    }
    auto* layout = new QVBoxLayout;
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Channel Copy"));

    m_btnOk = findChild<QPushButton*>(QStringLiteral("btnOk"));
    m_btnCancel = findChild<QPushButton*>(QStringLiteral("btnCancel"));
    if (m_btnOk)
        connect(m_btnOk, &QPushButton::clicked, this, &CDialogChCopy::onChannelCopy);
    if (m_btnCancel)
        connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (int i = 0; i < kOutputChoices; ++i)
    {
        if (m_rBtnSource[i])
            connect(m_rBtnSource[i], &QRadioButton::clicked, this, &CDialogChCopy::onSourceIndexChanged);
        if (m_rBtnTarget[i])
            connect(m_rBtnTarget[i], &QRadioButton::clicked, this, &CDialogChCopy::onTargetIndexChanged);
    }
    connect(this, &CDialogChCopy::notifyRefresh, this, &CDialogChCopy::onRefresh);
    connect(this, &CDialogChCopy::notifyTimeOut, this, &CDialogChCopy::onTimeOut);

    m_device->addObserver(this);
}

CDialogChCopy::~CDialogChCopy()
{
    m_device->removeObserver(this);
}

void CDialogChCopy::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CDialogChCopy::timeOut()
{
    emit notifyTimeOut();
}

void CDialogChCopy::onRefresh(int, int, int)
{
}

void CDialogChCopy::onTimeOut()
{
}

// Returns the lowest checked index, or -1 when nothing is checked.
int CDialogChCopy::firstChecked(QRadioButton* const (&buttons)[kOutputChoices])
{
    for (int i = 0; i < kOutputChoices; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return i;
    return -1;
}

void CDialogChCopy::onSourceIndexChanged()
{
    const int chosen = firstChecked(m_rBtnSource);
    if (chosen >= 0)
    {
        m_source = chosen;
        // For example, choosing source 2 while the target is 2 sets the target to -1, and
        // updateChoices then hides and unchecks target button 2.
        if (m_target == chosen)
            m_target = -1;
    }
    updateChoices();
}

void CDialogChCopy::onTargetIndexChanged()
{
    const int chosen = firstChecked(m_rBtnTarget);
    if (chosen >= 0)
    {
        m_target = chosen;
        if (m_source == chosen)
            m_source = -1;
    }
    updateChoices();
}

void CDialogChCopy::updateChoices()
{
    for (int i = 0; i < kOutputChoices; ++i)
    {
        showChoice(m_rBtnTarget[i], m_source != i);
        showChoice(m_rBtnSource[i], m_target != i);
    }
}

// A hidden choice is also unchecked: the choice it stood for was dropped, and it must not
// look chosen when it shows again.
void CDialogChCopy::showChoice(QRadioButton* button, bool shown)
{
    if (!button)
        return;
    if (!shown && button->isChecked())
    {
        // An auto-exclusive button cannot be unchecked while it is exclusive.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    button->setVisible(shown);
}

void CDialogChCopy::onChannelCopy()
{
    // Both sides must be chosen; otherwise OK leaves the dialog open.
    if (m_source < 0 || m_target < 0)
        return;
    m_device->copyOutput(m_source, m_target);
    close();
}
