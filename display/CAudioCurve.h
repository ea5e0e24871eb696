#pragma once

#include "display/IAUDIOCURVE.h"

#include <QColor>
#include <QImage>

#include <memory>

class CCoordinateCalculator;

// Draws a calculator's level over the whole frequency table as a line, optionally filled
// below, into a cached 451 x 143 ARGB image; draw paints the last rendering. The image is
// premultiplied, the format QPainter renders and composites fastest (a repaint draws four).
class CAudioCurve : public IAUDIOCURVE
{
public:
    static constexpr int kImageWidth = 451;
    static constexpr int kImageHeight = 143;
    static constexpr QImage::Format kImageFormat = QImage::Format_ARGB32_Premultiplied;

    CAudioCurve();
    CAudioCurve(const CAudioCurve&) = delete;
    CAudioCurve& operator=(const CAudioCurve&) = delete;

    void draw(QPainter* painter) override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    // Stored clamped into 0.0..1.0 (NaN as 0.0).
    void setLineAlpha(double alpha) override;
    void setFillAlpha(double alpha) override;
    // Redraws the image from the calculator; does nothing without a calculator.
    void render() override;

    virtual ~CAudioCurve();
    virtual void setLineColor(const QColor& color);
    // Negative widths are stored as 0 (a cosmetic one-pixel pen).
    virtual void setLineWidth(int width);
    virtual void setFillColor(const QColor& color);
    // Kept only; drawing follows the calculator. Stored only when low < high.
    virtual void setFreqRange(double low, double high);
    virtual void setDbRange(double low, double high);
    virtual void setFilled(bool filled);

    void setCalculator(CCoordinateCalculator* calculator);

    CCoordinateCalculator* calculator() const { return m_calculator; }
    bool isFilled() const { return m_filled; }
    QColor lineColor() const { return m_lineColor; }
    int lineWidth() const { return m_lineWidth; }
    QColor fillColor() const { return m_fillColor; }
    double lineAlpha() const { return m_lineAlpha; }
    double fillAlpha() const { return m_fillAlpha; }
    double freqLow() const { return m_freqLow; }
    double freqHigh() const { return m_freqHigh; }
    double dbLow() const { return m_dbLow; }
    double dbHigh() const { return m_dbHigh; }
    // The cached rendering; null before the first render. Read pixels with pixelColor().
    const QImage* image() const { return m_image.get(); }

protected:
    static double clampAlpha(double alpha);

private:
    CCoordinateCalculator* m_calculator = nullptr;
    bool m_visible = true;
    bool m_filled = false;
    QColor m_lineColor;
    int m_lineWidth = 1;
    QColor m_fillColor;
    double m_freqLow = 10.0;
    double m_freqHigh = 20200.0;
    double m_dbLow = -40.0;
    double m_dbHigh = 20.0;
    std::unique_ptr<QImage> m_image;
    double m_lineAlpha = 1.0;
    double m_fillAlpha = 1.0;
};
