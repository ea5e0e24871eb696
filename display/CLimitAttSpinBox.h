#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds a limiter attack code (0..99) and shows it in dB/s (code + 1).
class CLimitAttSpinBox : public QSpinBox
{
public:
    explicit CLimitAttSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
