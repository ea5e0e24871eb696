/*
 * Spin box whose value is a frequency-table index, shown in hertz. The text has one decimal up to
 * kLastTenthsHzIndex and whole hertz above it. Typed hertz, with an optional "Hz", maps to the
 * first entry at or above it.
 */
#include "display/CFreqSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

CFreqSpinBox::CFreqSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"((([0-9]+(\.))?[0-9]*)(\s*)(Hz)?)")), this))
{
}

QValidator::State CFreqSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CFreqSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    // Text without a number counts as 0 Hz, so it picks the first entry not below 0.
    const double hz = found ? parseNumber(number) : 0.0;
    // The first entry at or above the typed frequency; one past the table when none is.
    for (int index = 0; index < kFrequencyCount; ++index) {
        if (frequencyHz(index) >= hz)
            return index;
    }
    return kFrequencyCount;
}

QString CFreqSpinBox::textFromValue(int code) const
{
    const int index = clampCode(code, kFrequencyIndexMax);
    // An out-of-range code reads as the nearest end of the table.
    return fixedText(frequencyHz(index), index <= kLastTenthsHzIndex ? 1 : 0);
}
