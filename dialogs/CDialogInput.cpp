/*
 * Builds a small dialog from a form loaded at run time with one text entry; OK accepts it, Cancel
 * rejects it, and the entry's text is written and read back through setText and text.
 */
#include "dialogs/CDialogInput.h"

#include "dialogs/RuntimeForm.h"

#include <QLineEdit>
#include <QPushButton>

CDialogInput::CDialogInput(QWidget* parent) : QDialog(parent, Qt::Dialog)
{
    // The form gets no layout and stays at the dialog's top-left corner.
    loadRuntimeForm(QStringLiteral(":/forms/DialogInput.ui"), this);

    // findChild gives null when the form has no widget of that name, so each widget is used only
    // behind a null check.
    m_btnOk = findChild<QPushButton*>(QStringLiteral("btnOk"));
    m_btnCancel = findChild<QPushButton*>(QStringLiteral("btnCancel"));
    m_edtProgName = findChild<QLineEdit*>(QStringLiteral("edtProgName"));

    if (m_btnOk)
        connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    if (m_btnCancel)
        connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDialogInput::setText(const QString& text)
{
    if (m_edtProgName)
        m_edtProgName->setText(text);
}

QString CDialogInput::text() const
{
    // An absent entry reads as an empty string, the same as an entry left blank.
    return m_edtProgName ? m_edtProgName->text() : QString();
}
