#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Plays the user's part in every modal dialog and popup menu that the application opens
// while it exists. Each one is acted on from inside its own event loop, as a user would act
// on it, so the code that opened it goes on only when the user is done.
//
// - A message box is read (text and icon) and closed with its Close button.
// - Any other dialog or popup menu goes to the oldest action given to expect(); an action
//   may wait, click and open further dialogs (they get the following actions).
// - A dialog or menu that nobody expected is noted and closed at once.
class ModalPilot : public QObject
{
public:
    using Action = std::function<void(QWidget*)>;

    struct Message
    {
        QString text;
        int kind = -1;
    };

    ModalPilot();

    void expect(Action action);
    // True while expected dialogs have not all come yet.
    bool waiting() const { return !m_actions.empty(); }

    QList<Message> messages;
    // The classes of dialogs and menus that came without an action.
    QStringList unexpected;

    QStringList messageTexts() const;

private:
    void poll();
    bool handled(QWidget* widget);

    std::deque<Action> m_actions;
    QList<QPointer<QWidget>> m_handled; // shown and acted on
    QTimer m_timer;
};
