/*
 * A fixed-size message dialog whose widgets come from a form loaded at run time and whose icon is
 * painted by hand. The constructor finds the label and buttons by object name and wires them to
 * accept and reject; each later use checks them for null, so a missing form leaves a working empty
 * box. The icon is picked from the per-kind array at paint time.
 */
#include "ui/CDialogMessage.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUiLoader>

namespace {

// Indexed by MessageKind, so the order must follow MSG_INFO to MSG_ERROR.
const char* const kIconFiles[CDialogMessage::kKindCount] = {
    ":/forms/images/msgInfo.png",
    ":/forms/images/msgOK.png",
    ":/forms/images/msgAlert.png",
    ":/forms/images/msgError.png",
};

} // namespace

CDialogMessage::CDialogMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog)
{
    QFile file(QStringLiteral(":/forms/DialogMessage.ui"));
    QWidget* form = nullptr;
    if (file.open(QIODevice::ReadOnly))
    {
        QUiLoader loader;
        form = loader.load(&file, this);
        file.close();
    }

    // findChild also searches the loaded form, a child of this dialog; a widget missing from it
    // stays null.
    m_lblText = findChild<QLabel*>(QStringLiteral("lblText"));
    m_btnOk = findChild<QPushButton*>(QStringLiteral("btnOk"));
    m_btnClose = findChild<QPushButton*>(QStringLiteral("btnClose"));

    // Without its form the box is an empty fixed-size dialog that still closes and paints.
    const QSize size = form ? form->size() : QSize(400, 200);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);

    if (m_btnOk)
    {
        m_btnOk->hide();
        connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (m_btnClose)
        connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // An icon file that cannot be loaded leaves a null image, and that kind then paints no icon.
    m_kind = MSG_INFO;
    for (int kind = 0; kind < kKindCount; ++kind)
        m_icons[kind] = QImage(QString::fromLatin1(kIconFiles[kind]));
}

CDialogMessage::~CDialogMessage() = default;

void CDialogMessage::setText(const QString& text)
{
    if (m_lblText)
        m_lblText->setText(text);
}

QString CDialogMessage::text() const
{
    return m_lblText ? m_lblText->text() : QString();
}

void CDialogMessage::setKind(int kind)
{
    m_kind = kind;
}

void CDialogMessage::setImage(int kind, const QString& fileName)
{
    if (isKind(kind))
        m_icons[kind] = QImage(fileName);
}

QImage CDialogMessage::currentImage() const
{
    return isKind(m_kind) ? m_icons[m_kind] : QImage();
}

void CDialogMessage::paintEvent(QPaintEvent* event)
{
    // The dialog paints itself first so the icon lands on top.
    QDialog::paintEvent(event);
    const QImage image = currentImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(kIconX, kIconY), image);
}
