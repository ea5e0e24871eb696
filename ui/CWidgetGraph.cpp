/*
 * Draws the frequency response of four outputs on a grid and lets the user drag the current
 * output's EQ band points and its high-pass and low-pass points. Each output's curve reads a
 * channel sum that combines that output's band calculators and its two crossover calculators,
 * while the draggable points are placed through the shared axis. Device broadcasts arrive through
 * refresh, whose signal runs onRefresh on the GUI thread; onRefresh recomputes only the
 * calculators its code names, re-renders those curves and moves the points. A drag writes the
 * model at once and counts a pending move, and onTimeOut later sends what changed for the output
 * that was dragged.
 */
#include "ui/CWidgetGraph.h"

#include "device/CQuilla6.h"
#include "device/LockType.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "display/ValueCodes.h"
#include "ui/CGraphDragMap.h"

#include <QColor>

namespace {

// Output o draws in colour o; the last two belong to no curve.
const QColor kCurveColors[6] = {QColor(Qt::red),    QColor(Qt::green), QColor(Qt::blue),
                                QColor(Qt::yellow), QColor(Qt::cyan),  QColor(Qt::magenta)};

const QColor kGridColor(91, 103, 103);
// The one dB range given to the axis and to every calculator, so curves and points use the same
// vertical scale.
constexpr double kDbLow = -40.0;
constexpr double kDbHigh = 20.0;
constexpr double kCurveLineAlpha = 0.15;
constexpr int kCurveLineWidth = 2;
constexpr double kCurveFillAlpha = 0.1;

const char* const kPointActiveImage = ":/graph/images/hoverPoint_active.png";
const char* const kPointInactiveImage = ":/graph/images/hoverPoint_inactive.png";

// The starting last-sent frequency; because the starting gain is kNothingSent, the pair never
// matches the model, so each band's first drag is sent.
constexpr int kFirstSentFreq = 238;
// A last-sent gain that matches no model value: the band's next drag is sent.
constexpr int kNothingSent = -1;

} // namespace

// Delegates to the device constructor with the core's device.
CWidgetGraph::CWidgetGraph(QWidget* parent) : CWidgetGraph(g_core->device(), parent)
{
}

CWidgetGraph::CWidgetGraph(CRemoteDevice* device, QWidget* parent) : QWidget(parent), m_device(device)
{
    setupUi(this);
    setUpCalculators();
    setUpCurves();
    setUpPoints();

    // Every curve starts shown; applyLock hides a curve only when the lock hides values or its
    // button was unchecked.
    for (bool& shown : m_curveShown)
        shown = true;
    for (int o = 0; o < kOutputCount; ++o) {
        for (int k = 0; k < kEqBandCount; ++k) {
            m_lastSentFreq[o][k] = kFirstSentFreq;
            m_lastSentGain[o][k] = kNothingSent;
            m_bandPending[o][k] = 0;
        }
        m_hpfPending[o] = 0;
        m_lpfPending[o] = 0;
    }

    // Default connections: a refresh or tick from a worker thread is queued to the GUI thread, and
    // one from the GUI thread runs at once.
    connect(this, &CWidgetGraph::notifyRefresh, this, &CWidgetGraph::onRefresh);
    connect(this, &CWidgetGraph::notifyTimeOut, this, &CWidgetGraph::onTimeOut);
    connect(widgetCurve, &CCurveWidget::hoverMoved, this, &CWidgetGraph::hoverPointMoved);
    connect(widgetCurve, &CCurveWidget::hoverActived, this, &CWidgetGraph::hoverPointActived);
    connect(widgetCurve, &CCurveWidget::hoverWheelUp, this, &CWidgetGraph::hoverWheelUp);
    connect(widgetCurve, &CCurveWidget::hoverWheelDown, this, &CWidgetGraph::hoverWheelDown);
    // Registers only after every array above has been set, so no refresh reads uninitialised send
    // state.
    m_device->addObserver(this);
}

CWidgetGraph::~CWidgetGraph()
{
    m_device->removeObserver(this);
}

void CWidgetGraph::setUpCalculators()
{
    m_axis.setDbRange(kDbLow, kDbHigh);
    for (int o = 0; o < kCurveCount; ++o) {
        m_channelSums[o].setDbRange(kDbLow, kDbHigh);
        for (CPEQCalculator& band : m_bandCalcs[o]) {
            band.setDbRange(kDbLow, kDbHigh);
            // The sum keeps pointers to member calculators, which stay valid for the panel's whole
            // life.
            m_channelSums[o].addCalculator(&band);
        }
        m_channelSums[o].addCalculator(&m_highPassCalcs[o]);
        m_channelSums[o].addCalculator(&m_lowPassCalcs[o]);
    }
}

