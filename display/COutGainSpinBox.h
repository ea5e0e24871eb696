#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds an input or output gain code (0..92, 0.5 dB per step) and shows it in dB.
class COutGainSpinBox : public QSpinBox
{
public:
    explicit COutGainSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
