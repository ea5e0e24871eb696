#pragma once

#include <QString>

// Sink for status texts (the status line). May be called from a worker thread; the
// implementation hands the text to the GUI thread.
class ICommStatus
{
public:
    virtual void setStatusText(const QString& text) = 0;
};