void CWidgetGraph::setUpCurves()
{
    m_grid.setCalculator(&m_axis);
    m_grid.setLineColor(kGridColor);
    for (int o = 0; o < kCurveCount; ++o) {
        CAudioCurve& curve = m_channelCurves[o];
        curve.setCalculator(&m_channelSums[o]);
        curve.setLineColor(kCurveColors[o]);
        curve.setLineAlpha(kCurveLineAlpha);
        curve.setLineWidth(kCurveLineWidth);
        curve.setFilled(true);
        curve.setFillColor(kCurveColors[o]);
        curve.setFillAlpha(kCurveFillAlpha);
    }
    // The grid is painted first; the active curve (output 1) last, on top.
    widgetCurve->addCurve(&m_grid);
    for (CAudioCurve& curve : m_channelCurves)
        widgetCurve->addCurve(&curve);
    // Output 1 is active until a CMD_CURRENT_OUTPUT refresh picks another.
    widgetCurve->setActiveCurve(&m_channelCurves[0]);
}

void CWidgetGraph::setUpPoints()
{
    auto setUp = [this](CHoverPoint& point, const QString& text) {
        point.setActiveImage(kPointActiveImage);
        point.setInactiveImage(kPointInactiveImage);
        point.setTextColor(Qt::white);
        point.setText(text);
        widgetCurve->addHoverPoint(&point);
    };
    for (int k = 0; k < kEqBandCount; ++k)
        setUp(m_bandPoints[k], QString::number(k + 1));
    setUp(m_highPassPoint, QStringLiteral("H"));
    setUp(m_lowPassPoint, QStringLiteral("L"));
}

void CWidgetGraph::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CWidgetGraph::timeOut()
{
    emit notifyTimeOut();
}

void CWidgetGraph::onRefresh(int cmd, int arg1, int)
{
    // Runs on every refresh, including one delivered directly from inside setEQPoint during a
    // drag, when m_draggingOutput and m_draggingBand exclude the band being dragged.
    forgetOverriddenSends();
    applyLock();

    switch (cmd) {
    case CMD_EQ_FREQ:
    case CMD_EQ_GAIN:
    case CMD_EQ_Q:
    case CMD_EQ_BYPASS:
    case CMD_EQ_TYPE:
    case CMD_EQ_POINT:
        refreshBand();
        break;
    case CMD_CURRENT_BAND: {
        const int band = m_device->currentBand();
        // A band outside the valid range leaves the active point as it is.
        if (band >= 0 && band < kEqBandCount)
            widgetCurve->setActivePoint(&m_bandPoints[band]);
        break;
    }
    case CMD_CURRENT_OUTPUT:
        refreshCurrentOutput();
        break;
    case CMD_HPF_FREQ:
    case CMD_HPF_SLOPE:
        refreshHighPass();
        break;
    case CMD_LPF_FREQ:
    case CMD_LPF_SLOPE:
        refreshLowPass();
        break;
    case CMD_RECALL_PRESET:
    case CMD_RECALL_CHAIN:
        // Recalled values replace what drags wrote, so unsent moves of every output are dropped
        // before the tick could send over them.
        for (int o = 0; o < kOutputCount; ++o)
            forgetPendingDrags(o);
        refreshAll();
        break;
    case CMD_COPY_OUTPUT:
        // arg1 is the output that received the copy; only its pending moves are dropped.
        forgetPendingDrags(arg1);
        refreshCopy(arg1);
        break;
    case CMD_LOCK:
        // applyLock has already set the whole panel's enabled state; this also disables the curve
        // widget itself while locked.
        widgetCurve->setEnabled(m_device->lockState() <= 0);
        break;
    default:
        break;
    }
    // Paints at once instead of waiting for the event loop.
    repaint();
}

void CWidgetGraph::applyLock()
{
    const int lock = m_device->lockState();
    setEnabled(lock <= 0);
    const bool hidden = lockHidesValues(lock);
    QPushButton* const buttons[kCurveCount] = {btnCh1, btnCh2, btnCh3, btnCh4};
    for (int o = 0; o < kCurveCount; ++o) {
        // The button mirrors what is drawn, so a curve hidden by the lock also shows its button
        // unchecked.
        const bool visible = !hidden && m_curveShown[o];
        m_channelCurves[o].setVisible(visible);
        buttons[o]->setChecked(visible);
    }
    for (CHoverPoint& point : m_bandPoints)
        point.setVisible(!hidden);
    m_highPassPoint.setVisible(!hidden);
    m_lowPassPoint.setVisible(!hidden);
}

