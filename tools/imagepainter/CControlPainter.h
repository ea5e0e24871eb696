#pragma once

#include <QColor>
#include <QImage>

// Paints the small images of the controls: knob, graph points, buttons, slider, tab and
// the dialog texture. Each function returns an image of exactly the size the style
// sheet or the widget draws it at.
class CControlPainter
{
public:
    static QImage knobBody();           // 48 x 48, the fixed part of a rotary knob
    static QImage knobPointer();        // 22 x 22, the turning indicator, as at the minimum
    static QImage hoverPoint(bool active);  // 20 x 20

    static QImage connectButton(bool on);   // 28 x 28
    static QImage opsButton(bool on);       // 52 x 28
    static QImage outputButton(const QColor* lit);  // 28 x 28; null = off
    static QImage curveButton(const QColor* lit);   // 28 x 14; null = curve hidden
    static QImage roundSwitch(int kind);    // 22 x 22; 0 off, 1 mute on, 2 phase invert on
    static QImage ledSwitch(bool on);       // 16 x 16
    static QImage progButton(int state);    // 99 x 23; 0 normal, 1 pressed, 2 disabled

    static QImage sliderHandle();       // 26 x 42
    static QImage sliderGroove();       // 24 x 161
    static QImage tab();                // 106 x 42
    static QImage dialogTexture();      // 4 x 4, tiled
};
