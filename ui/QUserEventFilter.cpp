/*
 * Blocks user mouse, wheel and key-press events by matching each event's type against a fixed
 * table and reporting swallowed types as handled.
 */
#include "ui/QUserEventFilter.h"

#include <QEvent>

namespace {

constexpr QEvent::Type kSwallowedTypes[] = {
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::KeyPress,
    QEvent::Wheel,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonRelease,
};

} // namespace

bool QUserEventFilter::isUserInput(int type)
{
    for (QEvent::Type swallowed : kSwallowedTypes)
        if (type == swallowed)
            return true;
    return false;
}

bool QUserEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}
