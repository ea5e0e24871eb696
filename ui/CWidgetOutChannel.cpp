/*
 * Shows and edits the device's current output. The spin boxes and sliders only record into one
 * CPendingEdit per parameter (one per band for the EQ), and the tick or sendEditsNow hands each
 * edit to flush together with the device's getter and setter for that parameter. Choices from
 * combo boxes and buttons go through callNow, which sends the pending edits first. While sending,
 * m_flushing makes onRefresh queue its codes in m_deferredRefreshes, and endFlushing replays them.
 * onRefresh reloads the controls of the group its code names and settles their edits on the
 * device's values. Codes for a recall, copy or output change reload every group.
 */
#include "ui/CWidgetOutChannel.h"

#include "device/CQuilla6.h"
#include "device/LockType.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "display/ValueCodes.h"
#include "ui/OutChannelValueLists.h"

#include <QAbstractSlider>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidgetItem>

#include <utility>

namespace {

constexpr int kLevelMax = 7;
constexpr int kEqRowHeight = 15;
// Widths of the band number, type, frequency, gain and Q columns, in that order, 220 pixels in
// all.
constexpr int kEqColumnWidths[] = {15, 70, 55, 55, 25};
constexpr int kEqColumnCount = 5;
// Initial index of both slope combo boxes.
constexpr int kSlopeDefault = 7;

// The constructor reads this once, so a panel built before the core has a device stays without
// one, and every method then does nothing.
IDEVICE* coreDevice()
{
    return g_core ? g_core->device() : nullptr;
}

bool isAnyOf(int cmd, std::initializer_list<int> codes)
{
    // A linear scan; an empty list gives false.
    for (int code : codes)
        if (code == cmd)
            return true;
    return false;
}

// The codes after which every value of the output is shown anew.
bool isAll(int cmd)
{
    return isAnyOf(cmd, {CMD_RECALL_PRESET, CMD_COPY_OUTPUT, CMD_CURRENT_OUTPUT, CMD_RECALL_CHAIN});
}

QString spinBoxSheet(const QString& name, bool hidden)
{
    // The selector carries the object name, so only the named box takes the colour; hidden gives a
    // dim grey.
    return hidden ? QStringLiteral(" QSpinBox#%1{ color:rgb(90,90,90); } ").arg(name)
                  : QStringLiteral(" QSpinBox#%1{ color:rgb(208,208,208); } ").arg(name);
}

QString comboBoxSheet(const QString& name, bool hidden)
{
    // When hidden, the enabled and disabled states get the same colour; otherwise the disabled
    // state gets a colour of its own.
    return hidden ? QStringLiteral("QComboBox#%1,QComboBox#%1:disabled{color:rgb(24,42,67);}").arg(name)
                  : QStringLiteral("QComboBox#%1{color:rgb(208,208,208);}"
                                   "QComboBox#%1:disabled{color:rgb(104,104,104)}")
                        .arg(name);
}

QString number(double value)
{
    // Six significant digits with trailing zeros dropped: 1000.0 gives "1000", 0.7071067 gives
    // "0.707107", 1234567.0 gives "1.23457e+06".
    return QString::number(value, 'g', 6);
}

} // namespace

CWidgetOutChannel::CWidgetOutChannel(QWidget* parent)
    : QWidget(parent), m_device(coreDevice())
{
    m_channel = 0;
    // The form widgets must exist before the helpers below touch them. setRanges must run before
    // setInitialValues, because spin boxes and sliders start at 0..99, so the EQ frequency of 238
    // would be clamped to 99.
    setupUi(this);
    setUpEqTable();
    fillComboBoxes();
    setRanges();
    setInitialValues();

    widgetOutLevel->setRange(0, kLevelMax);
    widgetOutLevel->addColor(3, Qt::green);
    widgetOutLevel->addColor(6, Qt::yellow);
    widgetOutLevel->addColor(7, Qt::red);

    // The observer is registered only once every control is built and filled.
    if (m_device)
        m_device->addObserver(this);
    connect(this, &CWidgetOutChannel::notifyRefresh, this, &CWidgetOutChannel::onRefresh,
            Qt::AutoConnection);
    connect(this, &CWidgetOutChannel::notifyTimeOut, this, &CWidgetOutChannel::onTimeOut,
            Qt::AutoConnection);
}

