/*
 * Checks the images compiled into the application's resources after initSonvaleResources registers
 * them. Each one must be a PNG of its listed size and alpha setting with visible, non-flat
 * content. A few carry layout rules the widgets rely on: where the knob pointer points, how much
 * of the knob body is solid, and how dark the middle of a hover point is. Pixel helpers compute an
 * alpha-weighted centre and a brightness, so those rules are checked with tolerances rather than
 * exact pixels.
 */
#include "resources/SonvaleResources.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One row per image: resource path, expected pixel size and whether the decoded image must have an
// alpha channel.
struct ImageCase
{
    const char* path;
    int width;
    int height;
    bool alpha;
};

// Only the background row expects no alpha channel.
const ImageCase kImages[] = {
    {":/device/images/background.png", 800, 600, false},
    {":/buttons/images/btn_connect_off.png", 28, 28, true},
    {":/buttons/images/btn_connect_on.png", 28, 28, true},
    {":/buttons/images/btn_ops_off.png", 52, 28, true},
    {":/buttons/images/btn_ops_on.png", 52, 28, true},
    {":/buttons/images/btn_ch_off.png", 28, 28, true},
    {":/buttons/images/btn_ch1_on.png", 28, 28, true},
    {":/buttons/images/btn_ch2_on.png", 28, 28, true},
    {":/buttons/images/btn_ch3_on.png", 28, 28, true},
    {":/buttons/images/btn_ch4_on.png", 28, 28, true},
    {":/buttons/images/btn_ch5_on.png", 28, 28, true},
    {":/buttons/images/btn_ch6_on.png", 28, 28, true},
    {":/buttons/images/btn_curve_invisible.png", 28, 14, true},
    {":/buttons/images/btn_curve_red.png", 28, 14, true},
    {":/buttons/images/btn_curve_green.png", 28, 14, true},
    {":/buttons/images/btn_curve_blue.png", 28, 14, true},
    {":/buttons/images/btn_curve_yellow.png", 28, 14, true},
    {":/buttons/images/btn_curve_cyan.png", 28, 14, true},
    {":/buttons/images/btn_curve_magenta.png", 28, 14, true},
    {":/buttons/images/btn_mute_invert_off.png", 22, 22, true},
    {":/buttons/images/btn_mute_on.png", 22, 22, true},
    {":/buttons/images/btn_invert_on.png", 22, 22, true},
    {":/buttons/images/btn_outEQBypass_off.png", 16, 16, true},
    {":/buttons/images/btn_outEQBypass_on.png", 16, 16, true},
    {":/buttons/images/btn_prog_off.png", 99, 23, true},
    {":/buttons/images/btn_prog_pressed.png", 99, 23, true},
    {":/buttons/images/btn_prog_disabled.png", 99, 23, true},
    {":/sliders/images/slider_linearHandler.png", 26, 42, true},
    {":/sliders/images/slider_handlershadow.png", 48, 48, true},
    {":/sliders/images/ratio.png", 22, 22, true},
    {":/sliders/images/slider_groove_linear.png", 24, 161, true},
    {":/graph/images/hoverPoint_active.png", 20, 20, true},
    {":/graph/images/hoverPoint_inactive.png", 20, 20, true},
    {":/forms/images/msgInfo.png", 100, 100, true},
    {":/forms/images/msgOK.png", 100, 100, true},
    {":/forms/images/msgAlert.png", 100, 100, true},
    {":/forms/images/msgError.png", 100, 100, true},
    {":/forms/images/dialogBackground.png", 4, 4, true},
    {":/images/tab_selected.png", 106, 42, true},
};

class ResourceCollection : public ::testing::Test
{
protected:
    // Runs once before the suite's first test so the resource paths resolve;
    // RegisteringAgainChangesNothing calls it a second time.
    static void SetUpTestSuite() { initSonvaleResources(); }
};

