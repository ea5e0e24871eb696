#pragma once

#include "device/IDISPWIDGET.h"
#include "ui/CPendingEdit.h"
#include "ui_WidgetInGain.h"

#include <QPointer>
#include <QWidget>

class IDEVICE;

// Gain of one device input: a spin box over a vertical slider, both on GainCode 0..92. The
// controls only record the edit; the tick sends it when it differs from the device's value.
// refresh may be called from any thread; everything else runs on the GUI thread.
class CWidgetInGain : public QWidget, public Ui::WidgetInGain, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetInGain(QWidget* parent = nullptr);
    ~CWidgetInGain() override;

    // 0 = input A, 1 = input B; the next refresh loads the controls.
    void setInput(int input);
    int input() const { return m_input; }
    // The panel of the other input. While the inputs are linked the device copies one input's
    // gain to the other, so of two edits pending at a tick only the one moved last counts: it
    // goes out, or, when it ended on the device's value, nothing goes out.
    void setLinkPartner(CWidgetInGain* partner) { m_partner = partner; }
    const CPendingEdit& pendingGain() const { return m_pendingGain; }

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onGainChanged(int value);
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    // True while linked and the partner was moved after this panel: sending this panel's edit
    // would overwrite the partner's, or reload the partner and lose its edit.
    bool partnerEditWins() const;
    // Puts the device's gain into the controls and settles the pending edit on it.
    void loadGain();

    IDEVICE* m_device;
    int m_input = 0;
    CPendingEdit m_pendingGain;
    bool m_reloading = false; // loadGain is putting the device's value into the controls
    QPointer<CWidgetInGain> m_partner;
};