CWidgetOutChannel::~CWidgetOutChannel()
{
    if (m_device)
        m_device->removeObserver(this);
}

void CWidgetOutChannel::setUpEqTable()
{
    EQTable->horizontalHeader()->hide();
    EQTable->verticalHeader()->hide();
    // Rows of 15 and a band column of 15 pixels lie below the style's default minimum.
    EQTable->horizontalHeader()->setMinimumSectionSize(0);
    EQTable->verticalHeader()->setMinimumSectionSize(0);
    // Rows follow kBandCount, so the table holds one row per band.
    EQTable->setRowCount(kBandCount);
    EQTable->setColumnCount(kEqColumnCount);
    for (int row = 0; row < kBandCount; ++row)
        EQTable->setRowHeight(row, kEqRowHeight);
    for (int column = 0; column < kEqColumnCount; ++column)
        EQTable->setColumnWidth(column, kEqColumnWidths[column]);
    for (int row = 0; row < kBandCount; ++row)
    {
        // Column 0 holds the band number, 1 to 5. Every other cell gets an empty item, so
        // updateEqTable can write through item() without a null check.
        EQTable->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        for (int column = 1; column < kEqColumnCount; ++column)
            EQTable->setItem(row, column, new QTableWidgetItem());
    }
}

void CWidgetOutChannel::fillComboBoxes()
{
    struct ComboList
    {
        QComboBox* box;
        const char* const* names;
        int count;
        // Index selected once the list is filled.
        int initial;
    };
    const ComboList lists[] = {
        {cbxChannelName, kChannelNames, kChannelNameCount, 0},
        {cbxOutSource, kSourceNames, kSourceCount, 0},
        {cbxOutEQType, kEqTypeNames, kEqTypeCount, 0},
        {cbxOutDelayUnit, kDelayUnitNames, kDelayUnitCount, 0},
        {cbxHPFSlope, kSlopeNames, kSlopeCount, kSlopeDefault},
        {cbxLPFSlope, kSlopeNames, kSlopeCount, kSlopeDefault},
    };
    // Filling is set-up, not an edit: nothing reaches the device.
    for (const ComboList& list : lists)
    {
        // The blocker lives for one pass of the loop, so each box is released as soon as it is
        // filled.
        const QSignalBlocker blocker(list.box);
        list.box->clear();
        list.box->addItems(valueListItems(list.names, list.count));
        list.box->setCurrentIndex(list.initial);
    }
}

void CWidgetOutChannel::setRanges()
{
    struct Range
    {
        QSpinBox* spinBox;
        QAbstractSlider* knob;
        int minimum;
        int maximum;
    };
    const Range ranges[] = {
        {spbxOutGain, sldrOutGain, 0, kGainCodeMax},
        {spbxOutDelay, sldrOutDelay, 0, kDelayCodeMax},
        {spbxOutHPFFreq, sldrOutHPFFreq, 0, kHpfFreqIndexMax},
        {spbxOutLPFFreq, sldrOutLPFFreq, kLpfFreqIndexMin, kFrequencyIndexMax},
        {spbxOutEQFreq, sldrOutEQFreq, kEqFreqIndexMin, kFrequencyIndexMax},
        {spbxOutEQGain, sldrOutEQGain, 0, kEqGainCodeMax},
        {spbxOutEQQ, sldrOutEQQ, 0, kQIndexMax},
        {spbxOutLimitThr, sldrOutLimitThr, 0, kLimiterThresholdMax},
        {spbxOutLimitAtt, sldrOutLimitAtt, 0, kLimiterAttackMax},
        {spbxOutLimitHold, sldrOutLimitHold, 0, kLimiterHoldMax},
        {spbxOutLimitRel, sldrOutLimitRel, 0, kLimiterReleaseMax},
    };
    for (const Range& range : ranges)
    {
        // Both controls of a pair get the same range, so a value loaded into one fits the other.
        // The LPF and EQ frequencies start above 0 at their own minimum.
        range.spinBox->setRange(range.minimum, range.maximum);
        range.knob->setRange(range.minimum, range.maximum);
    }
}