// Alpha-weighted centre of the visible pixels, relative to the image centre.
QPointF visibleCentroid(const QImage& image)
{
    // Sums of alpha times pixel centre (x + 0.5, y + 0.5) and of alpha alone; in a 2 x 1 image
    // with only the right pixel opaque, sx = 255 x 1.5 and sw = 255, giving x = 1.5 - 1.0 = 0.5
    // right of centre.
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y));
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            sw += a;
        }
    }
    // A fully transparent image has no weight and yields the origin instead of dividing by zero.
    if (sw == 0.0)
        return {};
    return QPointF(sx / sw - image.width() / 2.0, sy / sw - image.height() / 2.0);
}

double luminance(QRgb c)
{
    // Weighted channel sum in the range 0 to 255; white gives 255 and pure blue only 29.07.
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

} // namespace

TEST_F(ResourceCollection, EveryImageIsAPaintedPngOfItsSizeAndFormat)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(c.path)));
        QImageReader reader(QString::fromLatin1(c.path));
        // Compares the format the reader reports before the image is decoded.
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << qPrintable(reader.errorString());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);

        // Something was drawn: more than one colour and at least one visible pixel.
        QSet<QRgb> colours;
        bool visible = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                colours.insert(px);
                visible = visible || qAlpha(px) > 0;
            }
        }
        // Two or more distinct ARGB values rule out a single flat fill.
        EXPECT_GT(colours.size(), 1);
        EXPECT_TRUE(visible);
    }
}

TEST_F(ResourceCollection, KnobPointerAsStoredShowsTheMinimumPosition)
{
    // The knob turns the pointer 270 degrees clockwise from here, so it must point to
    // half past seven: down and to the left, at 45 degrees.
    const QPointF c = visibleCentroid(QImage(QStringLiteral(":/sliders/images/ratio.png")));
    EXPECT_LT(c.x(), -3.0);
    EXPECT_GT(c.y(), 3.0);
    // Image y grows downward, so atan2(y, -x) measures the angle below the leftward horizontal; a
    // centroid at (-5, 5) gives exactly 45 degrees, and 40 to 50 passes.
    EXPECT_NEAR(std::atan2(c.y(), -c.x()) * 180.0 / kPi, 45.0, 5.0);
}

TEST_F(ResourceCollection, KnobBodyFitsTheSmallestKnob)
{
    // The 40 x 40 delay knob shows only the middle 40 x 40 pixels of the 48 x 48 body:
    // everything solid must lie there, and the body must be solid at its centre.
    const QImage body(QStringLiteral(":/sliders/images/slider_handlershadow.png"));
    // The 8 pixels by which the 48 x 48 body exceeds the 40 x 40 knob are split evenly, leaving
    // columns and rows 4 to 43 shown.
    const QRect shown(4, 4, 40, 40);
    for (int y = 0; y < body.height(); ++y) {
        for (int x = 0; x < body.width(); ++x) {
            if (qAlpha(body.pixel(x, y)) == 255) {
                EXPECT_TRUE(shown.contains(x, y)) << x << ", " << y;
            }
        }
    }
    // Pixel (24, 24) sits at the centre of the 48 x 48 body.
    EXPECT_EQ(qAlpha(body.pixel(24, 24)), 255);
}

TEST_F(ResourceCollection, HoverPointsCarryAWhiteLabelAndDifferBySelection)
{
    const QImage active(QStringLiteral(":/graph/images/hoverPoint_active.png"));
    const QImage inactive(QStringLiteral(":/graph/images/hoverPoint_inactive.png"));
    EXPECT_NE(active, inactive);
    for (const QImage* image : {&active, &inactive}) {
        // The graph writes its white label over the middle: it must be solid and dark there.
        const QRgb middle = image->pixel(10, 10);
        EXPECT_GT(qAlpha(middle), 200);
        // Mid-grey 128 on every channel scores 128 and passes; light grey 200 fails the 160 limit.
        EXPECT_LT(luminance(middle), 160.0);
        EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
    }
}

TEST_F(ResourceCollection, RegisteringAgainChangesNothing)
{
    // A second registration on top of SetUpTestSuite's; a text resource and an image must both
    // still resolve afterwards.
    initSonvaleResources();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/stylesheet/stylesheet.txt")));
    EXPECT_FALSE(QImage(QStringLiteral(":/sliders/images/ratio.png")).isNull());
}
