#pragma once

#include "device/ICommStatus.h"
#include "ui_WidgetStatus.h"

#include <QString>
#include <QWidget>

// The status line of the button bar: the one sink of the device link's status texts. A text
// may be set from any thread; it reaches the label in the GUI thread through the widget's own
// signal, so texts from one thread are shown in the order they were set.
class CWidgetStatus : public QWidget, public Ui::WidgetStatus, public ICommStatus
{
    Q_OBJECT

public:
    explicit CWidgetStatus(QWidget* parent = nullptr);

    // Any thread: only emits notifyTextChanged.
    void setStatusText(const QString& text) override;

signals:
    void notifyTextChanged(QString text);

protected slots:
    void onTextChanged(QString text);
};