void CWidgetOutChannel::setInitialValues()
{
    struct Initial
    {
        QSpinBox* spinBox;
        QAbstractSlider* knob;
        int value;
    };
    const Initial values[] = {
        {spbxOutGain, sldrOutGain, kGainCodeZeroDb},
        {spbxOutDelay, sldrOutDelay, 0},
        {spbxOutHPFFreq, sldrOutHPFFreq, 0},
        {spbxOutLPFFreq, sldrOutLPFFreq, kFrequencyIndexMax},
        {spbxOutEQFreq, sldrOutEQFreq, 238},
        {spbxOutEQGain, sldrOutEQGain, kEqGainCodeZeroDb},
        {spbxOutEQQ, sldrOutEQQ, 16},
        {spbxOutLimitThr, sldrOutLimitThr, 30},
        {spbxOutLimitAtt, sldrOutLimitAtt, 11},
        {spbxOutLimitHold, sldrOutLimitHold, 0},
        {spbxOutLimitRel, sldrOutLimitRel, 11},
    };
    for (const Initial& initial : values)
    {
        // Each setValue runs the edit slot of its control. The EQ slots record on whatever band
        // the device selects at that time.
        initial.spinBox->setValue(initial.value);
        initial.knob->setValue(initial.value);
    }

    // Setting the values ran the edit slots; the panel starts with nothing pending.
    m_gain.reset(kGainCodeZeroDb, m_channel);
    // These reset values repeat the table above, so a change to one start value must be made in
    // both places. Every band starts at the same frequency, gain and Q.
    for (int band = 0; band < kBandCount; ++band)
    {
        m_eqFreq[band].reset(238, m_channel);
        m_eqGain[band].reset(kEqGainCodeZeroDb, m_channel);
        m_eqQ[band].reset(16, m_channel);
    }
    m_delay.reset(0, m_channel);
    m_hpfFreq.reset(0, m_channel);
    m_lpfFreq.reset(kFrequencyIndexMax, m_channel);
    m_limThreshold.reset(30, m_channel);
    m_limAttack.reset(11, m_channel);
    m_limHold.reset(0, m_channel);
    m_limRelease.reset(11, m_channel);
}

void CWidgetOutChannel::refresh(int cmd, int arg1, int arg2)
{
    // Observer callbacks may come from any thread; the signal brings the work to onRefresh on this
    // widget's thread.
    emit notifyRefresh(cmd, arg1, arg2);
}

void CWidgetOutChannel::timeOut()
{
    emit notifyTimeOut();
}

int CWidgetOutChannel::selectedBand() const
{
    // The EQ slots use this as their only device check. A band of 0 or more therefore also means
    // m_device is set, which onOutEQType_changed and onOutEQBypass_changed rely on. For example, a
    // current band of 5 gives -1.
    if (!m_device)
        return -1;
    const int band = m_device->currentBand();
    return band >= 0 && band < kBandCount ? band : -1;
}

void CWidgetOutChannel::onOutSource_changed(int value)
{
    // valueListIndex rejects the value with a negative result. Comparing with the device's source
    // means that when onRefresh loads the device's own value into the box, nothing is sent back.
    if (!m_device || valueListIndex(value, kSourceCount) < 0)
        return;
    if (value != m_device->outputSource(m_channel))
        callNow([&] { m_device->setOutputSource(m_channel, value); });
}

