#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds a limiter hold code (0..100), which is the hold time in ms.
class CLimitHoldSpinBox : public QSpinBox
{
public:
    explicit CLimitHoldSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
