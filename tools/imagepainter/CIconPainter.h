#pragma once

#include <QImage>

// Paints the 100 x 100 icons of the message box.
class CIconPainter
{
public:
    static QImage info();   // blue disc with an "i"
    static QImage ok();     // green disc with a check mark
    static QImage alert();  // amber triangle with an exclamation mark
    static QImage error();  // red disc with a cross
};
