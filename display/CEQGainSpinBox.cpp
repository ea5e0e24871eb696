/*
 * Spin box whose value is an EQ gain code, shown as dB with one decimal. Typed text must end in
 * "dB". Its number becomes tenths of a dB added to kEqGainCodeZeroDb and is truncated, so "3.5 dB"
 * gives kEqGainCodeZeroDb + 35.
 */
#include "display/CEQGainSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

CEQGainSpinBox::CEQGainSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(((\-)?([0-9]+(\.))?[0-9]*)(\s*)(dB))")), this))
{
}

QValidator::State CEQGainSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CEQGainSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    // A missing number, or a lone minus sign while typing, keeps the current code.
    if (!found || number == QLatin1String("-"))
        return value();
    return truncatedCode(parseNumber(number) * 10 + kEqGainCodeZeroDb);
}

QString CEQGainSpinBox::textFromValue(int code) const
{
    return fixedText(eqGainCodeToDb(code), 1);
}
