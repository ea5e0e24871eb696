#pragma once

#include "device/IDISPWIDGET.h"
#include "device/ProgramBlock.h"
#include "display/CAudioCurve.h"
#include "display/CChannelCalculator.h"
#include "display/CCoordinateCalculator.h"
#include "display/CCoordinateCurve.h"
#include "display/CHoverPoint.h"
#include "display/CPEQCalculator.h"
#include "display/CXoverCalculator.h"
#include "ui_WidgetGraph.h"

#include <QWidget>

class CRemoteDevice;

// The frequency-response panel: the curves of outputs 1..4 on a grid, and for the current
// output seven draggable points (EQ bands "1".."5", high-pass "H", low-pass "L"). A drag
// writes the model at once without sending; the tick sends what changed, at most once per
// tick per item, for the output that was dragged. Refreshes recompute only what their code
// names. GUI thread only; refreshes from elsewhere arrive through notifyRefresh.
class CWidgetGraph : public QWidget, public Ui::WidgetGraph, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int kCurveCount = 4;

    // Works on the core's device.
    explicit CWidgetGraph(QWidget* parent = nullptr);
    // Works on the given device, which must outlive the panel.
    explicit CWidgetGraph(CRemoteDevice* device, QWidget* parent = nullptr);
    ~CWidgetGraph() override;

    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    // Read access for the tests and the benchmark.
    const CAudioCurve& channelCurve(int output) const { return m_channelCurves[output]; }
    const CChannelCalculator& channelSum(int output) const { return m_channelSums[output]; }
    const CHoverPoint& bandPoint(int band) const { return m_bandPoints[band]; }
    const CHoverPoint& highPassPoint() const { return m_highPassPoint; }
    const CHoverPoint& lowPassPoint() const { return m_lowPassPoint; }
    const CCoordinateCalculator& axis() const { return m_axis; }

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void hoverPointActived(CHoverPoint* pHoverPoint);
    void hoverPointMoved(CHoverPoint* pHoverPoint);
    void hoverWheelUp(CHoverPoint* pHoverPoint);
    void hoverWheelDown(CHoverPoint* pHoverPoint);
    void on_btnCh1_clicked(bool checked);
    void on_btnCh2_clicked(bool checked);
    void on_btnCh3_clicked(bool checked);
    void on_btnCh4_clicked(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool hasCurve(int output) { return output >= 0 && output < kCurveCount; }

    void setUpCalculators();
    void setUpCurves();
    void setUpPoints();

    void applyLock();
    void showCurve(int output, bool checked);

    void updateBand(int output, int band);
    void updateBands(int output);
    void updateHighPass(int output);
    void updateLowPass(int output);
    void render(int output);
    void placeBandPoint(int band);
    void placeBandPoints();
    void placeHighPass();
    void placeLowPass();
    // The stereo partner whose curve follows a linked edit of the current output, or -1.
    int partner() const;

    void refreshBand();
    void refreshCurrentOutput();
    void refreshHighPass();
    void refreshLowPass();
    void refreshAll();
    void refreshCopy(int output);

    // A band's last-sent pair is forgotten when anything but this panel's own drag moved the
    // band away from it, so the next drag of the band is sent whatever its value.
    void forgetOverriddenSends();
    // Values from outside (recall, preset, copy) replace what an output's drags wrote into the
    // model; moves of that output not yet sent are dropped, so no tick sends over them.
    void forgetPendingDrags(int output);
    void sendBands();

    int bandOf(const CHoverPoint* point) const;

    CRemoteDevice* m_device;

    CCoordinateCalculator m_axis;
    CCoordinateCurve m_grid;
    CAudioCurve m_channelCurves[kCurveCount];
    bool m_curveShown[kCurveCount];
    CChannelCalculator m_channelSums[kCurveCount];
    CPEQCalculator m_bandCalcs[kCurveCount][kEqBandCount];
    CXoverCalculator m_highPassCalcs[kCurveCount];
    CXoverCalculator m_lowPassCalcs[kCurveCount];
    CHoverPoint m_bandPoints[kEqBandCount];
    CHoverPoint m_highPassPoint;
    CHoverPoint m_lowPassPoint;

    // Per output and band: what this panel sent last, and drag moves the tick has not yet
    // worked off. Per output: filter drag moves not yet sent.
    int m_lastSentFreq[kOutputCount][kEqBandCount];
    int m_lastSentGain[kOutputCount][kEqBandCount];
    int m_bandPending[kOutputCount][kEqBandCount];
    int m_hpfPending[kOutputCount];
    int m_lpfPending[kOutputCount];

    // The band this panel is writing from a drag at this moment (output, band), or -1.
    int m_draggingOutput = -1;
    int m_draggingBand = -1;
};
