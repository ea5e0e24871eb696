#include "ui/CGraphDragMap.h"

#include <gtest/gtest.h>

namespace {

// The graph's plot is 451 x 143 pixels; 0 dB lies on row 47.
constexpr int kPlotWidth = 451;
constexpr int kPlotHeight = 143;
constexpr int kZeroDbRow = 47;

enum class Point { Band, HighPass, LowPass };

struct ColumnCase
{
    Point point;
    int column;
    int index;
};

int indexAt(Point point, int column)
{
    switch (point) {
    case Point::Band:
        return CGraphDragMap::bandIndexAt(column, kPlotWidth);
    case Point::HighPass:
        return CGraphDragMap::highPassIndexAt(column, kPlotWidth);
    case Point::LowPass:
        return CGraphDragMap::lowPassIndexAt(column, kPlotWidth);
    }
    return -1;
}

} // namespace

TEST(GraphDragMap, ColumnsGiveFrequencyIndicesInEachPointsRange)
{
    const ColumnCase cases[] = {
        // 271 * 394 / 450 = 237.2: a vertical drag of the 1 kHz point (index 238) lands on 237.
        {Point::Band, 271, 237},
        {Point::Band, 0, 35},
        {Point::Band, 40, 35},    // 35.02 truncates to 35, the lowest band index
        {Point::Band, 41, 35},    // 35.9
        {Point::Band, 42, 36},    // 36.77
        {Point::Band, 449, 393},  // 393.1 stays
        {Point::Band, 450, 394},
        {Point::Band, 600, 394},  // dragged past the right edge
        {Point::Band, -30, 35},   // dragged past the left edge
        {Point::HighPass, 450, 382},
        {Point::HighPass, 437, 382}, // 382.6
        {Point::HighPass, 436, 381}, // 381.7 stays
        {Point::HighPass, 0, 0},
        {Point::HighPass, 1, 0},     // 0.88
        {Point::HighPass, 2, 1},
        {Point::HighPass, -30, 0},
        {Point::LowPass, 0, 65},
        {Point::LowPass, 75, 65},    // 65.67
        {Point::LowPass, 76, 66},
        {Point::LowPass, 271, 237},
        {Point::LowPass, 450, 394},
        {Point::LowPass, 600, 394},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << int(c.point) << " column " << c.column);
        EXPECT_EQ(indexAt(c.point, c.column), c.index);
    }
}

TEST(GraphDragMap, RowsGiveBandGainCodesOnTheDragScale)
{
    struct RowCase
    {
        int row;
        int code;
    };
    const RowCase cases[] = {
        {33, 210},  // +9.07 dB: 92 dB over the plot height, truncated to 9.0
        {0, 240},   // +30.5 dB clamps to +12
        {142, 0},   // -61.5 dB clamps to -12
        {47, 120},  // 0 dB
        {48, 114},  // -0.648 dB truncates toward zero to -0.6
        {46, 126},  // +0.648 dB to +0.6
        {29, 236},  // +11.66 dB stays below the limit: 11.6
        {28, 240},  // +12.3 dB
        {66, 0},    // -12.3 dB
        {-40, 240}, // above the plot
        {400, 0},   // below the plot
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        EXPECT_EQ(CGraphDragMap::bandGainCodeAt(c.row, kZeroDbRow, kPlotHeight), c.code);
    }
}

TEST(GraphDragMap, DegeneratePlotGivesSafeCodes)
{
    EXPECT_EQ(CGraphDragMap::bandIndexAt(10, 1), 35);
    EXPECT_EQ(CGraphDragMap::highPassIndexAt(10, 0), 0);
    EXPECT_EQ(CGraphDragMap::lowPassIndexAt(10, 1), 65);
    EXPECT_EQ(CGraphDragMap::bandGainCodeAt(10, 10, 1), 120);
    EXPECT_EQ(CGraphDragMap::bandGainCodeAt(0, 10, 0), 120);
}