void CWidgetGraph::refreshBand()
{
    const int ch = m_device->currentOutput();
    const int band = m_device->currentBand();
    // Uses the device's current output and band, not the refresh arguments; an invalid band
    // changes nothing.
    if (band < 0 || band >= kEqBandCount)
        return;
    updateBand(ch, band);
    render(ch);
    placeBandPoint(band);
    // With linked outputs the partner's curve is recomputed too; its points are not placed, as
    // only the current output has points.
    const int p = partner();
    if (p >= 0) {
        updateBand(p, band);
        render(p);
    }
    widgetCurve->setActivePoint(&m_bandPoints[band]);
}

void CWidgetGraph::refreshCurrentOutput()
{
    const int ch = m_device->currentOutput();
    if (hasCurve(ch))
        widgetCurve->setActiveCurve(&m_channelCurves[ch]);
    placeBandPoints();

    // The high-pass point is activated first and the low-pass point last, so the low-pass point
    // ends up active.
    widgetCurve->setActivePoint(&m_highPassPoint);
    updateHighPass(ch);
    render(ch);
    placeHighPass();

    widgetCurve->setActivePoint(&m_lowPassPoint);
    updateLowPass(ch);
    render(ch);
    placeLowPass();
}

void CWidgetGraph::refreshHighPass()
{
    const int ch = m_device->currentOutput();
    widgetCurve->setActivePoint(&m_highPassPoint);
    updateHighPass(ch);
    render(ch);
    placeHighPass();
    const int p = partner();
    if (p >= 0) {
        updateHighPass(p);
        render(p);
    }
}

void CWidgetGraph::refreshLowPass()
{
    const int ch = m_device->currentOutput();
    widgetCurve->setActivePoint(&m_lowPassPoint);
    updateLowPass(ch);
    render(ch);
    placeLowPass();
    const int p = partner();
    if (p >= 0) {
        updateLowPass(p);
        render(p);
    }
}

// Each curve is rendered after every stage; the final render per output includes all three stages.
void CWidgetGraph::refreshAll()
{
    for (int o = 0; o < kCurveCount; ++o) {
        updateHighPass(o);
        render(o);
    }
    placeHighPass();
    for (int o = 0; o < kCurveCount; ++o) {
        updateLowPass(o);
        render(o);
    }
    placeLowPass();
    for (int o = 0; o < kCurveCount; ++o) {
        updateBands(o);
        render(o);
    }
    placeBandPoints();
}

void CWidgetGraph::refreshCopy(int output)
{
    // Points belong to the current output, so they move only when the copy target is the output
    // shown.
    const bool current = output == m_device->currentOutput();
    updateHighPass(output);
    render(output);
    if (current)
        placeHighPass();
    updateLowPass(output);
    render(output);
    if (current)
        placeLowPass();
    updateBands(output);
    if (current)
        placeBandPoints();
    render(output);
}

void CWidgetGraph::updateBand(int output, int band)
{
    if (!hasCurve(output))
        return;
    CPEQCalculator& calc = m_bandCalcs[output][band];
    // A bypass value above zero bypasses the band; frequency index and gain code are converted by
    // the band's own calculator.
    calc.setBypass(m_device->eqBypass(output, band) > 0);
    calc.setType(m_device->eqType(output, band));
    calc.setParams(calc.indexToFreq(m_device->eqFreq(output, band)),
                   calc.gainCodeToDb(m_device->eqGain(output, band)), qValue(m_device->eqQ(output, band)));
}

void CWidgetGraph::updateBands(int output)
{
    for (int k = 0; k < kEqBandCount; ++k)
        updateBand(output, k);
}

void CWidgetGraph::updateHighPass(int output)
{
    if (!hasCurve(output))
        return;
    CXoverCalculator& calc = m_highPassCalcs[output];
    calc.setHighPass(calc.indexToFreq(m_device->hpfFreq(output)), m_device->hpfSlope(output));
}

void CWidgetGraph::updateLowPass(int output)
{
    if (!hasCurve(output))
        return;
    CXoverCalculator& calc = m_lowPassCalcs[output];
    calc.setLowPass(calc.indexToFreq(m_device->lpfFreq(output)), m_device->lpfSlope(output));
}

