/*
 * Checks how CCoordinateCalculator maps between a fixed frequency table, pixel columns and dB
 * rows, and how CChannelCalculator sums the responses of its members. A frequency goes to the
 * first table entry not below it. That index goes to a column by scaling the index range onto the
 * width, and a level goes to a row by scaling the dB range onto the height, with dbMax at the top.
 * Both scales truncate toward zero and then apply the offsets, and toPixel clamps NaN, infinite
 * and huge values before converting.
 */
#include "display/CChannelCalculator.h"
#include "display/CCoordinateCalculator.h"
#include "display/ValueCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The graph's plot: 451 x 143 pixels, spans of 450 and 142.
struct GraphAxis : ::testing::Test
{
    // Width 450 and height 142 are spans, so columns 0..450 and rows 0..142 all lie on the plot.
    GraphAxis() { axis.setSize(450, 142); }
    CCoordinateCalculator axis;
};

// Answers a fixed level everywhere.
class ConstantCalculator : public CCoordinateCalculator
{
public:
    explicit ConstantCalculator(double db) : m_db(db) {}
    double response(double) const override { return m_db; }

private:
    double m_db;
};

TEST(CoordinateCalculator, StartsWithTheDefaults)
{
    // The default size is 394 x 160, so 0 dB lands on row 160 x 20/60 = 53.33, truncated to 53.
    // The base response is 0 dB, even for NaN.
    const CCoordinateCalculator c;
    EXPECT_EQ(c.freqMin(), 10.0);
    EXPECT_EQ(c.freqMax(), 20200.0);
    EXPECT_EQ(c.dbMin(), -40.0);
    EXPECT_EQ(c.dbMax(), 20.0);
    EXPECT_EQ(c.width(), 394);
    EXPECT_EQ(c.height(), 160);
    EXPECT_EQ(c.xOffset(), 0);
    EXPECT_EQ(c.yOffset(), 0);
    EXPECT_EQ(c.dbToY(0.0), 53);
    EXPECT_EQ(c.response(1000.0), 0.0);
    EXPECT_EQ(c.response(kNaN), 0.0);
}

TEST(CoordinateCalculator, IndexToFreqReadsTenthsUpToIndex118AndClampsTheIndex)
{
    struct Row
    {
        int index;
        double hz;
    };
    // Index 118 reads 99.0 Hz and index 119 jumps to 101.0 Hz. Indices below 0 or above 394 read
    // the first or last entry.
    const Row rows[] = {
        {0, 10.0},     {1, 10.2},     {35, 19.7},       {65, 35.1},    {114, 90.1},
        {118, 99.0},   {119, 101.0},  {238, 1000.0},    {382, 16000.0}, {394, 20200.0},
        {-1, 10.0},    {INT_MIN, 10.0}, {395, 20200.0}, {INT_MAX, 20200.0},
    };
    const CCoordinateCalculator c;
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(c.indexToFreq(r.index), r.hz) << "index " << r.index;
}

TEST(CoordinateCalculator, FreqToIndexFindsTheFirstEntryNotBelow)
{
    struct Row
    {
        double hz;
        int index;
    };
    // A frequency between entries goes up to the next one: 10.1 Hz lies between 10.0 and 10.2 and
    // gives index 1, and 99.5 Hz gives 119 (101 Hz). NaN and +inf give the last index, 394;
    // anything at or below 10 Hz gives 0.
    const Row rows[] = {
        {10.0, 0},    {10.1, 1},    {100.0, 119}, {99.0, 118},   {99.5, 119},  {1000.0, 238},
        {20000.0, 394}, {20200.0, 394}, {30000.0, 394}, {0.0, 0},  {-5.0, 0},    {kNaN, 394},
        {kInf, 394},  {-kInf, 0},
    };
    const CCoordinateCalculator c;
    for (const Row& r : rows)
        EXPECT_EQ(c.freqToIndex(r.hz), r.index) << r.hz << " Hz";
}

TEST(CoordinateCalculator, FreqToIndexInvertsIndexToFreqForEveryIndex)
{
    const CCoordinateCalculator c;
    // This round trip over every index would fail if two table entries were equal.
    for (int i = 0; i < kFrequencyCount; ++i)
        EXPECT_EQ(c.freqToIndex(c.indexToFreq(i)), i);
}

TEST(CoordinateCalculator, GainCodeToDbIsTheEqGainConversion)
{
    const CCoordinateCalculator c;
    // Codes step 0.1 dB from -12 dB at code 0, i.e. (code - 120)/10, so code 210 gives 9.0 dB.
    EXPECT_DOUBLE_EQ(c.gainCodeToDb(0), -12.0);
    EXPECT_DOUBLE_EQ(c.gainCodeToDb(120), 0.0);
    EXPECT_DOUBLE_EQ(c.gainCodeToDb(210), 9.0);
    EXPECT_DOUBLE_EQ(c.gainCodeToDb(240), 12.0);
}

