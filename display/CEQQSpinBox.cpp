/*
 * Spin box whose value is an index into kQTable, shown as the Q value with two decimals. Typed
 * text has no suffix and maps to the first table entry at or above the typed Q.
 */
#include "display/CEQQSpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

CEQQSpinBox::CEQQSpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral(R"(([0-9]+\.)?[0-9]*)")), this))
{
}

QValidator::State CEQQSpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CEQQSpinBox::valueFromText(const QString& text) const
{
    // The box has no suffix, so the whole text is the number.
    const double q = parseNumber(text);
    // The first entry not below q is the nearest Q above only while kQTable rises. A Q above every
    // entry returns kQCount, one past the table.
    for (int index = 0; index < kQCount; ++index) {
        if (kQTable[index] >= q)
            return index;
    }
    return kQCount;
}

QString CEQQSpinBox::textFromValue(int code) const
{
    return fixedText(qValue(code), 2);
}
