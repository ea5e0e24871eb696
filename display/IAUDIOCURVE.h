#pragma once

class QPainter;

// A curve of the response graph as the curve widget sees it: drawn on every repaint,
// rendered again by its owner when what it shows changed.
class IAUDIOCURVE
{
public:
    virtual void draw(QPainter* painter) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Opacities 0.0..1.0; take effect on the next render.
    virtual void setLineAlpha(double alpha) = 0;
    virtual void setFillAlpha(double alpha) = 0;
    virtual void render() = 0;

protected:
    // Curves are owned and destroyed through their own type, never through this interface.
    ~IAUDIOCURVE() = default;
};
