/*
 * Lets a spin box edit the gain code in dB with one decimal: the code is printed through
 * gainCodeToDb and fixedText, and read back as twice the typed number plus 80.
 */
#include "display/COutGainSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

COutGainSpinBox::COutGainSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(((\-)?([0-9]+(\.))?[0-9]*)(\s*)(dB))")), this))
{
}

QValidator::State COutGainSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int COutGainSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    // A lone minus, or text that does not match, keeps the current code.
    if (!found || number == QLatin1String("-"))
        return value();
    // Truncation drops part-steps: "-3.5" gives -7 + 80 = 73, and "0.7" gives 81.4, so 81.
    return truncatedCode(2 * parseNumber(number) + kGainCodeZeroDb);
}

QString COutGainSpinBox::textFromValue(int code) const
{
    return fixedText(gainCodeToDb(code), 1);
}
