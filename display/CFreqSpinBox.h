#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds a frequency index into kFrequencyTable and shows the frequency in hertz.
class CFreqSpinBox : public QSpinBox
{
public:
    explicit CFreqSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
