#pragma once

#include <QSpinBox>

class QRegularExpressionValidator;

// Holds an EQ Q index into kQTable and shows the Q value.
class CEQQSpinBox : public QSpinBox
{
public:
    explicit CEQQSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int code) const override;

private:
    QRegularExpressionValidator* m_validator;
};
