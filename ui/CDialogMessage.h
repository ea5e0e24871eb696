#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>

class QLabel;
class QPushButton;

// The icon of a message box.
enum MessageKind
{
    MSG_INFO = 0,
    MSG_OK = 1,
    MSG_ALERT = 2,
    MSG_ERROR = 3
};

// The application's modal message box: an icon at the left, a text and a Close button, on a
// fixed 400 x 200 dialog built from the run-time form ":/forms/DialogMessage.ui". Callers set
// the kind, then the text, then run exec().
class CDialogMessage : public QDialog
{
public:
    explicit CDialogMessage(QWidget* parent);
    ~CDialogMessage() override;

    void setText(const QString& text);
    QString text() const;
    // Any value is stored; one outside MSG_INFO..MSG_ERROR shows no icon.
    void setKind(int kind);
    int kind() const { return m_kind; }
    // Replaces the icon of one kind of this box; other kinds are ignored.
    void setImage(int kind, const QString& fileName);
    // The icon painted for the current kind; null when there is none.
    QImage currentImage() const;

    static constexpr int kKindCount = 4;
    static constexpr int kIconX = 10;
    static constexpr int kIconY = 30;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static bool isKind(int kind) { return kind >= 0 && kind < kKindCount; }

    int m_kind = MSG_INFO;
    QLabel* m_lblText = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnClose = nullptr;
    std::array<QImage, kKindCount> m_icons;
};
