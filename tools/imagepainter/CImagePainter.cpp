/*
 * Lists every image the tool generates and writes each one as a PNG file. Each entry holds a path
 * relative to an output folder, the expected size, whether the image carries alpha, and the
 * function that paints it. entries builds the list once as a function-local static. paintAll walks
 * the list in order, checks each painted image against its entry, converts and saves it, and stops
 * at the first failure.
 */
#include "CImagePainter.h"

#include "CBackgroundPainter.h"
#include "CControlPainter.h"
#include "CIconPainter.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// These are the colours of the lit states. The entries take their addresses, which stay valid for
// the whole run because these are namespace-scope constants.
const QColor kRed(255, 48, 36);
const QColor kGreen(48, 232, 72);
const QColor kBlue(64, 128, 255);
const QColor kYellow(255, 222, 20);
const QColor kCyan(20, 228, 232);
const QColor kMagenta(240, 60, 240);

// Shorthand for entries under buttons/images/, all of which carry alpha.
CImagePainter::Entry button(const char* name, int w, int h, std::function<QImage()> paint)
{
    return {QStringLiteral("buttons/images/") + QLatin1String(name), w, h, true, std::move(paint)};
}

} // namespace

const std::vector<CImagePainter::Entry>& CImagePainter::entries()
{
    // Built on the first call and reused afterwards. The background is the only entry marked
    // without alpha, so its painter must return an image without an alpha channel or paintAll
    // rejects it.
    static const std::vector<Entry> list = {
        {QStringLiteral("device/images/background.png"), 800, 600, false, &CBackgroundPainter::paint},
        button("btn_connect_off.png", 28, 28, [] { return CControlPainter::connectButton(false); }),
        button("btn_connect_on.png", 28, 28, [] { return CControlPainter::connectButton(true); }),
        button("btn_ops_off.png", 52, 28, [] { return CControlPainter::opsButton(false); }),
        button("btn_ops_on.png", 52, 28, [] { return CControlPainter::opsButton(true); }),
        button("btn_ch_off.png", 28, 28, [] { return CControlPainter::outputButton(nullptr); }),
        button("btn_ch1_on.png", 28, 28, [] { return CControlPainter::outputButton(&kRed); }),
        button("btn_ch2_on.png", 28, 28, [] { return CControlPainter::outputButton(&kGreen); }),
        button("btn_ch3_on.png", 28, 28, [] { return CControlPainter::outputButton(&kBlue); }),
        button("btn_ch4_on.png", 28, 28, [] { return CControlPainter::outputButton(&kYellow); }),
        button("btn_ch5_on.png", 28, 28, [] { return CControlPainter::outputButton(&kCyan); }),
        button("btn_ch6_on.png", 28, 28, [] { return CControlPainter::outputButton(&kMagenta); }),
        button("btn_curve_invisible.png", 28, 14, [] { return CControlPainter::curveButton(nullptr); }),
        button("btn_curve_red.png", 28, 14, [] { return CControlPainter::curveButton(&kRed); }),
        button("btn_curve_green.png", 28, 14, [] { return CControlPainter::curveButton(&kGreen); }),
        button("btn_curve_blue.png", 28, 14, [] { return CControlPainter::curveButton(&kBlue); }),
        button("btn_curve_yellow.png", 28, 14, [] { return CControlPainter::curveButton(&kYellow); }),
        button("btn_curve_cyan.png", 28, 14, [] { return CControlPainter::curveButton(&kCyan); }),
        button("btn_curve_magenta.png", 28, 14, [] { return CControlPainter::curveButton(&kMagenta); }),
        button("btn_mute_invert_off.png", 22, 22, [] { return CControlPainter::roundSwitch(0); }),
        button("btn_mute_on.png", 22, 22, [] { return CControlPainter::roundSwitch(1); }),
        button("btn_invert_on.png", 22, 22, [] { return CControlPainter::roundSwitch(2); }),
        button("btn_outEQBypass_off.png", 16, 16, [] { return CControlPainter::ledSwitch(false); }),
        button("btn_outEQBypass_on.png", 16, 16, [] { return CControlPainter::ledSwitch(true); }),
        button("btn_prog_off.png", 99, 23, [] { return CControlPainter::progButton(0); }),
        button("btn_prog_pressed.png", 99, 23, [] { return CControlPainter::progButton(1); }),
        button("btn_prog_disabled.png", 99, 23, [] { return CControlPainter::progButton(2); }),
        {QStringLiteral("sliders/images/slider_linearHandler.png"), 26, 42, true, &CControlPainter::sliderHandle},
        {QStringLiteral("sliders/images/slider_handlershadow.png"), 48, 48, true, &CControlPainter::knobBody},
        {QStringLiteral("sliders/images/ratio.png"), 22, 22, true, &CControlPainter::knobPointer},
        {QStringLiteral("sliders/images/slider_groove_linear.png"), 24, 161, true, &CControlPainter::sliderGroove},
        {QStringLiteral("graph/images/hoverPoint_active.png"), 20, 20, true, [] { return CControlPainter::hoverPoint(true); }},
        {QStringLiteral("graph/images/hoverPoint_inactive.png"), 20, 20, true, [] { return CControlPainter::hoverPoint(false); }},
        {QStringLiteral("forms/images/msgInfo.png"), 100, 100, true, &CIconPainter::info},
        {QStringLiteral("forms/images/msgOK.png"), 100, 100, true, &CIconPainter::ok},
        {QStringLiteral("forms/images/msgAlert.png"), 100, 100, true, &CIconPainter::alert},
        {QStringLiteral("forms/images/msgError.png"), 100, 100, true, &CIconPainter::error},
        {QStringLiteral("forms/images/dialogBackground.png"), 4, 4, true, &CControlPainter::dialogTexture},
        {QStringLiteral("images/tab_selected.png"), 106, 42, true, &CControlPainter::tab},
    };
    return list;
}

bool CImagePainter::paintAll(const QString& folder)
{
    const QDir root(folder);
    // A failure returns at once, and any files already written stay in place.
    for (const Entry& entry : entries()) {
        QImage image = entry.paint();
        // The check runs on the image as painted, before conversion, so a painter whose output
        // differs from its declared size or alpha fails here instead of being saved.
        if (image.width() != entry.width || image.height() != entry.height || image.hasAlphaChannel() != entry.alpha) {
            std::fprintf(stderr, "sonvale-imagepainter: %s painted with the wrong size or format\n",
                         qPrintable(entry.path));
            return false;
        }
        // Saved as plain ARGB or RGB so the file carries exactly the channels it should.
        image = image.convertToFormat(entry.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QString file = root.filePath(entry.path);
        // mkpath creates any missing folders on the entry's path and also succeeds when they
        // already exist. The "PNG" argument fixes the format regardless of the file name.
        if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "sonvale-imagepainter: cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    // True only when every entry was painted, checked and saved.
    return true;
}
