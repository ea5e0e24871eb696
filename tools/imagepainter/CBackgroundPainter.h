#pragma once

#include <QImage>

// Paints the 800 x 600 face of the main window: a dark brushed panel with an aluminium
// top strip, recessed frames and the captions of the panels that sit on it. Positions
// follow the widgets of the device view, so every caption lands beside its control.
class CBackgroundPainter
{
public:
    static QImage paint();
};
