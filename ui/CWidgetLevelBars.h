#pragma once

#include "device/IDISPWIDGET.h"
#include "ui_WidgetLevelBars.h"

#include <QWidget>

#include <array>

class IDEVICE;

// Six level meters (inputs A and B, outputs 1 to 4). Asks the device for levels on every
// fifth tick, shows them when the device reports them and drops to zero on a disconnection.
// refresh may be called from any thread; everything else runs on the GUI thread.
class CWidgetLevelBars : public QWidget, public Ui::WidgetLevelBars, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetLevelBars(QWidget* parent = nullptr);
    ~CWidgetLevelBars() override;

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    // The six meters in form order.
    std::array<QLevelBar*, 6> meters() const;

    IDEVICE* m_device;
    int m_tickCount = 0;
};