void CWidgetOutChannel::onOutMute_clicked(bool checked)
{
    // No comparison is made here: each click sends the state as 1 or 0.
    if (m_device)
        callNow([&] { m_device->setOutputMute(m_channel, checked ? 1 : 0); });
}

void CWidgetOutChannel::onOutPhase_clicked(bool checked)
{
    if (m_device)
        callNow([&] { m_device->setOutputPhase(m_channel, checked ? 1 : 0); });
}

void CWidgetOutChannel::onOutDelayUnit_changed(int value)
{
    // The delay unit takes no output, and it is sent even when it equals the device's unit.
    if (m_device && valueListIndex(value, kDelayUnitCount) >= 0)
        callNow([&] { m_device->setDelayUnit(value); });
}

void CWidgetOutChannel::onOutHPFSlope_changed(int value)
{
    if (!m_device || valueListIndex(value, kSlopeCount) < 0)
        return;
    if (value != m_device->hpfSlope(m_channel))
        callNow([&] { m_device->setHPFSlope(m_channel, value); });
}

void CWidgetOutChannel::onOutLPFSlope_changed(int value)
{
    if (!m_device || valueListIndex(value, kSlopeCount) < 0)
        return;
    if (value != m_device->lpfSlope(m_channel))
        callNow([&] { m_device->setLPFSlope(m_channel, value); });
}

void CWidgetOutChannel::onOutEQType_changed(int value)
{
    const int band = selectedBand();
    if (band < 0 || valueListIndex(value, kEqTypeCount) < 0)
        return;
    // selectedBand already returned -1 without a device, so m_device is not null here.
    if (value != m_device->eqType(m_channel, band))
        callNow([&] { m_device->setEQType(m_channel, band, value); });
}

void CWidgetOutChannel::onOutEQBypass_changed(bool bypass)
{
    const int band = selectedBand();
    // Every change is sent as 1 or 0 for the selected band, with no comparison.
    if (band >= 0)
        callNow([&] { m_device->setEQBypass(m_channel, band, bypass ? 1 : 0); });
}

void CWidgetOutChannel::onOutChName_changed(int value)
{
    if (!m_device || valueListIndex(value, kChannelNameCount) < 0)
        return;
    if (value != m_device->outputName(m_channel))
        callNow([&] { m_device->setOutputName(m_channel, value); });
}

void CWidgetOutChannel::onOutEQIndex_changed(int row, int)
{
    // The column is ignored. Selecting the row of the device's current band, as onRefresh does,
    // sends nothing.
    if (!m_device || row < 0 || row >= kBandCount)
        return;
    if (row != m_device->currentBand())
        m_device->setCurrentBand(row);
}

void CWidgetOutChannel::onOutGain_changed(int value)
{
    // The value is recorded with the current output; nothing reaches the device until a flush.
    m_gain.record(value, m_channel);
}

void CWidgetOutChannel::onOutDelay_changed(int value)
{
    m_delay.record(value, m_channel);
}

void CWidgetOutChannel::onOutHPFFreq_changed(int value)
{
    m_hpfFreq.record(value, m_channel);
}

void CWidgetOutChannel::onOutLPFFreq_changed(int value)
{
    m_lpfFreq.record(value, m_channel);
}

void CWidgetOutChannel::recordEq(CPendingEdit (&edits)[kBandCount], int value)
{
    // The band is fixed when the edit is made, so a later band change keeps the edit in the slot
    // of the band it was made on. With no band, the edit is dropped.
    const int band = selectedBand();
    if (band >= 0)
        edits[band].record(value, m_channel);
}

void CWidgetOutChannel::onOutEQFreq_changed(int value)
{
    recordEq(m_eqFreq, value);
}

void CWidgetOutChannel::onOutEQGain_changed(int value)
{
    recordEq(m_eqGain, value);
}

void CWidgetOutChannel::onOutEQQ_changed(int value)
{
    recordEq(m_eqQ, value);
}

void CWidgetOutChannel::onLimitThr_changed(int value)
{
    m_limThreshold.record(value, m_channel);
}

