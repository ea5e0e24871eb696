#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds an output delay code (samples at 48 kHz, 0..336) and shows it in ms, m or ft.
class CDelaySpinBox : public QSpinBox
{
public:
    explicit CDelaySpinBox(QWidget* parent = nullptr);

    // Switches the display unit (a DelayUnit): suffix and pattern follow the unit.
    virtual void setDelayUnit(int unit);
    int delayUnit() const { return m_unit; }

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
    int m_unit;
};
