/*
 * Checks the panels' code spin boxes, each of which holds an integer code and shows it as a number
 * in a unit. They are checked through their text conversion, their validator and real typing.
 * makeBox builds each kind with the range and suffix of its case. Probe and verdict reach the
 * conversions and validate directly, while typeAndEnter types over the number and commits with
 * Enter. The fixture makes C the default locale before each test and restores the system locale
 * after, and the last test checks that texts keep the C form under other locales.
 */
#include "display/CDelaySpinBox.h"
#include "display/CEQGainSpinBox.h"
#include "display/CEQQSpinBox.h"
#include "display/CFreqSpinBox.h"
#include "display/CLimitAttSpinBox.h"
#include "display/CLimitHoldSpinBox.h"
#include "display/CLimitRelSpinBox.h"
#include "display/CLimitThrSpinBox.h"
#include "display/COutGainSpinBox.h"
#include "display/ValueCodes.h"

#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The nine boxes, each with the range and suffix that the panels give it.
enum class Box { DelayMs, DelayM, DelayFt, FreqEq, FreqHpf, FreqLpf, EqGain, EqQ, OutGain, Thr, Att, Hold, Rel };

const char* boxName(Box box)
{
    // Names follow the order of Box, because int(box) indexes them directly with no bounds check;
    // a new Box value needs a name at the same place.
    static const char* const names[] = {"delay ms", "delay m", "delay ft", "freq eq", "freq hpf", "freq lpf",
                                        "eq gain",  "eq q",    "out gain", "threshold", "attack", "hold", "release"};
    return names[int(box)];
}

std::unique_ptr<QSpinBox> makeBox(Box box)
{
    std::unique_ptr<QSpinBox> spin;
    switch (box) {
    case Box::DelayMs:
    case Box::DelayM:
    case Box::DelayFt: {
        auto* delay = new CDelaySpinBox;
        delay->setSuffix(" ms");
        // The ms box keeps the suffix set above, because a new box is already in ms and setting
        // the present unit changes nothing (see DelayUnitSwitch). The metre and feet boxes get
        // their suffix from setDelayUnit, as the texts "1.00 m" and "0.99 ft" in TypedTextAndEnter
        // show.
        delay->setDelayUnit(box == Box::DelayMs ? DELAY_UNIT_MS : box == Box::DelayM ? DELAY_UNIT_M : DELAY_UNIT_FT);
        delay->setRange(0, kDelayCodeMax);
        spin.reset(delay);
        break;
    }
    case Box::FreqEq:
        spin.reset(new CFreqSpinBox);
        // The clamp rows of TextToCodeAndClampIntoRange show these range ends: 35..394 here,
        // 0..382 for the high-pass box and 65..394 for the low-pass box.
        spin->setRange(kEqFreqIndexMin, kFrequencyIndexMax);
        spin->setSuffix(" Hz");
        break;
    case Box::FreqHpf:
        spin.reset(new CFreqSpinBox);
        spin->setRange(0, kHpfFreqIndexMax);
        spin->setSuffix(" Hz");
        break;
    case Box::FreqLpf:
        spin.reset(new CFreqSpinBox);
        spin->setRange(kLpfFreqIndexMin, kFrequencyIndexMax);
        spin->setSuffix(" Hz");
        break;
    case Box::EqGain:
        spin.reset(new CEQGainSpinBox);
        spin->setRange(0, kEqGainCodeMax);
        spin->setSuffix(" dB");
        break;
    case Box::EqQ:
        spin.reset(new CEQQSpinBox);
        // The Q box gets no suffix, so its texts such as "3.00" stand alone and a trailing space
        // makes them invalid.
        spin->setRange(0, kQIndexMax);
        break;
    case Box::OutGain:
        spin.reset(new COutGainSpinBox);
        spin->setRange(0, kGainCodeMax);
        spin->setSuffix(" dB");
        break;
    case Box::Thr:
        spin.reset(new CLimitThrSpinBox);
        spin->setRange(0, kLimiterThresholdMax);
        spin->setSuffix(" dBV");
        break;
    case Box::Att:
        spin.reset(new CLimitAttSpinBox);
        spin->setRange(0, kLimiterAttackMax);
        spin->setSuffix(" dB/s");
        break;
    case Box::Hold:
        spin.reset(new CLimitHoldSpinBox);
        spin->setRange(0, kLimiterHoldMax);
        spin->setSuffix(" ms");
        break;
    case Box::Rel:
        spin.reset(new CLimitRelSpinBox);
        spin->setRange(0, kLimiterReleaseMax);
        spin->setSuffix(" dB/s");
        break;
    }
    // With tracking off, typed text is converted only at Enter, which is when typeAndEnter expects
    // the value to change.
    spin->setKeyboardTracking(false); // as the panels have it
    return spin;
}

