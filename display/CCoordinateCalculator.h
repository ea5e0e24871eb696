#pragma once

// Maps between frequency-table indices, hertz, EQ gain codes and pixels of the response
// graph. The frequency axis is linear in table index (about 36 indices per octave), so it is
// close to logarithmic in hertz. Base of every response calculator: its own response is 0 dB.
//
// Every lookup is bounds-safe: indices outside 0..394 are clamped, and pixel results are
// clamped into a finite range before conversion to int (NaN gives 0).
class CCoordinateCalculator
{
public:
    CCoordinateCalculator() = default;
    virtual ~CCoordinateCalculator() = default;

    // Pixel column of a frequency; snaps to the table index, truncates toward zero.
    virtual int freqToX(double hz) const;
    // Pixel row of a level; rows grow downwards, truncates toward zero; no clamping to the plot.
    virtual int dbToY(double db) const;
    // Pixel column of a table index.
    virtual int indexToX(int index) const;
    // Frequency in hertz of a table index.
    virtual double indexToFreq(int index) const;
    // dB of an EqGainCode: (code - 120) / 10.
    virtual double gainCodeToDb(int code) const;
    // First table index whose frequency is >= hz; 394 when none is (and for NaN).
    virtual int freqToIndex(double hz) const;
    // Level in dB this calculator contributes at a frequency.
    virtual double response(double hz) const;
    // Both setters ignore a range whose low end is not below its high end (NaN included).
    virtual void setFreqRange(double low, double high);
    virtual void setDbRange(double low, double high);
    virtual void setSize(int width, int height);
    virtual void setOffset(int x, int y);

    double freqMin() const { return m_freqMin; }
    double freqMax() const { return m_freqMax; }
    double dbMin() const { return m_dbMin; }
    double dbMax() const { return m_dbMax; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int xOffset() const { return m_xOffset; }
    int yOffset() const { return m_yOffset; }

    // Largest pixel magnitude a mapping returns; keeps later pixel arithmetic free of overflow.
    static constexpr int kPixelLimit = 1 << 24;
    // Truncates toward zero after clamping into +-kPixelLimit; NaN gives 0.
    static int toPixel(double value);

private:
    double m_freqMin = 10.0;
    double m_freqMax = 20200.0;
    double m_dbMin = -40.0;
    double m_dbMax = 20.0;
    int m_width = 394;
    int m_height = 160;
    int m_xOffset = 0;
    int m_yOffset = 0;
};
