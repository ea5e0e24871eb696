#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// Asks for the name of a program: one entry of at most 16 characters, "OK" and "Cancel".
// It knows nothing of programs or the device; the caller turns the text into a name.
class CDialogInput : public QDialog
{
    Q_OBJECT

public:
    explicit CDialogInput(QWidget* parent);

    // Pre-fills the entry; it keeps at most the first 16 characters.
    void setText(const QString& text);
    // The entry's text as typed: no trimming, blanks included.
    QString text() const;

private:
    QLineEdit* m_edtProgName = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
