/*
 * Checks the application style sheet loaded from the resources. It checks the line ends, every
 * rule's selectors and declarations against a hand-written list in file order, the rgba form of
 * the transparent colour, that every url names a loadable image, and that applying the sheet to a
 * small window raises no warning and paints the expected pictures. parseRules turns the sheet into
 * Rule values with sorted selectors and declarations in file order. expectedRules builds the same
 * shape through buttons and url, so the two lists compare element by element.
 */
#include "resources/SonvaleResources.h"

#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Declarations = std::vector<std::pair<std::string, std::string>>;

// Selectors are kept sorted so the comparison ignores their order within a rule, while
// declarations keep the file's order.
struct Rule
{
    std::vector<std::string> selectors;
    Declarations declarations;
};

QByteArray readStyleSheet()
{
    // Empty when the resource cannot be opened; the tests then fail on an empty sheet, a rule
    // count of zero or no urls found.
    QFile file(QStringLiteral(":/stylesheet/stylesheet.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::string simplified(const QString& text)
{
    // Collapses runs of white space to single spaces and trims the ends, so spacing and line
    // breaks in the sheet do not affect the comparison.
    return text.simplified().toStdString();
}

// Splits the sheet into rules: selectors before "{", "property: value;" pairs inside.
std::vector<Rule> parseRules(const QString& sheet)
{
    std::vector<Rule> rules;
    // Splitting on '}' leaves each rule's selectors and body in one block; trailing text that is
    // only white space is skipped.
    const QStringList blocks = sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts);
    for (const QString& block : blocks) {
        if (block.trimmed().isEmpty())
            continue;
        const int brace = block.indexOf(QLatin1Char('{'));
        Rule rule;
        for (const QString& s : block.left(brace).split(QLatin1Char(',')))
            rule.selectors.push_back(simplified(s));
        // Each declaration splits at its first colon only, so values holding further colons, such
        // as url(:/...), stay whole.
        for (const QString& d : block.mid(brace + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (d.trimmed().isEmpty())
                continue;
            const int colon = d.indexOf(QLatin1Char(':'));
            rule.declarations.emplace_back(simplified(d.left(colon)), simplified(d.mid(colon + 1)));
        }
        std::sort(rule.selectors.begin(), rule.selectors.end());
        rules.push_back(rule);
    }
    return rules;
}

// Builds every name and state combination as QPushButton#name plus state, sorted like parsed
// selectors; e.g. {"btnOk"} with {":checked", ":pressed"} gives QPushButton#btnOk:checked and
// QPushButton#btnOk:pressed.
std::vector<std::string> buttons(const std::vector<std::string>& names, std::initializer_list<const char*> states)
{
    std::vector<std::string> out;
    for (const std::string& name : names) {
        for (const char* state : states)
            out.push_back("QPushButton#" + name + state);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string url(const std::string& path)
{
    // E.g. "device/images/background.png" becomes url(:/device/images/background.png), the
    // resource form used in the sheet.
    return "url(:/" + path + ")";
}

// The rules of the application style sheet, in the order of the file.
std::vector<Rule> expectedRules()
{
    // Names are grouped as the sheet groups them; each group's rule lists every name with the same
    // state suffix.
    const std::vector<std::string> program = {"btnSave", "btnLoad", "btnDelete", "btnRename", "btnWrite",
                                              "btnRead", "btnWriteAll", "btnReadAll", "btnRefresh",
                                              "btnRecallPreset"};
    const std::vector<std::string> dialog = {"btnOk", "btnClose", "btnCancel"};
    const std::vector<std::string> ops = {"btnProg", "btnChCopy", "btnLock"};
    const std::string none = "none";
    std::vector<Rule> r;
    r.push_back({{"QMainWindow> .QWidget"}, {{"background-image", url("device/images/background.png")}}});
    r.push_back({buttons(program, {""}),
                 {{"background", url("buttons/images/btn_prog_off.png")}, {"border", none}, {"color", "black"}}});
    r.push_back({buttons(program, {":pressed"}), {{"background", url("buttons/images/btn_prog_pressed.png")}}});
    r.push_back({buttons(program, {":disabled"}), {{"background", url("buttons/images/btn_prog_disabled.png")}}});
    r.push_back({buttons(dialog, {""}),
                 {{"background", url("buttons/images/btn_ops_off.png")}, {"border", none}, {"color", "white"}}});
    r.push_back({buttons(dialog, {":checked", ":pressed"}),
                 {{"background", url("buttons/images/btn_ops_on.png")}, {"border", none}, {"color", "white"}}});
    // The four output buttons get separate rules with the same off picture, while the checked
    // rules differ by number, e.g. n = 2 gives btn_ch2_on.png.
    for (int n = 1; n <= 4; ++n)
        r.push_back({buttons({"btnOut" + std::to_string(n)}, {""}),
                     {{"background", url("buttons/images/btn_ch_off.png")}, {"border", none}}});
    for (int n = 1; n <= 4; ++n)
        r.push_back({buttons({"btnOut" + std::to_string(n)}, {":checked"}),
                     {{"background", url("buttons/images/btn_ch" + std::to_string(n) + "_on.png")}, {"border", none}}});
    r.push_back({buttons({"btnCh1", "btnCh2", "btnCh3", "btnCh4"}, {""}),
                 {{"background", url("buttons/images/btn_curve_invisible.png")}, {"border", none}}});
    // Colours in channel order: colours[n - 1] maps btnCh1 to red through btnCh4 to yellow.
    const char* colours[] = {"red", "green", "blue", "yellow"};
    for (int n = 1; n <= 4; ++n)
        r.push_back({buttons({"btnCh" + std::to_string(n)}, {":checked"}),
                     {{"background", url(std::string("buttons/images/btn_curve_") + colours[n - 1] + ".png")},
                      {"border", none}}});
    r.push_back({buttons({"btnConnect"}, {""}), {{"background", url("buttons/images/btn_connect_off.png")}, {"border", none}}});
    r.push_back({buttons(ops, {""}),
                 {{"background", url("buttons/images/btn_ops_off.png")}, {"color", "white"}, {"border", none}}});
    r.push_back({buttons({"btnOutMute", "btnOutPhase"}, {""}),
                 {{"background", url("buttons/images/btn_mute_invert_off.png")}, {"border", none}}});
    r.push_back({buttons({"btnOutPhase"}, {":pressed", ":checked"}),
                 {{"background", url("buttons/images/btn_invert_on.png")}, {"border", none}}});
    r.push_back({buttons({"btnOutMute"}, {":pressed", ":checked"}),
                 {{"background", url("buttons/images/btn_mute_on.png")}, {"border", none}}});
    r.push_back({buttons({"btnConnect"}, {":checked", ":pressed"}),
                 {{"background", url("buttons/images/btn_connect_on.png")}, {"color", "white"}, {"border", none}}});
    r.push_back({buttons(ops, {":checked", ":pressed"}), {{"background", url("buttons/images/btn_ops_on.png")}, {"border", none}}});
    r.push_back({buttons({"btnInLink", "btnOutEQBypass"}, {""}),
                 {{"background", url("buttons/images/btn_outEQBypass_off.png")}, {"border", none}}});
    r.push_back({buttons({"btnInLink", "btnOutEQBypass"}, {":checked"}),
                 {{"background", url("buttons/images/btn_outEQBypass_on.png")}, {"border", none}}});
    r.push_back({buttons({"btnInLink", "btnOutEQBypass"}, {":pressed"}),
                 {{"background", url("buttons/images/btn_outEQBypass_on.png")}, {"border", none}}});
    r.push_back({{"QComboBox"}, {{"background", "rgb(24,42,67)"}, {"color", "rgb(208,208,208)"}, {"font", "7pt \"Arial\""}}});
    r.push_back({{"QComboBox:disabled"},
                 {{"background", "rgb(24,42,67)"}, {"color", "rgb(104,104,104)"}, {"font", "7pt \"Arial\""}}});
    r.push_back({{"QSlider::handle"},
                 {{"width", "24px"}, {"height", "42px"}, {"background-image", url("sliders/images/slider_linearHandler.png")}}});
    r.push_back({{"QSlider::groove:vertical"}, {{"background", "rgba(0,0,0,0)"}, {"height", "130"}, {"top", "0"}}});
    r.push_back({{"QSpinBox"},
                 {{"border", "1px solid"}, {"border-radius", "6px"}, {"border-color", "gray"},
                  {"background", "rgb(90,90,90)"}, {"color", "rgb(208,208,208)"}}});
    r.push_back({{"QSpinBox#spbxOutEQQ:disabled"}, {{"color", "rgb(90,90,90)"}}});
    r.push_back({{"QTableWidget#EQTable"},
                 {{"background", "darkblue"}, {"color", "gray"}, {"selection-background-color", "blue"},
                  {"selection-color", "white"}}});
    r.push_back({{"QTabWidget::pane"},
                 {{"background", "rgb(187,193,197)"}, {"border", "2px solid rgb(128,131,133)"},
                  {"border-radius", "10px"}, {"top", "-2px"}}});
    r.push_back({{"QTabBar::tab"}, {{"width", "104px"}}});
    r.push_back({{"QTabWidget::tab-bar"}, {{"left", "10px"}}});
    r.push_back({{"QTabBar::tab:selected"}, {{"background", url("images/tab_selected.png")}, {"height", "25px"}}});
    r.push_back({{"QTabBar::tab:!selected"},
                 {{"background", url("images/tab_selected.png")}, {"height", "20px"}, {"top", "2px"}}});
    r.push_back({{"QGroupBox"}, {{"border", "1px solid gray"}, {"border-radius", "10px"}}});
    r.push_back({{"QDialog"}, {{"background", url("forms/images/dialogBackground.png")}, {"border", none}}});
    return r;
}

class StyleSheet : public ::testing::Test
{
protected:
    // Resources are registered once for the suite, before any test reads the sheet.
    static void SetUpTestSuite() { initSonvaleResources(); }
};

QtMessageHandler g_previousHandler = nullptr;
QStringList g_warnings;

// Keeps warnings and anything more severe, then hands every message to the handler installed
// before, so output still appears.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    g_previousHandler(type, context, message);
}

// Equal colours, allowing one level for rounding.
bool sameColour(QRgb a, QRgb b)
{
    // Alpha is ignored and each colour channel may differ by one; e.g. (200,100,50) matches
    // (201,99,50) but not (200,100,52).
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

} // namespace

TEST_F(StyleSheet, HasCrLfLineEndsOnly)
{
    const QByteArray bytes = readStyleSheet();
    ASSERT_FALSE(bytes.isEmpty());
    // The sheet must end with CR LF, every LF must follow a CR, and every CR must precede an LF.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare carriage return at byte " << i;
        }
    }
}

TEST_F(StyleSheet, HoldsEveryRuleInOrderWithItsValues)
{
    // Latin-1 turns each byte into one character, so decoding cannot fail.
    const std::vector<Rule> actual = parseRules(QString::fromLatin1(readStyleSheet()));
    const std::vector<Rule> expected = expectedRules();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The trace gives the rule's 1-based position and first sorted selector, so a failure
        // points at the rule that differs.
        SCOPED_TRACE("rule " + std::to_string(i + 1) + " " + expected[i].selectors.front());
        EXPECT_EQ(actual[i].selectors, expected[i].selectors);
        EXPECT_EQ(actual[i].declarations, expected[i].declarations);
    }
}

TEST_F(StyleSheet, WritesTransparencyAsRgba)
{
    // Qt 6 no longer reads a four-value rgb(); the transparent groove must use rgba().
    const QString sheet = QString::fromLatin1(readStyleSheet());
    // Matches rgb( followed by three numbers and a comma, i.e. a fourth value, allowing spaces
    // around the numbers.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("rgb\\(\\s*\\d+\\s*,\\s*\\d+\\s*,\\s*\\d+\\s*,"))));
    EXPECT_TRUE(sheet.contains(QStringLiteral("rgba(0,0,0,0)")));
}

TEST_F(StyleSheet, EveryUrlNamesAnImageOfTheCollection)
{
    const QString sheet = QString::fromLatin1(readStyleSheet());
    // Captures everything between url( and the next ), e.g. :/images/tab_selected.png, which
    // QImage loads directly from the resources.
    QRegularExpression urls(QStringLiteral("url\\(([^)]*)\\)"));
    int count = 0;
    for (const QRegularExpressionMatch& m : urls.globalMatch(sheet)) {
        const QString path = m.captured(1);
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(QImage(path).isNull());
        ++count;
    }
    // At least one url must be found, so an empty or unread sheet cannot pass.
    EXPECT_GT(count, 0);
}

TEST_F(StyleSheet, AppliesToTheWindowWithoutComplaint)
{
    // A window with the central widget and a few buttons that the rules select by name.
    QMainWindow window;
    // A fixed 800x600 size keeps the point (400, 300) used below inside the central widget.
    window.setFixedSize(800, 600);
    auto* central = new QWidget;
    window.setCentralWidget(central);
    struct ButtonCase
    {
        const char* name;
        bool checked;
        const char* image;
        QPoint where;   // inside the button, on an opaque pixel of its picture
    };
    const ButtonCase cases[] = {
        {"btnConnect", false, ":/buttons/images/btn_connect_off.png", {7, 14}},
        {"btnOut1", true, ":/buttons/images/btn_ch1_on.png", {20, 20}},
        {"btnOut2", false, ":/buttons/images/btn_ch_off.png", {20, 20}},
        {"btnOutMute", true, ":/buttons/images/btn_mute_on.png", {5, 11}},
    };
    // Buttons are 28x28 and placed 40 px apart starting at (100, 100), so the i-th sits at x = 100
    // + 40*i, e.g. btnOutMute at (220, 100).
    const QPoint origin(100, 100);
    std::vector<QPushButton*> made;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* b = new QPushButton(central);
        b->setObjectName(QString::fromLatin1(cases[i].name));
        // Checkable so that setChecked can bring the :checked rules into play.
        b->setCheckable(true);
        b->setChecked(cases[i].checked);
        b->setGeometry(QRect(origin + QPoint(40 * int(i), 0), QSize(28, 28)));
        made.push_back(b);
    }

    g_warnings.clear();
    // Messages are collected only while the sheet is applied, shown and grabbed; the previous
    // handler is restored before the check.
    g_previousHandler = qInstallMessageHandler(collectWarnings);
    window.setStyleSheet(QString::fromLatin1(readStyleSheet()));
    window.show();
    const QImage shot = window.grab().toImage();
    qInstallMessageHandler(g_previousHandler);
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));

    // The central widget shows the background picture pixel for pixel.
    const QImage background(QStringLiteral(":/device/images/background.png"));
    // Point (400, 300) of the central widget in window coordinates; mapping it back gives the same
    // place in the background image for comparison.
    const QPoint inside = central->mapTo(&window, QPoint(400, 300));
    EXPECT_TRUE(sameColour(shot.pixel(inside), background.pixel(central->mapFrom(&window, inside))));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage picture(QString::fromLatin1(cases[i].image));
        // The sample point must be opaque in the picture, otherwise the background would show
        // through and the colour comparison would prove nothing.
        ASSERT_EQ(qAlpha(picture.pixel(cases[i].where)), 255);
        // E.g. btnOut1's point (20, 20) lies at (160, 120) in the central widget before mapTo adds
        // the central widget's offset in the window.
        const QPoint at = made[i]->mapTo(&window, cases[i].where);
        EXPECT_TRUE(sameColour(shot.pixel(at), picture.pixel(cases[i].where)));
    }
}
