/*
 * Drives the device model's setters and refreshObservers directly and checks what the fixture's
 * panel shows in response: the EQ table texts, which output's codes it reads, how far
 * CMD_REFRESH_ALL reaches, how shelf bands, gain and lock types enable, hide and dim controls, the
 * level meter, the delay unit and the channel name. Refreshes reach the panel at once, so values
 * are checked right after each setter; ticks appear only where a test counts calls to show that a
 * refresh sends nothing back.
 */
#include "OutChannelFixture.h"

#include <QPushButton>

namespace {

// Whole style sheets the panel puts on the EQ Q spin box; they are compared as exact strings,
// spaces included.
const QString kLight = QStringLiteral(" QSpinBox#spbxOutEQQ{ color:rgb(208,208,208); } ");
const QString kDim = QStringLiteral(" QSpinBox#spbxOutEQQ{ color:rgb(90,90,90); } ");

TEST_F(OutChannelPanel, EqTableShowsEveryBandOfTheCurrentOutput)
{
    // Bands of output 0 change one parameter at a time; each setter broadcasts and the panel
    // redraws that band's row.
    device()->setEQFreq(0, 1, 35);
    device()->setEQGain(0, 1, 125);
    device()->setEQQ(0, 1, 0);
    device()->setEQType(0, 2, 0);
    device()->setEQFreq(0, 2, 394);
    device()->setEQGain(0, 2, 0);
    device()->setEQBypass(0, 3, 1);
    device()->setEQQ(0, 3, 100);
    device()->setEQGain(0, 3, 240);
    device()->setEQType(0, 4, 1);
    device()->setEQFreq(0, 4, 100);

    // Band 0 keeps its defaults. The other rows trace the texts: frequency code 35 reads 19.7 Hz,
    // 394 reads 20200 Hz and 100 reads 68.8 Hz; gain reads in tenths of a dB around 120, so 125 is
    // 0.5 dB, 0 is -12 dB and 240 is 12 dB; Q 0 reads 0.4 and 100 reads 128; a shelf shows "-" for
    // Q, and a bypassed band shows BYPASS in place of its type.
    EXPECT_EQ(eqRow(0), (QStringList{"PEQ", "1000 Hz", "0 dB", "3"}));
    EXPECT_EQ(eqRow(1), (QStringList{"PEQ", "19.7 Hz", "0.5 dB", "0.4"}));
    EXPECT_EQ(eqRow(2), (QStringList{"High-Shelf", "20200 Hz", "-12 dB", "-"}));
    EXPECT_EQ(eqRow(3), (QStringList{"BYPASS", "1000 Hz", "12 dB", "128"}));
    EXPECT_EQ(eqRow(4), (QStringList{"Low-Shelf", "68.8 Hz", "0 dB", "-"}));
    for (int band = 0; band < 5; ++band)
        EXPECT_EQ(m_panel->EQTable->item(band, 0)->text(), QString::number(band + 1));
}

TEST_F(OutChannelPanel, CodesAboutAnotherOutputShowTheCurrentOne)
{
    // Output 2 is not current, so the broadcast leaves the slider and band 0's row on output 0's
    // 120, that is 0 dB.
    device()->setEQGain(2, 0, 200);
    EXPECT_EQ(m_panel->channel(), 0);
    EXPECT_EQ(m_panel->sldrOutEQGain->value(), 120);
    EXPECT_EQ(eqRow(0)[2], QStringLiteral("0 dB"));

    // Switching the output re-reads everything: 200 shows as (200-120)/10 = 8 dB.
    device()->setCurrentOutput(2);
    EXPECT_EQ(m_panel->channel(), 2);
    EXPECT_EQ(m_panel->sldrOutEQGain->value(), 200);
    EXPECT_EQ(eqRow(0)[2], QStringLiteral("8 dB"));
    tick(5);
    // The recorder saw the setter's broadcast only; reloading the controls sent no gain call.
    EXPECT_EQ(calls(CMD_EQ_GAIN), 1) << "only the test's own call";
}

TEST_F(OutChannelPanel, RefreshAllUpdatesOnlyTheTableTheBandAndTheTypeBox)
{
    // Detached while the model changes, so the panel misses these broadcasts and only the
    // CMD_REFRESH_ALL below can update it.
    device()->removeObserver(m_panel.get());
    device()->setOutputGain(0, 30);
    device()->setEQGain(0, 3, 130);
    device()->setEQType(0, 3, 1);
    device()->setCurrentBand(3);
    device()->addObserver(m_panel.get());

    device()->refreshObservers(CMD_REFRESH_ALL, 0, 0);
    // The table row, the selected row and the type box follow band 3 (gain 130 reads 1 dB, type 1
    // is Low-Shelf), while the sliders keep what they showed before.
    EXPECT_EQ(eqRow(3), (QStringList{"Low-Shelf", "1000 Hz", "1 dB", "-"}));
    ASSERT_EQ(m_panel->EQTable->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(m_panel->EQTable->selectionModel()->selectedRows()[0].row(), 3);
    EXPECT_EQ(m_panel->cbxOutEQType->currentIndex(), 1);
    EXPECT_FALSE(m_panel->cbxOutEQType->isEnabled()) << "gain is not 0 dB";
    EXPECT_EQ(m_panel->sldrOutGain->value(), 80) << "the other controls keep what they show";
    EXPECT_EQ(m_panel->sldrOutEQGain->value(), 120);
}

// With band 1 current, setting its type to 0 (High-Shelf) disables both Q controls and swaps the
// light style sheet for the dim one; selecting the PEQ band 0 brings them back.
TEST_F(OutChannelPanel, ShelfBandDisablesAndDimsTheQ)
{
    device()->setCurrentBand(1);
    EXPECT_TRUE(m_panel->spbxOutEQQ->isEnabled());
    EXPECT_EQ(m_panel->spbxOutEQQ->styleSheet(), kLight);
    device()->setEQType(0, 1, 0);
    EXPECT_FALSE(m_panel->spbxOutEQQ->isEnabled());
    EXPECT_FALSE(m_panel->sldrOutEQQ->isEnabled());
    EXPECT_EQ(m_panel->spbxOutEQQ->styleSheet(), kDim);
    EXPECT_EQ(eqRow(1)[3], QStringLiteral("-"));
    device()->setCurrentBand(0);
    EXPECT_TRUE(m_panel->sldrOutEQQ->isEnabled());
    EXPECT_EQ(m_panel->spbxOutEQQ->styleSheet(), kLight);
}

// The type box needs the current band's gain at 120 (0 dB) and no lock: gain 121 disables it,
// unlocking alone does not re-enable it, and only putting 120 back does.
TEST_F(OutChannelPanel, TypeBoxOnlyAtZeroDecibelsAndUnlocked)
{
    EXPECT_TRUE(m_panel->cbxOutEQType->isEnabled());
    device()->setEQGain(0, 0, 121);
    EXPECT_FALSE(m_panel->cbxOutEQType->isEnabled());
    device()->setLocked(1, "1234");
    device()->setLocked(0, "1234");
    EXPECT_FALSE(m_panel->cbxOutEQType->isEnabled()) << "also right after an unlock";
    device()->setEQGain(0, 0, 120);
    EXPECT_TRUE(m_panel->cbxOutEQType->isEnabled());
    device()->setLocked(1, "1234");
    EXPECT_FALSE(m_panel->cbxOutEQType->isEnabled());
}

// Lock types 1 and 2 leave only mute working, 3 and 4 disable mute too, and 2 and 4 also hide
// values by dimming the gain, recolouring the source text and filling the table with dashes. The
// table and meter stay enabled under every lock. Lock 0 comes last, so the loop ends by checking
// that unlocking restores everything.
TEST_F(OutChannelPanel, LockTypesEnableHideAndMute)
{
    struct Row
    {
        int lock;
        bool editors;
        bool mute;
        bool hidden;
    };
    const Row rows[] = {
        {1, false, true, false}, {2, false, true, true},  {3, false, false, false},
        {4, false, false, true}, {0, true, true, false},
    };
    const QList<QWidget*> editors = {
        m_panel->cbxChannelName,  m_panel->cbxOutSource,    m_panel->sldrOutGain,
        m_panel->spbxOutGain,     m_panel->btnOutPhase,     m_panel->spbxOutEQFreq,
        m_panel->sldrOutEQFreq,   m_panel->spbxOutEQGain,   m_panel->sldrOutEQGain,
        m_panel->btnOutEQBypass,  m_panel->spbxOutDelay,    m_panel->sldrOutDelay,
        m_panel->cbxOutDelayUnit, m_panel->spbxOutHPFFreq,  m_panel->sldrOutHPFFreq,
        m_panel->cbxHPFSlope,     m_panel->spbxOutLPFFreq,  m_panel->sldrOutLPFFreq,
        m_panel->cbxLPFSlope,     m_panel->spbxOutLimitThr, m_panel->spbxOutLimitAtt,
        m_panel->spbxOutLimitHold, m_panel->spbxOutLimitRel, m_panel->sldrOutLimitThr,
        m_panel->sldrOutLimitAtt, m_panel->sldrOutLimitHold, m_panel->sldrOutLimitRel,
        m_panel->sldrOutEQQ,      m_panel->spbxOutEQQ,      m_panel->cbxOutEQType};
    for (const Row& row : rows)
    {
        device()->setLocked(row.lock, "1234");
        for (QWidget* editor : editors)
            EXPECT_EQ(editor->isEnabled(), row.editors) << "lock " << row.lock << " " << editor->objectName().toStdString();
        EXPECT_EQ(m_panel->btnOutMute->isEnabled(), row.mute) << "lock " << row.lock;
        EXPECT_TRUE(m_panel->EQTable->isEnabled());
        EXPECT_TRUE(m_panel->widgetOutLevel->isEnabled());

        const QString gainSheet = m_panel->spbxOutGain->styleSheet();
        const QString sourceSheet = m_panel->cbxOutSource->styleSheet();
        if (row.hidden)
        {
            EXPECT_EQ(gainSheet, QStringLiteral(" QSpinBox#spbxOutGain{ color:rgb(90,90,90); } "));
            EXPECT_EQ(sourceSheet, QStringLiteral("QComboBox#cbxOutSource,QComboBox#cbxOutSource:disabled{color:rgb(24,42,67);}"));
            for (int band = 0; band < 5; ++band)
                EXPECT_EQ(eqRow(band), (QStringList{"-", "-", "-", "-"})) << "lock " << row.lock;
        }
        else
        {
            EXPECT_EQ(gainSheet, QStringLiteral(" QSpinBox#spbxOutGain{ color:rgb(208,208,208); } "));
            EXPECT_EQ(sourceSheet, QStringLiteral("QComboBox#cbxOutSource{color:rgb(208,208,208);}"
                                                  "QComboBox#cbxOutSource:disabled{color:rgb(104,104,104)}"));
            EXPECT_EQ(eqRow(0), (QStringList{"PEQ", "1000 Hz", "0 dB", "3"})) << "lock " << row.lock;
        }
        EXPECT_TRUE(m_panel->cbxChannelName->styleSheet().isEmpty()) << "always readable";
        EXPECT_TRUE(m_panel->cbxOutDelayUnit->styleSheet().isEmpty()) << "always readable";
    }
}

// Lock 2 still lets a click on a table row choose the band, though the row stays hidden behind
// dashes, and still lets mute toggle; under lock 4 the mute button is disabled, so the second
// click changes nothing.
TEST_F(OutChannelPanel, LockedPanelStillSelectsBandsAndMutes)
{
    device()->setLocked(2, "1234");
    clickEqRow(1);
    EXPECT_EQ(device()->currentBand(), 1);
    EXPECT_EQ(eqRow(1), (QStringList{"-", "-", "-", "-"}));
    QTest::mouseClick(m_panel->btnOutMute, Qt::LeftButton);
    EXPECT_EQ(device()->outputMute(0), 1);
    device()->setLocked(4, "1234");
    QTest::mouseClick(m_panel->btnOutMute, Qt::LeftButton);
    EXPECT_EQ(device()->outputMute(0), 1) << "the mute button is disabled";
}

// The meter shows the current output's level only when CMD_LEVELS arrives: output 0 gives 5,
// output 1 gives 2, and CMD_DISCONNECT drops it to 0.
TEST_F(OutChannelPanel, MeterFollowsLevelsAndDropsOnDisconnect)
{
    device()->setOutputLevel(0, 5);
    device()->setOutputLevel(1, 2);
    device()->refreshObservers(CMD_LEVELS, 0, 0);
    EXPECT_EQ(m_panel->widgetOutLevel->value(), 5);
    device()->setCurrentOutput(1);
    device()->refreshObservers(CMD_LEVELS, 0, 0);
    EXPECT_EQ(m_panel->widgetOutLevel->value(), 2);
    device()->refreshObservers(CMD_DISCONNECT, 0, 0);
    EXPECT_EQ(m_panel->widgetOutLevel->value(), 0);
}

TEST_F(OutChannelPanel, DelayUnitRefreshChangesTheDisplayOnly)
{
    // Delay code 48 reads as 1.00 ms.
    device()->setOutputDelay(0, 48);
    const QString inMilliseconds = m_panel->spbxOutDelay->text();
    EXPECT_EQ(inMilliseconds, QStringLiteral("1.00 ms"));
    // Unit 1 only swaps the suffix to " m"; the code stays 48, and the unit combo box is not
    // re-read on this refresh.
    device()->setDelayUnit(1);
    EXPECT_EQ(m_panel->spbxOutDelay->suffix(), QStringLiteral(" m"));
    EXPECT_TRUE(m_panel->spbxOutDelay->text().endsWith(QStringLiteral(" m")));
    EXPECT_EQ(m_panel->spbxOutDelay->value(), 48);
    EXPECT_EQ(m_panel->cbxOutDelayUnit->currentIndex(), 0);
    tick(5);
    EXPECT_EQ(calls(CMD_OUT_DELAY), 1) << "only the test's own call";
}

// The name box is re-read only on a preset recall, an output change or a chain recall; its own
// setter and CMD_COPY_OUTPUT leave index 0 showing. Each pass puts the box back on index 0 first,
// so every code has to move it to 8, Aux, by itself.
TEST_F(OutChannelPanel, ChannelNameIsReadOnRecallsAndOutputChangesOnly)
{
    device()->setOutputName(0, 8);
    EXPECT_EQ(m_panel->cbxChannelName->currentIndex(), 0) << "not re-read on its own code";
    device()->refreshObservers(CMD_COPY_OUTPUT, 0, 0);
    EXPECT_EQ(m_panel->cbxChannelName->currentIndex(), 0);
    for (int cmd : {CMD_RECALL_PRESET, CMD_CURRENT_OUTPUT, CMD_RECALL_CHAIN})
    {
        m_panel->cbxChannelName->setCurrentIndex(0); // the user picks "LoSub"
        device()->setOutputName(0, 8);
        device()->refreshObservers(cmd, 0, 0);
        EXPECT_EQ(m_panel->cbxChannelName->currentText(), QStringLiteral("Aux")) << "code " << cmd;
    }
}

// Every code set here lies outside its list or range: source 9 of 4, name 40 of 29, slopes 60 and
// 28 of 28, type 7 of 3, Q 120 over 100, EQ gain 250 over 240, threshold 50 over 35, hold 200 over
// 100, high-pass 390 over 382 and delay 400 over 336.
TEST_F(OutChannelPanel, CodesOutsideTheListsAndRangesAreNeverSent)
{
    device()->setOutputSource(0, 9);
    device()->setOutputName(0, 40);
    device()->setHPFSlope(0, 60);
    device()->setLPFSlope(0, 28);
    device()->setEQType(0, 0, 7);
    device()->setEQQ(0, 0, 120);
    device()->setEQGain(0, 0, 250);
    device()->setLimiterThreshold(0, 50);
    device()->setLimiterHold(0, 200);
    device()->setHPFFreq(0, 390);
    device()->setOutputDelay(0, 400);
    forgetCalls();
    for (int cmd : {CMD_RECALL_CHAIN, CMD_CURRENT_OUTPUT, CMD_RECALL_PRESET, CMD_LOCK, CMD_CONNECT})
        device()->refreshObservers(cmd, 0, 0);
    tick(10);
    // Only the five refreshObservers calls are recorded, so showing an invalid code never made the
    // panel send a corrected one.
    EXPECT_EQ(m_recorder.broadcasts.size(), 5u) << "no refresh by itself causes a call";

    // A code outside a list leaves the combo box with no item; a number outside a range shows the
    // nearest valid value, while the model keeps its own code.
    EXPECT_EQ(m_panel->cbxOutSource->currentIndex(), -1);
    EXPECT_EQ(m_panel->cbxChannelName->currentIndex(), -1);
    EXPECT_EQ(m_panel->cbxHPFSlope->currentIndex(), -1);
    EXPECT_EQ(m_panel->cbxLPFSlope->currentIndex(), -1);
    EXPECT_EQ(m_panel->cbxOutEQType->currentIndex(), -1);
    EXPECT_EQ(m_panel->spbxOutEQQ->value(), 100) << "the nearest valid value";
    EXPECT_EQ(m_panel->spbxOutHPFFreq->value(), 382);
    // Band 0's frequency was never changed, so its text stays 1000 Hz while its other codes are
    // out of range.
    EXPECT_EQ(eqRow(0)[1], QStringLiteral("1000 Hz"));
    EXPECT_EQ(device()->outputSource(0), 9) << "the device keeps its own code";
    EXPECT_EQ(device()->eqQ(0, 0), 120);
    EXPECT_EQ(device()->hpfFreq(0), 390);

    // A real edit of such a control still goes out, with a valid code.
    m_panel->cbxOutSource->setCurrentIndex(3);
    // A combo box choice is sent at once, while the slider edit below waits for the tick.
    EXPECT_EQ(device()->outputSource(0), 3);
    m_panel->sldrOutHPFFreq->setValue(381);
    tick();
    EXPECT_EQ(device()->hpfFreq(0), 381);
}

} // namespace