void CWidgetGraph::render(int output)
{
    if (hasCurve(output))
        m_channelCurves[output].render();
}

// Every calculator of the panel maps pixels exactly as the axis does (same ranges and size),
// so the points use the axis; it also serves an output that has no curve.
void CWidgetGraph::placeBandPoint(int band)
{
    const int ch = m_device->currentOutput();
    const double hz = m_axis.indexToFreq(m_device->eqFreq(ch, band));
    const double db = m_axis.gainCodeToDb(m_device->eqGain(ch, band));
    m_bandPoints[band].setPos(m_axis.freqToX(hz), m_axis.dbToY(db));
}

void CWidgetGraph::placeBandPoints()
{
    for (int k = 0; k < kEqBandCount; ++k)
        placeBandPoint(k);
}

void CWidgetGraph::placeHighPass()
{
    const double hz = m_axis.indexToFreq(m_device->hpfFreq(m_device->currentOutput()));
    // Filter points always sit on the 0 dB line; only their x follows the cutoff frequency.
    m_highPassPoint.setPos(m_axis.freqToX(hz), m_axis.dbToY(0.0));
}

void CWidgetGraph::placeLowPass()
{
    const double hz = m_axis.indexToFreq(m_device->lpfFreq(m_device->currentOutput()));
    m_lowPassPoint.setPos(m_axis.freqToX(hz), m_axis.dbToY(0.0));
}

int CWidgetGraph::partner() const
{
    // -1 when outputs are unlinked; otherwise pairedOutput's answer, which hasCurve filters before
    // use.
    if (m_device->outputLink() == 0)
        return -1;
    return m_device->pairedOutput(m_device->currentOutput());
}

void CWidgetGraph::forgetOverriddenSends()
{
    for (int o = 0; o < kOutputCount; ++o) {
        for (int k = 0; k < kEqBandCount; ++k) {
            if (o == m_draggingOutput && k == m_draggingBand)
                continue;
            // Example: a band last sent at frequency 100, gain 50, then a preset sets gain 60; the
            // pair no longer matches, the gain becomes kNothingSent, and a later drag back to gain
            // 50 is sent instead of being skipped as a repeat.
            if (m_device->eqFreq(o, k) != m_lastSentFreq[o][k] || m_device->eqGain(o, k) != m_lastSentGain[o][k])
                m_lastSentGain[o][k] = kNothingSent;
        }
    }
}

int CWidgetGraph::bandOf(const CHoverPoint* point) const
{
    for (int k = 0; k < kEqBandCount; ++k) {
        if (point == &m_bandPoints[k])
            return k;
    }
    // The H and L points are not bands.
    return -1;
}

void CWidgetGraph::forgetPendingDrags(int output)
{
    // Outputs outside the range, such as an invalid copy target, are ignored.
    if (output < 0 || output >= kOutputCount)
        return;
    for (int& pending : m_bandPending[output])
        pending = 0;
    m_hpfPending[output] = 0;
    m_lpfPending[output] = 0;
}

// Selecting the band already selected would broadcast 44 for nothing, and the output panel
// would reload its EQ editor over an edit it has not sent yet; the point only becomes active.
void CWidgetGraph::hoverPointActived(CHoverPoint* pHoverPoint)
{
    const int band = bandOf(pHoverPoint);
    if (band < 0)
        return;
    // A different band is only set on the device; the point becomes active in the CMD_CURRENT_BAND
    // refresh handler.
    if (band == m_device->currentBand())
        widgetCurve->setActivePoint(pHoverPoint);
    else
        m_device->setCurrentBand(band);
}

