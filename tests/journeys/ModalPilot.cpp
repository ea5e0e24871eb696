#include "ModalPilot.h"

#include "ui/CDialogMessage.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

ModalPilot::ModalPilot()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalPilot::poll);
    m_timer.start();
}

void ModalPilot::expect(Action action)
{
    m_actions.push_back(std::move(action));
}

QStringList ModalPilot::messageTexts() const
{
    QStringList texts;
    for (const Message& message : messages)
        texts << message.text;
    return texts;
}

// A dialog or menu counts as handled while it stays shown; a menu shown again is new.
bool ModalPilot::handled(QWidget* widget)
{
    m_handled.erase(std::remove_if(m_handled.begin(), m_handled.end(),
                                   [](const QPointer<QWidget>& p) { return p.isNull() || !p->isVisible(); }),
                    m_handled.end());
    return std::any_of(m_handled.begin(), m_handled.end(),
                       [widget](const QPointer<QWidget>& p) { return p.data() == widget; });
}

// A timer never runs inside itself, so every action runs on a single-shot timer of its own:
// the poll is over before the action starts and keeps watching the dialogs the action opens.
// (Not a posted call: posted events are not delivered inside the handling of another one,
// which would freeze the device's hand-over while an action waits.)
void ModalPilot::poll()
{
    // A menu may still be shown while the action chosen from it opens a dialog. The main
    // window is application-modal itself, so only dialogs and menus count.
    QWidget* top = nullptr;
    for (QWidget* candidate : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
    {
        const bool dialogOrMenu = qobject_cast<QDialog*>(candidate) || qobject_cast<QMenu*>(candidate);
        if (dialogOrMenu && candidate->isVisible() && !handled(candidate))
        {
            top = candidate;
            break;
        }
    }
    if (!top)
        return;
    m_handled << top;
    const QPointer<QWidget> guard(top);

    if (auto* box = dynamic_cast<CDialogMessage*>(top))
    {
        messages << Message{box->text(), box->kind()};
        QTimer::singleShot(
            1, this,
            [guard] {
                if (!guard)
                    return;
                auto* close = guard->findChild<QPushButton*>(QStringLiteral("btnClose"));
                if (close && close->isVisible())
                    close->click();
                else if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
            });
        return;
    }

    if (m_actions.empty())
    {
        unexpected << QString::fromLatin1(top->metaObject()->className());
        QTimer::singleShot(
            1, this,
            [guard] {
                if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
                else if (guard)
                    guard->close(); // a menu
            });
        return;
    }

    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    QTimer::singleShot(
        1, this,
        [guard, action] {
            if (guard)
                action(guard.data());
        });
}
