#pragma once

#include "device/IDISPWIDGET.h"
#include "ui/CPendingEdit.h"
#include "ui_WidgetOutChannel.h"

#include <QWidget>

#include <functional>
#include <vector>

class IDEVICE;
class QAbstractSlider;
class QSpinBox;

// Editor of the device's current output: name, source, gain, mute, phase, meter, delay,
// high-pass and low-pass filters, the five EQ bands (a table of all five and an editor for
// the selected one) and the limiter. Combo boxes, buttons and the EQ table call the device at
// once; the continuous controls record pending edits that the tick sends. Every refresh
// re-reads the current output and band and applies the device's lock.
// refresh may be called from any thread; everything else runs on the GUI thread.
class CWidgetOutChannel : public QWidget, public Ui::WidgetOutChannel, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int kBandCount = 5;

    explicit CWidgetOutChannel(QWidget* parent = nullptr);
    ~CWidgetOutChannel() override;

    // The output the edits address; every refresh sets it to the device's current output.
    void setChannel(int channel) { m_channel = channel; }
    int channel() const { return m_channel; }

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    // Sends the pending edits at once, as the tick would, while the output they were made on is
    // still the current one. The output buttons call it before they show another output.
    void sendEditsNow();

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onOutSource_changed(int value);
    void onOutGain_changed(int value);
    void onOutMute_clicked(bool checked);
    void onOutPhase_clicked(bool checked);
    void onOutDelay_changed(int value);
    void onOutDelayUnit_changed(int value);
    void onOutHPFFreq_changed(int value);
    void onOutHPFSlope_changed(int value);
    void onOutLPFFreq_changed(int value);
    void onOutLPFSlope_changed(int value);
    void onOutEQFreq_changed(int value);
    void onOutEQGain_changed(int value);
    void onOutEQQ_changed(int value);
    void onOutEQType_changed(int value);
    void onOutEQBypass_changed(bool bypass);
    void onLimitThr_changed(int value);
    void onLimitAtt_changed(int value);
    void onLimitHold_changed(int value);
    void onLimitRel_changed(int value);
    void onOutChName_changed(int value);
    void onOutEQIndex_changed(int row, int column);
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    void setUpEqTable();
    void fillComboBoxes();
    void setRanges();
    void setInitialValues();

    // The device's current band when it names one, else -1.
    int selectedBand() const;
    void recordEq(CPendingEdit (&edits)[kBandCount], int value);
    void flushEqBand(int ch, int band);
    // What the tick sends: every pending edit that differs from the device's value.
    void sendPendingEdits();
    // A choice goes to the device at once, after the pending edits: its refresh reloads a group
    // of controls, which would otherwise overwrite an edit made earlier in the same tick.
    void callNow(const std::function<void()>& call);
    // Ends holding back the panel's own refreshes and handles them in order.
    void endFlushing();

    void applyValueStyleSheets(bool hidden, int type);
    void updateEqTable(bool hidden);
    void loadValue(QSpinBox* spinBox, QAbstractSlider* knob, int code, CPendingEdit& edit,
                   bool knobFirst = false);
    void loadEqEditor(int band, int lock, bool hidden);
    // Values from outside (recall, preset, copy, another output) replace every band's pending
    // EQ values, so a tick never sends an earlier edit of a band that is not shown over them.
    void settleEqBands();
    void applyLock(int lock, int band);

    IDEVICE* m_device;
    int m_channel = 0;
    // While the panel sends (its tick, or pending edits ahead of a choice), its own refreshes
    // wait until every call went out, so reloading a group of controls for one parameter
    // cannot overwrite another's edit.
    bool m_flushing = false;
    std::vector<int> m_deferredRefreshes;

    CPendingEdit m_gain;
    CPendingEdit m_eqFreq[kBandCount];
    CPendingEdit m_eqGain[kBandCount];
    CPendingEdit m_eqQ[kBandCount];
    CPendingEdit m_delay;
    CPendingEdit m_hpfFreq;
    CPendingEdit m_lpfFreq;
    CPendingEdit m_limThreshold;
    CPendingEdit m_limAttack;
    CPendingEdit m_limHold;
    CPendingEdit m_limRelease;
};
