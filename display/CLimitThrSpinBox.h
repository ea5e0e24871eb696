#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds a limiter threshold code (0..35) and shows it in dBV (code - 20).
class CLimitThrSpinBox : public QSpinBox
{
public:
    explicit CLimitThrSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
