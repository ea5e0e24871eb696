#pragma once

#include "display/QLevelBar.h"

// A level meter of thin segments coloured by a vertical gradient through the threshold
// colours; the segments above the level are black.
class QGradualLevelBar : public QLevelBar
{
public:
    explicit QGradualLevelBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
