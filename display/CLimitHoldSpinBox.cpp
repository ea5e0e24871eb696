/*
 * Lets a spin box edit the hold code as plain milliseconds: the validator admits digits with an
 * optional ms suffix, valueFromText reads the first run of digits through numberText, and
 * textFromValue prints the code unchanged.
 */
#include "display/CLimitHoldSpinBox.h"

#include "display/SpinBoxText.h"

#include <QRegularExpressionValidator>

CLimitHoldSpinBox::CLimitHoldSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(([0-9]+)(\s*)(ms)?)")), this))
{
}

QValidator::State CLimitHoldSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CLimitHoldSpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    // No match gives code 0.
    const int x = found ? truncatedCode(parseNumber(number)) : 0;
    return x;
}

QString CLimitHoldSpinBox::textFromValue(int code) const
{
    return QString::number(code);
}
