/*
 * Spin box holding a limiter attack code. The text shows limiterAttackToDbPerSecond of the code. A
 * typed whole number, with an optional "dB/s", becomes the code one below it, so "5 dB/s" gives
 * code 4.
 */
#include "display/CLimitAttSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

CLimitAttSpinBox::CLimitAttSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(([0-9]+)(\s*)(dB/s)?)")), this))
{
}

QValidator::State CLimitAttSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CLimitAttSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    // Without a number, x is 0, so the result is -1.
    const int x = found ? truncatedCode(parseNumber(number)) : 0;
    return x - 1;
}

QString CLimitAttSpinBox::textFromValue(int code) const
{
    return QString::number(limiterAttackToDbPerSecond(code));
}
