/*
 * Lets a spin box edit the threshold code in dBV: the validator admits an optional minus, digits
 * and an optional dBV suffix, and text and code differ by 20 in each direction.
 */
#include "display/CLimitThrSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

CLimitThrSpinBox::CLimitThrSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(((\-)?[0-9]+)(\s*)((dBV)?))")), this))
{
}

QValidator::State CLimitThrSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CLimitThrSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    const int x = found ? truncatedCode(parseNumber(number)) : 0;
    // Adding 20 undoes limiterThresholdToDbv, so "-5 dBV" gives 15; no match gives 20, which is 0
    // dBV.
    return x + 20;
}

QString CLimitThrSpinBox::textFromValue(int code) const
{
    return QString::number(limiterThresholdToDbv(code));
}
