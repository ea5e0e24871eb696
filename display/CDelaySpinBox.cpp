#include "display/CDelaySpinBox.h"

#include "display/SpinBoxText.h"
#include "display/ValueCodes.h"

#include <QRegularExpressionValidator>

namespace {

const char* const kUnitPatterns[] = {
    R"(([0-9]+\.?[0-9]*)(\s*)(ms)?)",
    R"(([0-9]+\.?[0-9]*)(\s*)(m)?)",
    R"(([0-9]+\.?[0-9]*)(\s*)(ft)?)",
};
const char* const kUnitSuffixes[] = {" ms", " m", " ft"};

bool isKnownUnit(int unit)
{
    return unit >= DELAY_UNIT_MS && unit <= DELAY_UNIT_FT;
}

} // namespace

CDelaySpinBox::CDelaySpinBox(QWidget* parent)
    : QSpinBox(parent),
      m_validator(new QRegularExpressionValidator(
          QRegularExpression(QString::fromLatin1(kUnitPatterns[DELAY_UNIT_MS])), this)),
      m_unit(DELAY_UNIT_MS)
{
}

void CDelaySpinBox::setDelayUnit(int unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    if (!isKnownUnit(unit))
        return; // suffix and pattern stay; the text shows the bare code
    setSuffix(QString::fromLatin1(kUnitSuffixes[unit]));
    delete m_validator;
    m_validator = new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kUnitPatterns[unit])), this);
}

QValidator::State CDelaySpinBox::validate(QString& text, int& pos) const
{
    return m_validator->validate(text, pos);
}

int CDelaySpinBox::valueFromText(const QString& text) const
{
    bool found = false;
    const QString number = numberText(m_validator->regularExpression(), text, &found);
    if (!found)
        return value();
    // The box's own text reads back as its own code. Without this, Enter on an unedited text
    // in metres or feet would move the delay to a neighbouring code, since those units round
    // to fewer steps than there are codes.
    if (number == textFromValue(value()))
        return value();
    const double x = parseNumber(number);
    switch (m_unit) {
    case DELAY_UNIT_MS:
        return truncatedCode((x + 0.01) * kDelayStepsPerMs);
    case DELAY_UNIT_M:
        return truncatedCode((x + 0.005) / kDelayMetresPerStep);
    case DELAY_UNIT_FT:
        return truncatedCode(x / kDelayFeetPerStep);
    default:
        return 0;
    }
}

QString CDelaySpinBox::textFromValue(int code) const
{
    switch (m_unit) {
    case DELAY_UNIT_MS:
        return fixedText(delayCodeToMs(code), 2);
    case DELAY_UNIT_M:
        return fixedText(delayCodeToMetres(code), 2);
    case DELAY_UNIT_FT:
        return fixedText(delayCodeToFeet(code), 2);
    default:
        return fixedText(code, 2);
    }
}
