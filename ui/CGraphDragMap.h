#pragma once

// Turns the position of a dragged point on the response graph into device codes. Columns map
// linearly onto the frequency table (0..394 across the plot), rows onto the EQ gain with a
// drag scale of 92 dB over the plot height; every result is truncated toward zero, then
// clamped into the range the point may take. Positions outside the plot clamp as well.
class CGraphDragMap
{
public:
    // Frequency index of an EQ band point, 35..394.
    static int bandIndexAt(int x, int plotWidth);
    // EqGainCode of an EQ band point (-12..+12 dB, codes 0..240); zeroDbRow is the row of 0 dB.
    static int bandGainCodeAt(int y, int zeroDbRow, int plotHeight);
    // Frequency index of the high-pass point, 0..382.
    static int highPassIndexAt(int x, int plotWidth);
    // Frequency index of the low-pass point, 65..394.
    static int lowPassIndexAt(int x, int plotWidth);

private:
    // x * 394 / (plotWidth - 1), NaN-free: a degenerate plot gives 0.
    static double columnToIndex(int x, int plotWidth);
};