void CWidgetOutChannel::onLimitAtt_changed(int value)
{
    m_limAttack.record(value, m_channel);
}

void CWidgetOutChannel::onLimitHold_changed(int value)
{
    m_limHold.record(value, m_channel);
}

void CWidgetOutChannel::onLimitRel_changed(int value)
{
    m_limRelease.record(value, m_channel);
}

void CWidgetOutChannel::flushEqBand(int ch, int band)
{
    // The getter and setter lambdas copy the device, output and band, so they do not read the
    // members while the flush runs.
    IDEVICE* d = m_device;
    m_eqFreq[band].flush(
        ch, [=] { return d->eqFreq(ch, band); }, [=](int v) { d->setEQFreq(ch, band, v); });
    m_eqGain[band].flush(
        ch, [=] { return d->eqGain(ch, band); }, [=](int v) { d->setEQGain(ch, band, v); });
    m_eqQ[band].flush(
        ch, [=] { return d->eqQ(ch, band); }, [=](int v) { d->setEQQ(ch, band, v); });
}

void CWidgetOutChannel::onTimeOut()
{
    sendEditsNow();
}

void CWidgetOutChannel::sendEditsNow()
{
    // A flush already running is not restarted, and without a device nothing is sent.
    if (!m_device || m_flushing)
        return;
    m_flushing = true;
    sendPendingEdits();
    endFlushing();
}

void CWidgetOutChannel::callNow(const std::function<void()>& call)
{
    // A call made while a flush is running runs at once, and that flush's endFlushing replays the
    // refreshes. Otherwise, for example, when a gain drag is followed by a source choice, the gain
    // goes out, then the source, then the CMD_OUT_GAIN and CMD_OUT_SOURCE refreshes are handled.
    if (m_flushing)
    {
        call();
        return;
    }
    m_flushing = true;
    sendPendingEdits();
    call();
    endFlushing();
}

void CWidgetOutChannel::endFlushing()
{
    // The flag is cleared before the replay, so the replayed onRefresh calls run instead of
    // queuing again.
    m_flushing = false;
    // Emptying the member before the loop means the replay handles only what was queued. Codes run
    // in arrival order, duplicates included, with zero arguments, since onRefresh ignores them.
    const std::vector<int> codes = std::exchange(m_deferredRefreshes, {});
    for (int cmd : codes)
        onRefresh(cmd, 0, 0);
}

void CWidgetOutChannel::sendPendingEdits()
{
    IDEVICE* d = m_device;
    const int ch = m_channel;
    // The output and band are read once, so every flush below addresses the same output and
    // selected band.
    const int band = selectedBand();

    // Order: gain, the selected band's EQ, the other bands, delay, high-pass, low-pass, then the
    // limiter.
    m_gain.flush(
        ch, [=] { return d->outputGain(ch); }, [=](int v) { d->setOutputGain(ch, v); });
    if (band >= 0)
        flushEqBand(ch, band);
    // An EQ edit still pending on a band that is no longer selected goes to its own band.
    for (int other = 0; other < kBandCount; ++other)
        if (other != band)
            flushEqBand(ch, other);
    m_delay.flush(
        ch, [=] { return d->outputDelay(ch); }, [=](int v) { d->setOutputDelay(ch, v); });
    m_hpfFreq.flush(
        ch, [=] { return d->hpfFreq(ch); }, [=](int v) { d->setHPFFreq(ch, v); });
    m_lpfFreq.flush(
        ch, [=] { return d->lpfFreq(ch); }, [=](int v) { d->setLPFFreq(ch, v); });
    m_limThreshold.flush(
        ch, [=] { return d->limiterThreshold(ch); }, [=](int v) { d->setLimiterThreshold(ch, v); });
    m_limAttack.flush(
        ch, [=] { return d->limiterAttack(ch); }, [=](int v) { d->setLimiterAttack(ch, v); });
    m_limHold.flush(
        ch, [=] { return d->limiterHold(ch); }, [=](int v) { d->setLimiterHold(ch, v); });
    m_limRelease.flush(
        ch, [=] { return d->limiterRelease(ch); }, [=](int v) { d->setLimiterRelease(ch, v); });
}

