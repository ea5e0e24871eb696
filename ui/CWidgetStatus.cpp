/*
 * Routes each status text through the widget's own signal to its label.
 */
#include "ui/CWidgetStatus.h"

CWidgetStatus::CWidgetStatus(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // AutoConnection queues the call when the emitter runs in another thread.
    connect(this, &CWidgetStatus::notifyTextChanged, this, &CWidgetStatus::onTextChanged,
            Qt::AutoConnection);
}

void CWidgetStatus::setStatusText(const QString& text)
{
    emit notifyTextChanged(text);
}

void CWidgetStatus::onTextChanged(QString text)
{
    lblStatus->setText(text);
}
