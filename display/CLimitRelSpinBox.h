#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds a limiter release code (0..99) and shows it in dB/s (10 x code + 10).
class CLimitRelSpinBox : public QSpinBox
{
public:
    explicit CLimitRelSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