void CWidgetGraph::hoverPointMoved(CHoverPoint* pHoverPoint)
{
    const int ch = m_device->currentOutput();
    if (ch < 0 || ch >= kOutputCount)
        return;
    const int w = widgetCurve->width();
    const int h = widgetCurve->height();
    const int x = pHoverPoint->x();

    const int band = bandOf(pHoverPoint);
    if (band >= 0) {
        // CGraphDragMap turns pixels into device codes using the widget's current size; the gain
        // code is measured against the 0 dB line's y.
        const int index = CGraphDragMap::bandIndexAt(x, w);
        const int code = CGraphDragMap::bandGainCodeAt(pHoverPoint->y(), m_axis.dbToY(0.0), h);
        // The dragging pair is set only for the duration of setEQPoint, so a refresh run inside
        // that call does not forget this band's last-sent pair; the band's Q is kept.
        ++m_bandPending[ch][band];
        m_draggingOutput = ch;
        m_draggingBand = band;
        m_device->setEQPoint(ch, band, index, code, m_device->eqQ(ch, band));
        m_draggingOutput = -1;
        m_draggingBand = -1;
    } else if (pHoverPoint == &m_highPassPoint) {
        // Filter drags only write the local model; the tick sends them.
        ++m_hpfPending[ch];
        m_device->setHPFFreqLocal(ch, CGraphDragMap::highPassIndexAt(x, w));
    } else if (pHoverPoint == &m_lowPassPoint) {
        ++m_lpfPending[ch];
        m_device->setLPFFreqLocal(ch, CGraphDragMap::lowPassIndexAt(x, w));
    }
}

// Wheel movement over a point changes nothing.
void CWidgetGraph::hoverWheelUp(CHoverPoint*)
{
}

void CWidgetGraph::hoverWheelDown(CHoverPoint*)
{
}

// Pending moves are kept per output, so a drag still pending when the current output
// changes goes out for the output that was dragged.
void CWidgetGraph::onTimeOut()
{
    sendBands();
    for (int o = 0; o < kOutputCount; ++o) {
        if (m_lpfPending[o] > 0) {
            // Sends the model's value at tick time, so any number of moves since the last tick go
            // out as one message.
            m_device->sendLPFFreq(o, m_device->lpfFreq(o));
            m_lpfPending[o] = 0;
        }
    }
    for (int o = 0; o < kOutputCount; ++o) {
        if (m_hpfPending[o] > 0) {
            m_device->sendHPFFreq(o, m_device->hpfFreq(o));
            m_hpfPending[o] = 0;
        }
    }
}

void CWidgetGraph::sendBands()
{
    for (int o = 0; o < kOutputCount; ++o) {
        for (int k = 0; k < kEqBandCount; ++k) {
            // The count drops by one per tick instead of being cleared. Example: three moves in
            // one tick give a count of 3; the first tick sends and leaves 2, and the next two
            // ticks find the value already sent and only count down, unless a newer move changed
            // it.
            if (m_bandPending[o][k] <= 0)
                continue;
            const int freq = m_device->eqFreq(o, k);
            const int gain = m_device->eqGain(o, k);
            if (freq != m_lastSentFreq[o][k] || gain != m_lastSentGain[o][k]) {
                m_lastSentFreq[o][k] = freq;
                m_lastSentGain[o][k] = gain;
                m_device->sendEQPoint(o, k, freq, gain);
            }
            --m_bandPending[o][k];
        }
    }
}

void CWidgetGraph::showCurve(int output, bool checked)
{
    // No range check: output must be 0..3, as the four button slots pass.
    m_curveShown[output] = checked;
    // CMD_REFRESH_ALL has no case in the switch, so the work is done by applyLock and repaint.
    onRefresh(CMD_REFRESH_ALL, 0, 0);
}

void CWidgetGraph::on_btnCh1_clicked(bool checked)
{
    showCurve(0, checked);
}

void CWidgetGraph::on_btnCh2_clicked(bool checked)
{
    showCurve(1, checked);
}

void CWidgetGraph::on_btnCh3_clicked(bool checked)
{
    showCurve(2, checked);
}

void CWidgetGraph::on_btnCh4_clicked(bool checked)
{
    showCurve(3, checked);
}

void CWidgetGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // One less than the widget size, so coordinates run from 0 to size - 1; a width of 400 maps to
    // 0..399.
    const int width = widgetCurve->width() - 1;
    const int height = widgetCurve->height() - 1;
    // Every calculator gets the same size as the axis, which point placement relies on.
    m_axis.setSize(width, height);
    for (int o = 0; o < kCurveCount; ++o) {
        m_channelSums[o].setSize(width, height);
        for (CPEQCalculator& band : m_bandCalcs[o])
            band.setSize(width, height);
        m_highPassCalcs[o].setSize(width, height);
        m_lowPassCalcs[o].setSize(width, height);
    }
    // Curves are re-rendered with their current parameters; only the current output's filters are
    // recomputed from the model.
    for (int o = 0; o < kCurveCount; ++o)
        render(o);
    placeBandPoints();
    const int ch = m_device->currentOutput();
    updateHighPass(ch);
    render(ch);
    placeHighPass();
    updateLowPass(ch);
    render(ch);
    placeLowPass();
}