TEST_F(GraphAxis, FreqToXAndIndexToXTruncateOnTheIndexAxis)
{
    struct Row
    {
        double hz;
        int x;
    };
    // 1000 Hz is index 238, and 238 x 450/394 = 271.83, truncated to 271. NaN falls on the last
    // column, like its index.
    const Row freqRows[] = {
        {10.0, 0}, {1000.0, 271}, {20200.0, 450}, {0.0, 0}, {30000.0, 450}, {kNaN, 450}, {-kInf, 0},
    };
    for (const Row& r : freqRows)
        EXPECT_EQ(axis.freqToX(r.hz), r.x) << r.hz << " Hz";

    struct IndexRow
    {
        int index;
        int x;
    };
    // 35 x 450/394 = 39.97 gives 39, not 40, because the value is truncated, not rounded.
    // Out-of-range indices clamp to the edge columns.
    const IndexRow indexRows[] = {
        {0, 0},     {35, 39},   {65, 74},       {238, 271},     {382, 436},
        {394, 450}, {-1, 0},    {INT_MIN, 0},   {395, 450},     {INT_MAX, 450},
    };
    for (const IndexRow& r : indexRows)
        EXPECT_EQ(axis.indexToX(r.index), r.x) << "index " << r.index;
}

TEST_F(GraphAxis, DbToYTruncatesTowardZeroWithoutClampingToThePlot)
{
    struct Row
    {
        double db;
        int y;
    };
    // Each row is y = (20 - db)/60 x 142: 12 dB gives 18.93, so 18; -12 dB gives 75.73, so 75; -50
    // dB gives 165.67, so 165, which is below the plot.
    const Row rows[] = {
        {20.0, 0},  {0.0, 47},   {12.0, 18},  {-12.0, 75}, {-40.0, 142},
        {-50.0, 165}, {25.0, -11}, // -11.83 truncates toward zero, not down to -12
    };
    for (const Row& r : rows)
        EXPECT_EQ(axis.dbToY(r.db), r.y) << r.db << " dB";
}

TEST_F(GraphAxis, NonFiniteLevelsGiveClampedRows)
{
    // NaN becomes row 0. Infinite and huge levels stop at the pixel limit, with positive levels
    // going upward to negative rows.
    EXPECT_EQ(axis.dbToY(kNaN), 0);
    EXPECT_EQ(axis.dbToY(kInf), -CCoordinateCalculator::kPixelLimit);
    EXPECT_EQ(axis.dbToY(-kInf), CCoordinateCalculator::kPixelLimit);
    EXPECT_EQ(axis.dbToY(1e300), -CCoordinateCalculator::kPixelLimit);
    EXPECT_EQ(axis.dbToY(-1e300), CCoordinateCalculator::kPixelLimit);
}

TEST(CoordinateCalculator, ToPixelClampsBeforeConverting)
{
    const int limit = CCoordinateCalculator::kPixelLimit;
    EXPECT_EQ(CCoordinateCalculator::toPixel(2.9), 2);
    EXPECT_EQ(CCoordinateCalculator::toPixel(-2.9), -2);
    EXPECT_EQ(CCoordinateCalculator::toPixel(kNaN), 0);
    EXPECT_EQ(CCoordinateCalculator::toPixel(kInf), limit);
    EXPECT_EQ(CCoordinateCalculator::toPixel(-kInf), -limit);
    EXPECT_EQ(CCoordinateCalculator::toPixel(1e20), limit);
}

TEST_F(GraphAxis, OffsetsMoveColumnsRightAndRowsUp)
{
    // Offsets add to columns and subtract from rows: 1000 Hz moves from column 271 to 276, 20 dB
    // from row 0 to -3, and 0 dB from row 47 to 44.
    axis.setOffset(5, 3);
    EXPECT_EQ(axis.freqToX(10.0), 5);
    EXPECT_EQ(axis.freqToX(1000.0), 276);
    EXPECT_EQ(axis.dbToY(20.0), -3);
    EXPECT_EQ(axis.dbToY(-40.0), 139);
    EXPECT_EQ(axis.dbToY(0.0), 44);
}