void CWidgetOutChannel::applyValueStyleSheets(bool hidden, int type)
{
    QSpinBox* const spinBoxes[] = {spbxOutGain,     spbxOutDelay,     spbxOutEQFreq,
                                   spbxOutEQGain,   spbxOutEQQ,       spbxOutLimitThr,
                                   spbxOutLimitAtt, spbxOutLimitHold, spbxOutLimitRel,
                                   spbxOutHPFFreq,  spbxOutLPFFreq};
    for (QSpinBox* box : spinBoxes)
    {
        // The Q of a shelf band means nothing: its number stays dim.
        const bool dim = hidden || (box == spbxOutEQQ && type != EQ_TYPE_PEQ);
        box->setStyleSheet(spinBoxSheet(box->objectName(), dim));
    }
    for (QComboBox* box : {cbxHPFSlope, cbxLPFSlope, cbxOutEQType, cbxOutSource})
        box->setStyleSheet(comboBoxSheet(box->objectName(), hidden));
}

void CWidgetOutChannel::updateEqTable(bool hidden)
{
    const QString dash = QStringLiteral("-");
    for (int band = 0; band < kBandCount; ++band)
    {
        QString type, frequency, gain, q;
        if (hidden)
        {
            // While the lock hides values, every cell shows a dash.
            type = frequency = gain = q = dash;
        }
        else
        {
            const int t = m_device->eqType(m_channel, band);
            // A bypassed band shows BYPASS whatever its type.
            if (m_device->eqBypass(m_channel, band) != 0)
                type = QStringLiteral("BYPASS");
            else if (valueListIndex(t, kEqTypeCount) >= 0)
                type = QString::fromLatin1(kEqTypeNames[t]);
            frequency = number(frequencyHz(m_device->eqFreq(m_channel, band))) + QStringLiteral(" Hz");
            // The gain code is clamped to 0..kEqGainCodeMax before being converted to dB.
            const int gainCode = clampCode(m_device->eqGain(m_channel, band), kEqGainCodeMax);
            gain = number(eqGainCodeToDb(gainCode)) + QStringLiteral(" dB");
            // Q is shown only for a parametric band; every other type shows a dash.
            q = t == EQ_TYPE_PEQ ? number(qValue(m_device->eqQ(m_channel, band))) : dash;
        }
        // A type outside the list leaves its cell as it was.
        if (!type.isNull())
            EQTable->item(band, 1)->setData(Qt::DisplayRole, type);
        EQTable->item(band, 2)->setData(Qt::DisplayRole, frequency);
        EQTable->item(band, 3)->setData(Qt::DisplayRole, gain);
        EQTable->item(band, 4)->setData(Qt::DisplayRole, q);
    }
}

void CWidgetOutChannel::loadValue(QSpinBox* spinBox, QAbstractSlider* knob, int code,
                                  CPendingEdit& edit, bool knobFirst)
{
    // The gain is loaded slider first and every other pair spin box first. Each setValue runs that
    // control's edit slot with the code, and settle runs last, after both slots.
    if (knobFirst)
        knob->setValue(code);
    spinBox->setValue(code);
    if (!knobFirst)
        knob->setValue(code);
    edit.settle(code, m_channel);
}