// Reaches the protected conversions of any box through the spin box's own virtuals.
struct Probe : QSpinBox
{
    // &Probe::valueFromText names QSpinBox's protected virtual through this subclass, which the
    // access rules allow. Calling that member pointer on any QSpinBox then dispatches to the box's
    // own override. No Probe object is ever created.
    static int valueFrom(const QSpinBox& box, const QString& text) { return (box.*(&Probe::valueFromText))(text); }
    static QString textFrom(const QSpinBox& box, int code) { return (box.*(&Probe::textFromValue))(code); }
};

// The box's verdict on a text, through the public validate of the abstract spin box.
QValidator::State verdict(const QSpinBox& box, QString text)
{
    // The cursor sits at the end, as after typing. validate takes the text by reference, which is
    // why the text is passed in by value.
    int pos = text.size();
    // validate is public in QAbstractSpinBox but protected in QSpinBox, so the call goes through
    // the base reference and still reaches the box's override.
    return static_cast<const QAbstractSpinBox&>(box).validate(text, pos);
}

QLineEdit* editOf(QSpinBox& box)
{
    // lineEdit() is protected, so the box's edit is found among its children by type.
    return box.findChild<QLineEdit*>();
}

// Replaces the number part of the text by typing, then presses Enter.
void typeAndEnter(QSpinBox& box, const QString& typed)
{
    // selectAll on a spin box leaves out prefix and suffix, so the typed text keeps the unit that
    // follows.
    box.selectAll();
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);
}

