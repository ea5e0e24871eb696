/*
 * Checks the output-channel panel's layout and start-up state against the value lists: the texts
 * of each list, the combo boxes built from them, the range and default of every spin box and knob,
 * and the EQ table's geometry. Tests of a fresh panel build their own CWidgetOutChannel beside the
 * fixture's, so they see it before any refresh and can show that building one calls nothing. The
 * last test shows that two panels track one current output and that only the edited panel sends.
 */
#include "OutChannelFixture.h"

#include "ui/OutChannelValueLists.h"

#include <QHeaderView>

namespace {

// Keeps the items in box order, so comparing with a value list checks order and count as well as
// the texts.
QStringList comboTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

TEST(OutChannelValueLists, HoldTheTextsOfEveryCode)
{
    EXPECT_EQ(valueListItems(kSourceNames, kSourceCount),
              (QStringList{"INP_A", "INP_B", "INP_A+B", "OFF"}));
    EXPECT_EQ(valueListItems(kEqTypeNames, kEqTypeCount), (QStringList{"High-Shelf", "Low-Shelf", "PEQ"}));
    EXPECT_EQ(valueListItems(kDelayUnitNames, kDelayUnitCount), (QStringList{"ms", "m", "ft"}));
    EXPECT_EQ(kSlopeCount, 28);
    EXPECT_STREQ(kSlopeNames[0], "6dB Butterworth");
    EXPECT_STREQ(kSlopeNames[7], "24dB Link-Riley");
    EXPECT_STREQ(kSlopeNames[11], "FLAT THRU");
    EXPECT_STREQ(kSlopeNames[12], "12dB/Q=0.5");
    EXPECT_STREQ(kSlopeNames[27], "12dB/Q=2.0");
    EXPECT_EQ(kChannelNameCount, 29);
    EXPECT_STREQ(kChannelNames[0], "LoSub");
    EXPECT_STREQ(kChannelNames[8], "Aux");
    EXPECT_STREQ(kChannelNames[22], "1.5 Hn");
    EXPECT_STREQ(kChannelNames[28], "Unused");
    // valueListIndex accepts a code only from 0 to count-1: with the four sources, 3 maps to index
    // 3, while 4 and -1 both give -1.
    EXPECT_EQ(valueListIndex(3, kSourceCount), 3);
    EXPECT_EQ(valueListIndex(4, kSourceCount), -1);
    EXPECT_EQ(valueListIndex(-1, kSourceCount), -1);
}

TEST_F(OutChannelPanel, ComboBoxesHoldTheValueLists)
{
    EXPECT_EQ(comboTexts(m_panel->cbxOutSource), valueListItems(kSourceNames, kSourceCount));
    EXPECT_EQ(comboTexts(m_panel->cbxOutEQType), valueListItems(kEqTypeNames, kEqTypeCount));
    EXPECT_EQ(comboTexts(m_panel->cbxOutDelayUnit), valueListItems(kDelayUnitNames, kDelayUnitCount));
    EXPECT_EQ(comboTexts(m_panel->cbxHPFSlope), valueListItems(kSlopeNames, kSlopeCount));
    EXPECT_EQ(comboTexts(m_panel->cbxLPFSlope), valueListItems(kSlopeNames, kSlopeCount));
    EXPECT_EQ(comboTexts(m_panel->cbxChannelName), valueListItems(kChannelNames, kChannelNameCount));
}

TEST_F(OutChannelPanel, NewPanelShowsTheDefaultsAndSendsNothing)
{
    // Built after the fixture settled and never refreshed, so its controls still hold the values
    // the constructor gave them.
    auto panel = std::make_unique<CWidgetOutChannel>();
    struct Row
    {
        const char* name;
        QSpinBox* spinBox;
        QAbstractSlider* knob;
        int minimum;
        int maximum;
        int value;
    };
    const Row rows[] = {
        {"gain", panel->spbxOutGain, panel->sldrOutGain, 0, 92, 80},
        {"delay", panel->spbxOutDelay, panel->sldrOutDelay, 0, 336, 0},
        {"high-pass", panel->spbxOutHPFFreq, panel->sldrOutHPFFreq, 0, 382, 0},
        {"low-pass", panel->spbxOutLPFFreq, panel->sldrOutLPFFreq, 65, 394, 394},
        {"EQ frequency", panel->spbxOutEQFreq, panel->sldrOutEQFreq, 35, 394, 238},
        {"EQ gain", panel->spbxOutEQGain, panel->sldrOutEQGain, 0, 240, 120},
        {"EQ Q", panel->spbxOutEQQ, panel->sldrOutEQQ, 0, 100, 16},
        {"threshold", panel->spbxOutLimitThr, panel->sldrOutLimitThr, 0, 35, 30},
        {"attack", panel->spbxOutLimitAtt, panel->sldrOutLimitAtt, 0, 99, 11},
        {"hold", panel->spbxOutLimitHold, panel->sldrOutLimitHold, 0, 100, 0},
        {"release", panel->spbxOutLimitRel, panel->sldrOutLimitRel, 0, 99, 11},
    };
    for (const Row& row : rows)
    {
        // Read through QObject properties so one loop covers both the QSpinBox and the
        // QAbstractSlider; each pair must agree on range and value.
        for (const QObject* control : {static_cast<QObject*>(row.spinBox), static_cast<QObject*>(row.knob)})
        {
            EXPECT_EQ(control->property("minimum").toInt(), row.minimum) << row.name;
            EXPECT_EQ(control->property("maximum").toInt(), row.maximum) << row.name;
            EXPECT_EQ(control->property("value").toInt(), row.value) << row.name;
        }
    }
    EXPECT_EQ(panel->cbxHPFSlope->currentText(), QStringLiteral("24dB Link-Riley"));
    EXPECT_EQ(panel->cbxLPFSlope->currentText(), QStringLiteral("24dB Link-Riley"));
    EXPECT_EQ(panel->cbxOutSource->currentText(), QStringLiteral("INP_A"));
    EXPECT_EQ(panel->cbxChannelName->currentText(), QStringLiteral("LoSub"));
    EXPECT_EQ(panel->cbxOutDelayUnit->currentText(), QStringLiteral("ms"));
    // The spin box shows a text, not the code: code 238 reads as 1000 Hz.
    EXPECT_EQ(panel->spbxOutEQFreq->text(), QStringLiteral("1000 Hz"));
    EXPECT_EQ(panel->widgetOutLevel->maximum(), 7);
    ASSERT_EQ(panel->widgetOutLevel->colors().size(), 3);
    EXPECT_EQ(panel->widgetOutLevel->colors()[0].threshold, 3);
    EXPECT_EQ(panel->channel(), 0);

    // Ticks flush any pending edit, and every model setter broadcasts, so an empty record means
    // neither panel called the device.
    tick(5);
    EXPECT_TRUE(m_recorder.broadcasts.empty()) << "a new panel calls nothing";
}

TEST_F(OutChannelPanel, EqTableHasFiveBandRowsAndHiddenHeaders)
{
    auto panel = std::make_unique<CWidgetOutChannel>();
    QTableWidget* table = panel->EQTable;
    ASSERT_EQ(table->rowCount(), 5);
    ASSERT_EQ(table->columnCount(), 5);
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    const int widths[] = {15, 70, 55, 55, 25};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(table->columnWidth(column), widths[column]);
    for (int row = 0; row < 5; ++row)
    {
        EXPECT_EQ(table->rowHeight(row), 15);
        // Column 0 numbers the bands from 1; columns 1 to 4 stay empty until a refresh fills them.
        EXPECT_EQ(table->item(row, 0)->text(), QString::number(row + 1));
        for (int column = 1; column < 5; ++column)
            EXPECT_TRUE(table->item(row, column)->text().isEmpty()) << "filled by the first refresh";
    }
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(OutChannelPanel, BothPanelsRegisterAndFollowTheCurrentOutput)
{
    // Lives on the stack, so it is destroyed at the end of the test body, before the fixture tears
    // the core down.
    CWidgetOutChannel second;
    // The gain is set while output 0 is current, so both panels can only show 60 by re-reading on
    // the output change.
    device()->setOutputGain(3, 60);
    device()->setCurrentOutput(3);
    for (CWidgetOutChannel* panel : {m_panel.get(), &second})
    {
        EXPECT_EQ(panel->channel(), 3);
        EXPECT_EQ(panel->sldrOutGain->value(), 60);
    }
    forgetCalls();
    // One step up makes 61; the tick sends the fixture panel's pending edit, and the second panel
    // takes the resulting refresh without sending it back, so exactly one gain call is recorded.
    QTest::keyClick(m_panel->sldrOutGain, Qt::Key_Up);
    tick(5);
    EXPECT_EQ(calls(CMD_OUT_GAIN), 1) << "the other panel's own pending edits stay quiet";
    EXPECT_EQ(device()->outputGain(3), 61);
    EXPECT_EQ(second.spbxOutGain->value(), 61);
}

} // namespace