void CWidgetOutChannel::loadEqEditor(int band, int lock, bool hidden)
{
    const int ch = m_channel;
    const bool peq = m_device->eqType(ch, band) == EQ_TYPE_PEQ;
    // While hidden, the Q colour is left to applyValueStyleSheets, which dims every box.
    if (!hidden)
        spbxOutEQQ->setStyleSheet(spinBoxSheet(spbxOutEQQ->objectName(), !peq));
    loadValue(spbxOutEQFreq, sldrOutEQFreq, m_device->eqFreq(ch, band), m_eqFreq[band]);
    loadValue(spbxOutEQGain, sldrOutEQGain, m_device->eqGain(ch, band), m_eqGain[band]);
    loadValue(spbxOutEQQ, sldrOutEQQ, m_device->eqQ(ch, band), m_eqQ[band]);
    btnOutEQBypass->setChecked(m_device->eqBypass(ch, band) > 0);
    // Q is editable only for a parametric band with no lock, the same rule applyLock uses.
    const bool qEnabled = peq && lock == LOCK_NONE;
    sldrOutEQQ->setEnabled(qEnabled);
    spbxOutEQQ->setEnabled(qEnabled);
}

void CWidgetOutChannel::settleEqBands()
{
    // All five bands are settled on the device's values, including the selected band that
    // loadEqEditor just loaded.
    for (int band = 0; band < kBandCount; ++band)
    {
        m_eqFreq[band].settle(m_device->eqFreq(m_channel, band), m_channel);
        m_eqGain[band].settle(m_device->eqGain(m_channel, band), m_channel);
        m_eqQ[band].settle(m_device->eqQ(m_channel, band), m_channel);
    }
}

void CWidgetOutChannel::applyLock(int lock, int band)
{
    // Any lock other than LOCK_NONE disables every editor listed here.
    const bool unlocked = lock == LOCK_NONE;
    QWidget* const editors[] = {
        cbxChannelName,  cbxOutSource,    sldrOutGain,      spbxOutGain,     btnOutPhase,
        spbxOutEQFreq,   sldrOutEQFreq,   spbxOutEQGain,    sldrOutEQGain,   btnOutEQBypass,
        spbxOutDelay,    sldrOutDelay,    cbxOutDelayUnit,  spbxOutHPFFreq,  sldrOutHPFFreq,
        cbxHPFSlope,     spbxOutLPFFreq,  sldrOutLPFFreq,   cbxLPFSlope,     spbxOutLimitThr,
        spbxOutLimitAtt, spbxOutLimitHold, spbxOutLimitRel, sldrOutLimitThr, sldrOutLimitAtt,
        sldrOutLimitHold, sldrOutLimitRel};
    for (QWidget* editor : editors)
        editor->setEnabled(unlocked);
    // Mute is disabled only above LOCK_CHANGES_AND_VIEW, so it stays usable under the weaker
    // locks.
    btnOutMute->setDisabled(lock > LOCK_CHANGES_AND_VIEW);
    // The EQ type box is not in the list; onRefresh sets its state on every refresh.
    const bool qEnabled = band >= 0 && m_device->eqType(m_channel, band) == EQ_TYPE_PEQ && unlocked;
    sldrOutEQQ->setEnabled(qEnabled);
    spbxOutEQQ->setEnabled(qEnabled);
}