class SpinBoxFixture : public ::testing::Test
{
protected:
    // Widgets created after this take the C locale, and each test creates its boxes after SetUp.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

using CodeSpinBox = SpinBoxFixture;

TEST_F(CodeSpinBox, TextsOfCodes)
{
    struct Row { Box box; int code; const char* text; };
    // Read across the delay rows, one code appears in three units: 336 shows 7.00 ms, 2.40 m and
    // 7.89 ft. Frequencies take one decimal below 100 Hz and none from 101 up. Gain steps are 0.1
    // dB around code 120 for the EQ and 0.5 dB around code 80 for the output.
    const Row rows[] = {
        {Box::DelayMs, 0, "0.00"},     {Box::DelayMs, 1, "0.02"},     {Box::DelayMs, 6, "0.12"}, // 0.125 rounds as printf
        {Box::DelayMs, 336, "7.00"},   {Box::DelayM, 1, "0.01"},      {Box::DelayM, 48, "0.34"},
        {Box::DelayM, 336, "2.40"},    {Box::DelayFt, 1, "0.02"},     {Box::DelayFt, 42, "0.99"},
        {Box::DelayFt, 336, "7.89"},   {Box::FreqEq, 0, "10.0"},      {Box::FreqEq, 35, "19.7"},
        {Box::FreqEq, 118, "99.0"},    {Box::FreqEq, 119, "101"},     {Box::FreqEq, 238, "1000"},
        {Box::FreqEq, 394, "20200"},   {Box::EqGain, 0, "-12.0"},     {Box::EqGain, 85, "-3.5"},
        {Box::EqGain, 120, "0.0"},     {Box::EqGain, 119, "-0.1"},    {Box::EqGain, 240, "12.0"},
        {Box::EqQ, 0, "0.40"},         {Box::EqQ, 3, "0.70"},         {Box::EqQ, 16, "3.00"},
        {Box::EqQ, 100, "128.00"},     {Box::OutGain, 0, "-40.0"},    {Box::OutGain, 72, "-4.0"},
        {Box::OutGain, 80, "0.0"},     {Box::OutGain, 92, "6.0"},     {Box::Thr, 0, "-20"},
        {Box::Thr, 20, "0"},           {Box::Thr, 35, "15"},          {Box::Att, 0, "1"},
        {Box::Att, 99, "100"},         {Box::Hold, 0, "0"},           {Box::Hold, 100, "100"},
        {Box::Rel, 0, "10"},           {Box::Rel, 11, "120"},         {Box::Rel, 99, "1000"},
    };
    for (const Row& r : rows) {
        auto box = makeBox(r.box);
        EXPECT_EQ(Probe::textFrom(*box, r.code), QString(r.text)) << boxName(r.box) << " code " << r.code;
    }
}

// All frequency and Q rows fit taking the first index whose value is at least the typed number. So
// 99.5 and 100 both give 119 (101 Hz), 1010 gives 239 (1020 Hz), and 25000 gives 395, one past the
// top. The clamp then brings 395 back to 394, or to 382 for the high-pass box.
TEST_F(CodeSpinBox, TextToCodeAndClampIntoRange)
{
    // raw: what the text converts to; kept: the value the box holds after taking it.
    struct Row { Box box; int current; const char* text; int raw; int kept; };
    // No-match text differs by box. Delay, EQ gain and output gain give back the present value,
    // the threshold gives 20, hold gives 0 and attack gives -1, which setValue clamps to 0. An EQ
    // gain with no number, " dB", reads as 0 dB, code 120.
    const Row rows[] = {
        {Box::DelayMs, 0, "0.02", 1, 1},
        {Box::DelayMs, 0, "0.02 ms", 1, 1},
        {Box::DelayMs, 0, "7", 336, 336},
        {Box::DelayMs, 0, "7.5", 360, 336},
        {Box::DelayM, 0, "0.01", 2, 2},
        {Box::DelayM, 0, "1", 140, 140},
        {Box::DelayM, 0, "1.5 m", 210, 210},
        {Box::DelayFt, 0, "0.02", 0, 0},
        {Box::DelayFt, 0, "1", 42, 42},
        {Box::DelayFt, 0, "abc", 0, 0}, // no match keeps the present value
        {Box::DelayMs, 100, "abc", 100, 100},
        {Box::FreqEq, 238, "1010", 239, 239},
        {Box::FreqEq, 100, "1000 Hz", 238, 238},
        {Box::FreqEq, 100, "19.7", 35, 35},
        {Box::FreqEq, 100, "19", 34, 35},
        {Box::FreqHpf, 100, "19", 34, 34},
        {Box::FreqHpf, 100, "0", 0, 0},
        {Box::FreqHpf, 100, "", 0, 0},
        {Box::FreqLpf, 100, "0", 0, 65},
        {Box::FreqEq, 100, "25000", 395, 394},
        {Box::FreqHpf, 100, "25000", 395, 382},
        {Box::FreqEq, 100, "99.5", 119, 119},
        {Box::FreqEq, 100, "100 Hz", 119, 119},
        {Box::EqGain, 100, "-3.5 dB", 85, 85},
        {Box::EqGain, 100, "- dB", 100, 100},
        {Box::EqGain, 100, " dB", 120, 120},
        {Box::EqGain, 100, "15 dB", 270, 240},
        {Box::EqGain, 100, "-15 dB", -30, 0},
        {Box::EqGain, 100, "15", 100, 100}, // no "dB": no match
        {Box::EqQ, 50, "3", 16, 16},
        {Box::EqQ, 50, "2.9", 16, 16},
        {Box::EqQ, 50, "0", 0, 0},
        {Box::EqQ, 50, "0.7", 3, 3},
        {Box::EqQ, 50, "200", 101, 100},
        {Box::OutGain, 10, "-3.7 dB", 72, 72},
        {Box::OutGain, 10, "6 dB", 92, 92},
        {Box::OutGain, 10, "- dB", 10, 10},
        {Box::OutGain, 10, "-50 dB", -20, 0},
        {Box::Thr, 0, "-5", 15, 15},
        {Box::Thr, 0, "-5 dBV", 15, 15},
        {Box::Thr, 0, "abc", 20, 20},
        {Box::Thr, 0, "99", 119, 35},
        {Box::Att, 50, "1", 0, 0},
        {Box::Att, 50, "0", -1, 0},
        {Box::Att, 50, "100 dB/s", 99, 99},
        {Box::Att, 50, "abc", -1, 0},
        {Box::Hold, 50, "7 ms", 7, 7},
        {Box::Hold, 50, "abc", 0, 0},
        {Box::Rel, 50, "125 dB/s", 11, 11},
        {Box::Rel, 50, "5", -1, 0},
        {Box::Rel, 50, "1000", 99, 99},
        // A long run of digits saturates toward the top of the range instead of wrapping.
        {Box::Rel, 50, "99999999999999999999 dB/s", 99999999, 99},
        {Box::DelayMs, 0, "99999999999999999999", 1000000000, 336},
    };
    for (const Row& r : rows) {
        auto box = makeBox(r.box);
        box->setValue(r.current);
        // Checks that the row's present value is inside the range, since the no-match rows depend
        // on it.
        ASSERT_EQ(box->value(), r.current) << boxName(r.box);
        const int raw = Probe::valueFrom(*box, QString(r.text));
        EXPECT_EQ(raw, r.raw) << boxName(r.box) << " text '" << r.text << "'";
        // setValue clamps into the box's range, which is how raw becomes kept: 360 for 7.5 ms
        // becomes the delay maximum 336.
        box->setValue(raw);
        EXPECT_EQ(box->value(), r.kept) << boxName(r.box) << " text '" << r.text << "'";
    }
}

TEST_F(CodeSpinBox, ValidatorVerdicts)
{
    // Short names keep the table of verdicts readable.
    constexpr auto A = QValidator::Acceptable;
    constexpr auto I = QValidator::Intermediate;
    constexpr auto X = QValidator::Invalid;
    struct Row { Box box; const char* text; QValidator::State state; };
    // Intermediate marks text that typing can still complete. Examples are a unit cut short ("7.5
    // m" toward "ms", "-5 dB" toward "dBV") or an EQ gain still missing its " dB". A comma
    // decimal, a minus where none is allowed, a fraction in an integer box, or a wrong or overlong
    // unit is Invalid.
    const Row rows[] = {
        {Box::DelayMs, "7.5 ms", A}, {Box::DelayMs, "7.5", A},   {Box::DelayMs, "7.5 m", I},
        {Box::DelayMs, "7.", A},     {Box::DelayMs, "-1 ms", X}, {Box::DelayMs, "7.5 ft", X},
        {Box::DelayMs, "7,5 ms", X}, {Box::DelayM, "1.5 m", A},  {Box::DelayM, "1.5 ms", X},
        {Box::DelayFt, "2 f", I},    {Box::DelayFt, "2 ft", A},  {Box::DelayFt, "-2 ft", X},
        {Box::FreqEq, "1000 Hz", A}, {Box::FreqEq, "1000 H", I}, {Box::FreqEq, "19.7 Hz", A},
        {Box::FreqEq, "-5 Hz", X},   {Box::FreqEq, "1.5.5", X},  {Box::FreqEq, "1 kHz", X},
        {Box::EqGain, "12.5 d", I},  {Box::EqGain, "12.5", I},   {Box::EqGain, "-3.5 dB", A},
        {Box::EqGain, "- dB", A},    {Box::EqGain, " dB", A},    {Box::EqGain, "--1 dB", X},
        {Box::EqGain, "1,5 dB", X},  {Box::EqGain, "x", X},      {Box::EqQ, "3.00", A},
        {Box::EqQ, "3", A},          {Box::EqQ, "3,5", X},       {Box::EqQ, "-1", X},
        {Box::EqQ, "3.00 ", X},      {Box::OutGain, "6.0 dB", A}, {Box::OutGain, "-40.0 dB", A},
        {Box::OutGain, "-40.0 d", I}, {Box::OutGain, "6.0 dBV", X}, {Box::Thr, "-5 dBV", A},
        {Box::Thr, "-5", A},         {Box::Thr, "-5 dB", I},     {Box::Thr, "5.5", X},
        {Box::Thr, "-", I},          {Box::Att, "100 dB/s", A},  {Box::Att, "100 dB/", I},
        {Box::Att, "-1", X},         {Box::Att, "1.5", X},       {Box::Hold, "50 ms", A},
        {Box::Hold, "50 m", I},      {Box::Hold, "-1", X},       {Box::Rel, "120 dB/s", A},
        {Box::Rel, "-5", X},         {Box::Rel, "12 5", X},
    };
    for (const Row& r : rows) {
        auto box = makeBox(r.box);
        EXPECT_EQ(verdict(*box, r.text), r.state) << boxName(r.box) << " text '" << r.text << "'";
    }
}

TEST_F(CodeSpinBox, TypedTextAndEnter)
{
    // Typed text replaces only the number, so "7" stands before the kept " ms". Enter converts it,
    // setValue clamps, and the edit is rewritten from the new code. For example, release "5" gives
    // -1, clamped to 0 and shown as "10 dB/s".
    struct Row { Box box; int current; const char* typed; int value; const char* shown; };
    const Row rows[] = {
        {Box::DelayMs, 0, "7", 336, "7.00 ms"},
        {Box::DelayMs, 0, "7.5", 336, "7.00 ms"},
        {Box::DelayMs, 0, "0.02", 1, "0.02 ms"},
        {Box::DelayM, 0, "1", 140, "1.00 m"},
        {Box::DelayFt, 0, "1", 42, "0.99 ft"},
        {Box::FreqEq, 238, "1010", 239, "1020 Hz"},
        {Box::FreqEq, 238, "19", 35, "19.7 Hz"},
        {Box::FreqHpf, 238, "25000", 382, "16000 Hz"},
        {Box::EqGain, 120, "-3.5", 85, "-3.5 dB"},
        {Box::EqGain, 120, "15", 240, "12.0 dB"},
        {Box::EqGain, 100, "-", 100, "-2.0 dB"},
        {Box::EqQ, 50, "2.9", 16, "3.00"},
        {Box::EqQ, 50, "200", 100, "128.00"},
        {Box::OutGain, 80, "-3.7", 72, "-4.0 dB"},
        {Box::OutGain, 80, "6", 92, "6.0 dB"},
        {Box::Thr, 0, "5", 25, "5 dBV"},
        {Box::Att, 50, "0", 0, "1 dB/s"},
        {Box::Hold, 0, "50", 50, "50 ms"},
        {Box::Rel, 0, "125", 11, "120 dB/s"},
        {Box::Rel, 50, "5", 0, "10 dB/s"},
        // A minus cannot be typed into these boxes: the text and the value stay.
        {Box::DelayMs, 48, "-", 48, "1.00 ms"},
        {Box::FreqEq, 238, "-", 238, "1000 Hz"},
        {Box::EqQ, 16, "-", 16, "3.00"},
        {Box::Att, 9, "-", 9, "10 dB/s"},
        {Box::Hold, 9, "-", 9, "9 ms"},
        {Box::Rel, 9, "-", 9, "100 dB/s"},
    };
    for (const Row& r : rows) {
        auto box = makeBox(r.box);
        box->setValue(r.current);
        box->show();
        typeAndEnter(*box, QString(r.typed));
        EXPECT_EQ(box->value(), r.value) << boxName(r.box) << " typed '" << r.typed << "'";
        // The shown text is rewritten from the stored code, so a typed 19 comes back as "19.7 Hz"
        // after the clamp to index 35.
        EXPECT_EQ(editOf(*box)->text(), QString(r.shown)) << boxName(r.box) << " typed '" << r.typed << "'";
    }
}

TEST_F(CodeSpinBox, ThresholdTakesAMinusOnlyBeforeDigits)
{
    // "- dBV" begins no match of the threshold pattern, so a lone minus is refused; typed in
    // front of the digits it is taken.
    auto box = makeBox(Box::Thr);
    // Code 20 shows "0 dBV", so selecting all and typing must replace that 0.
    box->setValue(20);
    box->show();
    box->selectAll();
    QTest::keyClicks(box.get(), "-");
    EXPECT_EQ(editOf(*box)->text(), QString("0 dBV"));
    QTest::keyClicks(box.get(), "5");
    EXPECT_EQ(editOf(*box)->text(), QString("5 dBV"));
    // Home puts the cursor before the 5, where a minus starts a match of the threshold pattern.
    // Enter then converts "-5 dBV" to code 15.
    QTest::keyClick(box.get(), Qt::Key_Home);
    QTest::keyClicks(box.get(), "-");
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(box->value(), 15);
    EXPECT_EQ(editOf(*box)->text(), QString("-5 dBV"));
}

TEST_F(CodeSpinBox, IntermediateTextIsNotTakenOnEnter)
{
    CEQGainSpinBox box; // no suffix, so an unfinished unit can stay while typing
    box.setRange(0, kEqGainCodeMax);
    box.setKeyboardTracking(false);
    box.setValue(100);
    box.show();
    QSignalSpy changed(&box, &QSpinBox::valueChanged);
    editOf(box)->selectAll();
    // Without a suffix the whole typed text stays, and "12.5 d" is Intermediate, so the edit
    // accepts it while typing.
    QTest::keyClicks(&box, "12.5 d");
    EXPECT_EQ(editOf(box)->text(), QString("12.5 d"));
    // Enter does not convert Intermediate text, so the edit goes back to the text of the held
    // code.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value(), 100);
    EXPECT_EQ(editOf(box)->text(), QString("-2.0"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(CodeSpinBox, EnterWithoutEditKeepsEveryCode)
{
    // Every box reads its own text back as the code it shows; for the delay in metres and
    // feet this holds only because an unedited text keeps the present code.
    const Box boxes[] = {Box::DelayMs, Box::DelayM, Box::DelayFt, Box::FreqEq, Box::FreqHpf, Box::FreqLpf,
                         Box::EqGain,  Box::EqQ,    Box::OutGain, Box::Thr,    Box::Att,     Box::Hold,
                         Box::Rel};
    for (Box kind : boxes) {
        auto box = makeBox(kind);
        box->show();
        QSignalSpy changed(box.get(), &QSpinBox::valueChanged);
        int failures = 0;
        // Every code from minimum to maximum is set, and Enter is pressed on its own text. A code
        // that moves or a signal that fires counts as a failure.
        for (int code = box->minimum(); code <= box->maximum(); ++code) {
            box->setValue(code);
            const int signalsBefore = changed.count();
            QTest::keyClick(box.get(), Qt::Key_Return);
            if (box->value() != code || changed.count() != signalsBefore) {
                ADD_FAILURE() << boxName(kind) << ": Enter moved code " << code << " to " << box->value();
                // After the sixth failure for one box the loop stops to keep the report short, and
                // the next box is still checked.
                if (++failures > 5)
                    break;
            }
        }
    }
}

TEST_F(CodeSpinBox, DelayEditedTextInMetresStillConverts)
{
    // Code 1 shows "0.01 m"; typing "0.01" again keeps 1, while "0.010" is a new text and
    // converts as typed.
    auto box = makeBox(Box::DelayM);
    box->setValue(1);
    box->show();
    typeAndEnter(*box, "0.01");
    EXPECT_EQ(box->value(), 1);
    typeAndEnter(*box, "0.010");
    // "0.010" differs from the shown "0.01", so it converts and gives 2, as in
    // TextToCodeAndClampIntoRange.
    EXPECT_EQ(box->value(), 2);
    // Code 2 prints "0.01 m" as well, so the text looks the same although the code went from 1 to
    // 2.
    EXPECT_EQ(editOf(*box)->text(), QString("0.01 m"));
}

TEST_F(CodeSpinBox, DelayUnitSwitch)
{
    CDelaySpinBox box;
    box.setSuffix(" ms");
    box.setRange(0, kDelayCodeMax);
    box.setKeyboardTracking(false);
    box.setValue(48);
    box.show();
    EXPECT_EQ(box.delayUnit(), DELAY_UNIT_MS);
    EXPECT_EQ(editOf(box)->text(), QString("1.00 ms"));

    // Switching the unit rewrites the text and suffix for the same code 48 without changing the
    // code.
    box.setDelayUnit(DELAY_UNIT_M);
    EXPECT_EQ(box.delayUnit(), DELAY_UNIT_M);
    EXPECT_EQ(editOf(box)->text(), QString("0.34 m"));
    EXPECT_EQ(box.value(), 48);
    EXPECT_EQ(verdict(box, "1 ms"), QValidator::Invalid); // the metre pattern is in force

    // The same unit again changes nothing, not even a suffix set in between.
    box.setSuffix(" metres");
    box.setDelayUnit(DELAY_UNIT_M);
    EXPECT_EQ(box.suffix(), QString(" metres"));

    box.setDelayUnit(DELAY_UNIT_FT);
    EXPECT_EQ(editOf(box)->text(), QString("1.13 ft"));
    // In feet a typed 1 becomes 42, the code the next switch shows in ms.
    typeAndEnter(box, "1");
    EXPECT_EQ(box.value(), 42);

    box.setDelayUnit(DELAY_UNIT_MS);
    EXPECT_EQ(editOf(box)->text(), QString("0.88 ms"));

    // An unknown unit keeps suffix and pattern; the text shows the bare code and typed
    // numbers give 0, while Enter on the unedited text keeps the code.
    box.setValue(48);
    box.setDelayUnit(5);
    EXPECT_EQ(box.delayUnit(), 5);
    EXPECT_EQ(box.suffix(), QString(" ms"));
    EXPECT_EQ(Probe::textFrom(box, 48), QString("48.00"));
    // Moving to 47 and back gives a real value change, so the edit is written again under unit 5
    // before the check.
    box.setValue(47);
    box.setValue(48);
    EXPECT_EQ(editOf(box)->text(), QString("48.00 ms"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value(), 48);
    EXPECT_EQ(Probe::valueFrom(box, "12"), 0);
}

TEST_F(CodeSpinBox, CLocaleWhateverTheWidgetLocale)
{
    // A comma locale with its own minus sign must not change what the boxes print or read.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden); // U+2212 minus
    struct Row { Box box; int current; const char* shown; const char* typed; int value; };
    const Row rows[] = {
        {Box::EqGain, 85, "-3.5 dB", "-1.5", 105},
        {Box::OutGain, 72, "-4.0 dB", "-0.5", 79},
        {Box::EqQ, 3, "0.70", "1.2", 7},
        {Box::DelayMs, 1, "0.02 ms", "0.5", 24},
        {Box::FreqEq, 35, "19.7 Hz", "99.0", 118},
        {Box::Thr, 0, "-20 dBV", "3", 23},
    };
    // Each box also gets the locale explicitly, so neither the default nor the widget's own locale
    // may bring in a comma or another minus sign.
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), swedish}) {
        for (const Row& r : rows) {
            auto box = makeBox(r.box);
            box->setLocale(locale);
            box->setValue(r.current);
            box->show();
            EXPECT_EQ(editOf(*box)->text(), QString(r.shown)) << boxName(r.box);
            // The typed texts use "." and the ASCII "-". The values fit the same conversions as in
            // C, such as -1.5 dB to EQ gain code 105 and 3 dBV to threshold code 23.
            typeAndEnter(*box, QString(r.typed));
            EXPECT_EQ(box->value(), r.value) << boxName(r.box) << " typed '" << r.typed << "'";
        }
    }
}
