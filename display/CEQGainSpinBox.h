#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds an EQ band gain code (0..240, 0.1 dB per step) and shows it in dB.
class CEQGainSpinBox : public QSpinBox
{
public:
    explicit CEQGainSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