void CWidgetOutChannel::onRefresh(int cmd, int, int)
{
    if (!m_device)
        return;
    if (m_flushing)
    {
        // Only the code is kept; endFlushing handles it once the flush is over.
        m_deferredRefreshes.push_back(cmd);
        return;
    }
    // The panel follows the device's current output, so from here on edits address that output.
    m_channel = m_device->currentOutput();
    const int ch = m_channel;
    const int band = selectedBand();
    const int type = band >= 0 ? m_device->eqType(ch, band) : -1;
    const int lock = m_device->lockState();
    const bool hidden = lockHidesValues(lock);
    const bool all = isAll(cmd);

    // Colours change only on a lock or a connection; other refreshes keep the sheets already set.
    if (cmd == CMD_LOCK || cmd == CMD_CONNECT)
        applyValueStyleSheets(hidden, type);
    updateEqTable(hidden);
    if (band >= 0)
        EQTable->selectRow(band);
    // With no band, or a type outside the list, the index is -1 and the box shows nothing.
    cbxOutEQType->setCurrentIndex(valueListIndex(type, kEqTypeCount));
    // The EQ type can be changed only while the selected band's gain is at zero dB and nothing is
    // locked.
    cbxOutEQType->setEnabled(band >= 0 && m_device->eqGain(ch, band) == kEqGainCodeZeroDb
                             && lock == LOCK_NONE);

    if (cmd == CMD_DISCONNECT)
        widgetOutLevel->setValue(0);
    if (cmd == CMD_LEVELS)
        widgetOutLevel->setValue(m_device->outputLevel(ch));
    if (cmd == CMD_OUT_SOURCE || all)
        cbxOutSource->setCurrentIndex(valueListIndex(m_device->outputSource(ch), kSourceCount));
    if (cmd == CMD_OUT_GAIN || all)
        loadValue(spbxOutGain, sldrOutGain, m_device->outputGain(ch), m_gain, true);
    if (cmd == CMD_OUT_MUTE || all)
        btnOutMute->setChecked(m_device->outputMute(ch) > 0);
    if (cmd == CMD_OUT_PHASE || all)
        btnOutPhase->setChecked(m_device->outputPhase(ch) > 0);
    // Any EQ code, a band change or a full reload reloads the band editor; with no band it is
    // skipped.
    if (band >= 0
        && (all || isAnyOf(cmd, {CMD_EQ_FREQ, CMD_EQ_GAIN, CMD_EQ_Q, CMD_EQ_BYPASS, CMD_EQ_TYPE,
                                 CMD_EQ_POINT, CMD_CURRENT_BAND})))
        loadEqEditor(band, lock, hidden);
    if (all)
        settleEqBands();
    if (cmd == CMD_OUT_DELAY || all)
        loadValue(spbxOutDelay, sldrOutDelay, m_device->outputDelay(ch), m_delay);
    if (cmd == CMD_HPF_FREQ || cmd == CMD_HPF_SLOPE || all)
    {
        loadValue(spbxOutHPFFreq, sldrOutHPFFreq, m_device->hpfFreq(ch), m_hpfFreq);
        cbxHPFSlope->setCurrentIndex(valueListIndex(m_device->hpfSlope(ch), kSlopeCount));
    }
    if (cmd == CMD_LPF_FREQ || cmd == CMD_LPF_SLOPE || all)
    {
        loadValue(spbxOutLPFFreq, sldrOutLPFFreq, m_device->lpfFreq(ch), m_lpfFreq);
        cbxLPFSlope->setCurrentIndex(valueListIndex(m_device->lpfSlope(ch), kSlopeCount));
    }
    if (cmd == CMD_LIM_THRESHOLD || all)
        loadValue(spbxOutLimitThr, sldrOutLimitThr, m_device->limiterThreshold(ch), m_limThreshold);
    if (cmd == CMD_LIM_ATTACK || all)
        loadValue(spbxOutLimitAtt, sldrOutLimitAtt, m_device->limiterAttack(ch), m_limAttack);
    if (cmd == CMD_LIM_HOLD || all)
        loadValue(spbxOutLimitHold, sldrOutLimitHold, m_device->limiterHold(ch), m_limHold);
    if (cmd == CMD_LIM_RELEASE || all)
        loadValue(spbxOutLimitRel, sldrOutLimitRel, m_device->limiterRelease(ch), m_limRelease);
    // The name is reloaded on a preset recall, an output change or a chain recall, and not on
    // CMD_COPY_OUTPUT.
    if (isAnyOf(cmd, {CMD_RECALL_PRESET, CMD_CURRENT_OUTPUT, CMD_RECALL_CHAIN}))
        cbxChannelName->setCurrentIndex(valueListIndex(m_device->outputName(ch), kChannelNameCount));
    if (cmd == CMD_DELAY_UNIT)
        spbxOutDelay->setDelayUnit(m_device->delayUnit());
    // The lock is applied last, after loadEqEditor may already have enabled or disabled the Q
    // controls.
    if (cmd == CMD_LOCK)
        applyLock(lock, band);
}