TEST_F(GraphAxis, NarrowerRangesRescaleTheMapping)
{
    axis.setFreqRange(101.0, 1000.0); // indices 119..238
    EXPECT_EQ(axis.freqToX(101.0), 0);
    EXPECT_EQ(axis.freqToX(1000.0), 450);
    EXPECT_EQ(axis.freqToX(10.0), -450); // left of the plot, not clamped
    EXPECT_EQ(axis.freqToX(500.0), 313); // index 202: 83 x 450/119 = 313.87, truncated

    // Ten dB each way over 142 rows puts 0 dB at exactly row 71.
    axis.setDbRange(-10.0, 10.0);
    EXPECT_EQ(axis.dbToY(10.0), 0);
    EXPECT_EQ(axis.dbToY(0.0), 71);
    EXPECT_EQ(axis.dbToY(-10.0), 142);
}

TEST_F(GraphAxis, RangeWithinOneTableStepMapsToTheLeftEdge)
{
    axis.setFreqRange(10.3, 10.35); // both fall on index 2
    axis.setOffset(7, 0);
    // With no index span, every frequency and index lands on the offset column, 7.
    EXPECT_EQ(axis.freqToX(1000.0), 7);
    EXPECT_EQ(axis.indexToX(394), 7);
}

TEST(CoordinateCalculator, RangeSettersIgnoreEmptyReversedAndNaNRanges)
{
    CCoordinateCalculator c;
    // Each bad range is rejected and the earlier -40..20 dB stays. -inf..inf is rejected too, even
    // though it is in order.
    const double badRanges[][2] = {{20.0, -40.0}, {5.0, 5.0}, {kNaN, 10.0}, {-10.0, kNaN}, {-kInf, kInf}};
    for (const auto& r : badRanges) {
        c.setDbRange(r[0], r[1]);
        EXPECT_EQ(c.dbMin(), -40.0);
        EXPECT_EQ(c.dbMax(), 20.0);
    }
    for (const auto& r : {std::pair{20200.0, 10.0}, std::pair{100.0, 100.0}, std::pair{kNaN, 100.0}}) {
        c.setFreqRange(r.first, r.second);
        EXPECT_EQ(c.freqMin(), 10.0);
        EXPECT_EQ(c.freqMax(), 20200.0);
    }
    // A proper range set after the rejected ones is stored as given.
    c.setDbRange(-30.0, 10.0);
    c.setFreqRange(20.0, 2000.0);
    EXPECT_EQ(c.dbMin(), -30.0);
    EXPECT_EQ(c.dbMax(), 10.0);
    EXPECT_EQ(c.freqMin(), 20.0);
    EXPECT_EQ(c.freqMax(), 2000.0);
}

TEST(ChannelCalculator, SumsItsMembersInOrder)
{
    CChannelCalculator channel;
    // An empty channel answers 0 dB, even for NaN.
    EXPECT_EQ(channel.response(1000.0), 0.0);
    EXPECT_EQ(channel.response(kNaN), 0.0);

    ConstantCalculator a(1.5);
    ConstantCalculator b(-4.0);
    CCoordinateCalculator flat;
    channel.addCalculator(&a);
    channel.addCalculator(&b);
    channel.addCalculator(&flat);
    channel.addCalculator(&a); // duplicates count twice
    // The sum is 1.5 - 4.0 + 0 + 1.5 = -1.0.
    EXPECT_DOUBLE_EQ(channel.response(1000.0), -1.0);
    EXPECT_EQ(channel.members().size(), 4u);
}

TEST(ChannelCalculator, IgnoresNullAndItself)
{
    CChannelCalculator channel;
    ConstantCalculator a(2.0);
    // Null is skipped and adding the channel to itself is refused, so only the real member is
    // kept.
    channel.addCalculator(nullptr);
    channel.addCalculator(&channel);
    channel.addCalculator(&a);
    ASSERT_EQ(channel.members().size(), 1u);
    EXPECT_DOUBLE_EQ(channel.response(50.0), 2.0);
}

TEST(ChannelCalculator, DoesNotOwnItsMembers)
{
    ConstantCalculator member(3.0);
    {
        auto* channel = new CChannelCalculator;
        channel->addCalculator(&member);
        delete channel; // must not free the member, which lives on the stack
    }
    // The member still answers after the channel is gone.
    EXPECT_DOUBLE_EQ(member.response(10.0), 3.0);
}

TEST(ChannelCalculator, NestedChannelsAdd)
{
    ConstantCalculator a(1.0);
    ConstantCalculator b(2.0);
    CChannelCalculator inner;
    inner.addCalculator(&a);
    inner.addCalculator(&b);
    CChannelCalculator outer;
    outer.addCalculator(&inner);
    outer.addCalculator(&a);
    // The inner channel gives 1 + 2, plus a once more, for 4. The same calculator may belong to
    // two channels at once.
    EXPECT_DOUBLE_EQ(outer.response(440.0), 4.0);
}

} // namespace
