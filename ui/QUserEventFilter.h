#pragma once

#include <QObject>

// Swallows the user's mouse, wheel and key-press events of the widgets it is installed on;
// every other event (key release, paint, focus, close, ...) passes.
class QUserEventFilter : public QObject
{
public:
    QUserEventFilter() = default;
    ~QUserEventFilter() override = default;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // True for the event types the filter swallows.
    static bool isUserInput(int type);
};
