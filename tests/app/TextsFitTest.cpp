/*
 * Checks that the texts the application shows fit their widgets: the main window at rest, the EQ
 * table and spin boxes stepped through every value, each dialog and the alert message box. A
 * TextFitChecker walks a widget tree and sends each visible widget to one check for its class.
 * Each check measures the text with that widget's font metrics against the room its style reports,
 * and records every misfit instead of stopping at the first one. The fixture resets the device
 * state, applies the application font and shows a CMainWindow before each test. Tests that change
 * values reuse one checker across all the changes and assert once at the end.
 */
#include "DesktopPlatform.h"
#include "ShellTestSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/LockType.h"
#include "dialogs/CDialogChCopy.h"
#include "dialogs/CDialogInput.h"
#include "dialogs/CDialogLock.h"
#include "dialogs/CDialogLogo.h"
#include "dialogs/CDialogProg.h"
#include "display/ValueCodes.h"
#include "ui/CDialogMessage.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetOutChannel.h"
#include "ui/CWidgetStatus.h"
#include "ui/Startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Every text the user sees in the main window and the dialogs fits its widget with the fonts
// the application uses: its default font and the fonts the style sheet and forms name, as
// fontconfig resolves them on this machine. Widths and heights come from the font metrics of
// each widget's own font after the style sheet is applied, and the room from the widget's
// style (button contents, combo edit field, item view text margins).
namespace {

// QLineEdit keeps this many pixels free on each side of its text.
constexpr int kLineEditHorizontalMargin = 2;

// Gives a report path from the topmost ancestor down to the widget, joined by '/'. Each object is
// named by its objectName, or by its class name when it has none; for example, a label named
// lblStatus under an unnamed QWidget gives "QWidget/lblStatus".
QString widgetPath(const QWidget* widget)
{
    QStringList names;
    // Walking up through parent() and prepending each name puts the root first and the widget
    // last.
    for (const QObject* o = widget; o; o = o->parent())
        names.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
    return names.join(QLatin1Char('/'));
}

// Collects every text that does not fit, with the room it had.
class TextFitChecker
{
public:
    // Checks the texts of root and every visible widget below it.
    void checkTree(QWidget* root)
    {
        // findChildren searches recursively, so this holds every descendant but not the root; the
        // root is prepended so its own text is checked too.
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets)
        {
            // isVisible is false whenever any ancestor is hidden, so a whole hidden subtree, such
            // as an unselected tab page, drops out.
            if (!widget->isVisible())
                continue;
            // Polishing applies the style sheet, so the fonts and margins measured below are the
            // ones the widget draws with.
            widget->ensurePolished();
            // The first class in the chain that matches wins, so each widget gets at most one
            // check, and widgets of any other class are not checked.
            if (auto* label = qobject_cast<QLabel*>(widget))
                checkLabel(label);
            else if (auto* radio = qobject_cast<QRadioButton*>(widget))
                checkIndicatorButton(radio, QStyle::SE_RadioButtonContents);
            else if (auto* check = qobject_cast<QCheckBox*>(widget))
                checkIndicatorButton(check, QStyle::SE_CheckBoxContents);
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                checkPushButton(button);
            else if (auto* box = qobject_cast<QGroupBox*>(widget))
                checkGroupBox(box);
            else if (auto* tabs = qobject_cast<QTabBar*>(widget))
                checkTabBar(tabs);
            else if (auto* table = qobject_cast<QTableWidget*>(widget))
                checkTable(table);
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                checkComboBox(combo);
            else if (auto* spin = qobject_cast<QSpinBox*>(widget))
                checkSpinBox(spin);
        }
    }

    // Checks the cells of one table as they are now.
    void checkTable(QTableWidget* table)
    {
        // QCommonStyle draws an item's text inside the cell less this margin on each side.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        // A shown grid line takes one pixel from both the width and the height of each cell.
        const int grid = table->showGrid() ? 1 : 0;
        for (int row = 0; row < table->rowCount(); ++row)
        {
            for (int column = 0; column < table->columnCount(); ++column)
            {
                const QTableWidgetItem* item = table->item(row, column);
                // Empty cells, missing items and hidden columns are skipped and do not count as
                // checked.
                if (!item || item->text().isEmpty() || table->isColumnHidden(column))
                    continue;
                // The item's own font is used only when its FontRole has been set; otherwise the
                // cell draws with the table's font.
                QFont font = table->font();
                if (item->data(Qt::FontRole).isValid())
                    font = item->font();
                // An elided text must fit between the margins; one that is not elided is
                // drawn from the left margin and clipped only at the cell's edge.
                const int margins = table->textElideMode() == Qt::ElideNone ? margin : 2 * margin;
                // For example, a column 80 px wide with the grid shown and a margin of 3 leaves 80
                // - 1 - 6 = 73 px for an elided text, or 80 - 1 - 3 = 76 px when elision is off.
                const QSize room(table->columnWidth(column) - grid - margins, table->rowHeight(row) - grid);
                check(table, QStringLiteral("cell %1,%2").arg(row).arg(column), QFontMetrics(font), item->text(),
                      room);
            }
        }
    }

    // Checks every value a spin box can show, from its minimum to its maximum.
    void checkSpinBox(QSpinBox* spin)
    {
        // The spin box draws its value in this inner line edit; without one there is nothing to
        // measure.
        QLineEdit* edit = spin->findChild<QLineEdit*>();
        if (!edit)
            return;
        const QMargins margins = edit->textMargins();
        // For example, with a contents width of 50 and no text margins, the room is 50 - 0 - 0 - 4
        // = 46 px.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() -
                         2 * kLineEditHorizontalMargin;
        const QFontMetrics metrics(edit->font());
        // Blocking the spin box's signals means that stepping through every value reaches no slot
        // connected to valueChanged.
        const QSignalBlocker blocker(spin);
        // The value shown before the sweep is kept and restored afterwards, so the check leaves
        // the widget as it found it.
        const int kept = spin->value();
        QString widest;
        // Each integer from minimum to maximum is shown in turn, and text() includes any prefix
        // and suffix. The widest rendering is kept, and on a tie the earlier value stays; only
        // that one is checked, and only for width.
        for (int value = spin->minimum(); value <= spin->maximum(); ++value)
        {
            spin->setValue(value);
            if (metrics.horizontalAdvance(spin->text()) > metrics.horizontalAdvance(widest))
                widest = spin->text();
        }
        spin->setValue(kept);
        checkWidth(spin, QStringLiteral("widest value"), metrics, widest, room);
    }

    // Passes only when no check has recorded a misfit.
    bool passed() const { return m_misfits.empty(); }
    // Puts each misfit on its own indented line after a newline, so the report reads cleanly after
    // a gtest failure message.
    std::string report() const
    {
        std::ostringstream out;
        for (const std::string& line : m_misfits)
            out << "\n  " << line;
        return out.str();
    }
    // Counts measuring steps, not widgets: a label adds one of its own on top of the checks it
    // makes, so a caller can confirm that the walk actually measured something.
    int checkedTexts() const { return m_checked; }

private:
    // Removes every '&', the mnemonic marker in button, tab and group titles, before the text is
    // measured.
    static QString plainText(const QString& text)
    {
        QString plain = text;
        return plain.remove(QLatin1Char('&'));
    }

    void checkLabel(QLabel* label)
    {
        // Empty labels and rich-text labels are skipped.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return;
        // The margin is taken off both sides. A negative indent counts as zero here.
        const int inset = 2 * label->margin() + qMax(label->indent(), 0);
        QRect room = label->contentsRect();
        room.setWidth(room.width() - inset);
        room.setHeight(room.height() - 2 * label->margin());
        const QFontMetrics metrics(label->font());
        ++m_checked;
        if (label->wordWrap())
        {
            // Wrapped text: every word fits a line, and all lines fit the height.
            for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+")),
                                                         Qt::SkipEmptyParts))
                checkWidth(label, QStringLiteral("word"), metrics, word, room.width());
            // Laying the text out in a box as wide as the room, and far taller than any label,
            // lets the width alone decide the wrapping; only the resulting height is then
            // compared.
            const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000),
                                                      int(label->alignment()) | Qt::TextWordWrap, label->text());
            if (needed.height() > room.height())
                addMisfit(label, QStringLiteral("height"), label->text(), needed.height(), room.height());
            return;
        }
        check(label, QStringLiteral("text"), metrics, label->text(), room.size());
    }

    void checkPushButton(QPushButton* button)
    {
        if (button->text().isEmpty())
            return;
        // The option is filled as the button would fill it for painting, with the menu and flat
        // features set, so the style returns the same contents rectangle the button uses.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (button->isFlat())
            option.features |= QStyleOptionButton::Flat;
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The menu arrow takes its place at the right of the contents.
        if (button->menu())
            room.setWidth(room.width() -
                          button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button));
        check(button, QStringLiteral("text"), button->fontMetrics(), plainText(button->text()), room.size());
    }

    // Serves both radio buttons and check boxes; the contents element the caller passes is the
    // area beside the indicator, where the text is drawn.
    void checkIndicatorButton(QAbstractButton* button, QStyle::SubElement contents)
    {
        if (button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(contents, &option, button);
        check(button, QStringLiteral("text"), button->fontMetrics(), plainText(button->text()), room.size());
    }

    // Only the title's width is checked.
    void checkGroupBox(QGroupBox* box)
    {
        if (box->title().isEmpty())
            return;
        // The title takes the width of its text up to the box's own width.
        const QFontMetrics metrics(box->font());
        checkWidth(box, QStringLiteral("title"), metrics, plainText(box->title()), box->contentsRect().width());
    }

    void checkTabBar(QTabBar* tabs)
    {
        // The style's horizontal tab padding is taken from each tab's width; the tab's full height
        // stays available to the text.
        const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i)
            check(tabs, QStringLiteral("tab %1").arg(i), tabs->fontMetrics(), plainText(tabs->tabText(i)),
                  tabs->tabRect(i).size() - QSize(padding, 0));
    }

    void checkComboBox(QComboBox* combo)
    {
        // The option copies the combo's frame and editability so that the style reports the edit
        // field the combo actually shows.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Every item is checked against that field, not only the current one, because any item can
        // be selected. Only width is checked.
        for (int i = 0; i < combo->count(); ++i)
            checkWidth(combo, QStringLiteral("item %1").arg(i), combo->fontMetrics(), combo->itemText(i),
                       room.width());
    }

    // Checks both directions against the room and records a separate misfit for width and for
    // height.
    void check(const QWidget* widget, const QString& what, const QFontMetrics& metrics, const QString& text,
               const QSize& room)
    {
        // Without a wrap flag, each newline starts a new line, so the result is as wide as the
        // widest line and as tall as all the lines together; the huge box keeps the text from
        // being clipped.
        const QRect needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
        ++m_checked;
        if (needed.width() > room.width())
            addMisfit(widget, what + QStringLiteral(" width"), text, needed.width(), room.width());
        if (needed.height() > room.height())
            addMisfit(widget, what + QStringLiteral(" height"), text, needed.height(), room.height());
    }

    // Checks one line's advance against a width; the height is not checked.
    void checkWidth(const QWidget* widget, const QString& what, const QFontMetrics& metrics, const QString& text,
                    int room)
    {
        ++m_checked;
        const int needed = metrics.horizontalAdvance(text);
        if (needed > room)
            addMisfit(widget, what, text, needed, room);
    }

    // Each record also names the font family that was actually resolved for the widget, so a
    // fallback font can be seen in the report.
    void addMisfit(const QWidget* widget, const QString& what, const QString& text, int needed, int room)
    {
        m_misfits.push_back(QStringLiteral("%1 %2 \"%3\": needs %4 px, has %5 (font %6)")
                                .arg(widgetPath(widget), what, text)
                                .arg(needed)
                                .arg(room)
                                .arg(QFontInfo(widget->font()).family())
                                .toStdString());
    }

    // One formatted line per misfit, in the order the checks found them.
    std::vector<std::string> m_misfits;
    int m_checked = 0;
};

class TextsFit : public ::testing::Test
{
protected:
    // The device state is reset and the application font applied before the window is built, so
    // its widgets start from a clean device and inherit the font.
    void SetUp() override
    {
        // Without a display server the widgets cannot be shown, so the test is skipped instead of
        // failing.
        if (x11RunWithoutServer())
            GTEST_SKIP() << "no X server: xvfb-run is not installed";
        resetDeviceState();
        applyApplicationFont();
        m_window = std::make_unique<CMainWindow>();
        showMainWindow(m_window.get());
    }
    // The window is destroyed before the device state is reset, so the reset does not touch a
    // window that is still alive.
    void TearDown() override
    {
        m_window.reset();
        resetDeviceState();
    }

    // Shortcuts into the main window: the device view, its button bar and the first output
    // channel.
    CWidgetDevice* view() const { return m_window->widget; }
    CWidgetButtons* bar() const { return view()->widgetButtons; }
    CWidgetOutChannel* outChannel() const { return view()->widgetOut1; }

    std::unique_ptr<CMainWindow> m_window;
};

// The font families the application asks for must resolve to the Liberation fonts, which are
// metric-compatible with Arial and Times New Roman, so that widths measured here match the widths
// the forms were laid out for.
TEST_F(TextsFit, ApplicationFontsAreTheMetricCompatibleOnes)
{
    struct Row
    {
        QFont font;
        const char* family;
    };
    const Row rows[] = {
        {QApplication::font(), "Liberation Sans"},
        {QFont(QStringLiteral("Arial"), 7), "Liberation Sans"},
        {QFont(QStringLiteral("Times New Roman"), 8), "Liberation Serif"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QFontInfo(row.font).family(), QLatin1String(row.family)) << row.font.family().toStdString();
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    // The status label and the EQ type combo are checked on their own because their fonts come
    // from the style sheet and the forms, not from the application default.
    EXPECT_EQ(QFontInfo(bar()->widgetStatus->lblStatus->font()).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(QFontInfo(outChannel()->cbxOutEQType->font()).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(TextsFit, MainWindowAtRest)
{
    // A long status message is set first, so the status label is measured with it and not with an
    // empty text.
    bar()->widgetStatus->setStatusText(QStringLiteral("Set Program 16 Name. Please wait......"));
    TextFitChecker checker;
    checker.checkTree(m_window.get());
    // More than fifty checked texts shows the walk reached the window's widgets and did not pass
    // on an empty tree.
    EXPECT_GT(checker.checkedTexts(), 50);
    EXPECT_TRUE(checker.passed()) << checker.report();
}

// The EQ table with every frequency, every gain, every Q and every type a band can show.
TEST_F(TextsFit, EqTableWithEveryValue)
{
    IDEVICE* dev = device();
    QTableWidget* table = outChannel()->EQTable;
    TextFitChecker checker;
    struct Sweep
    {
        const char* name;
        int type;
        int count;
        std::function<void(int band, int code)> set;
    };
    // Frequency, gain and Q are swept with the bands set to EQ_TYPE_PEQ, so the cells show those
    // values; the type sweep starts the bands at type 0. Each sweep covers codes from zero to
    // count - 1.
    const Sweep sweeps[] = {
        {"frequency", EQ_TYPE_PEQ, kFrequencyCount, [dev](int band, int code) { dev->setEQFreq(0, band, code); }},
        {"gain", EQ_TYPE_PEQ, kEqGainCodeMax + 1, [dev](int band, int code) { dev->setEQGain(0, band, code); }},
        {"Q", EQ_TYPE_PEQ, kQCount, [dev](int band, int code) { dev->setEQQ(0, band, code); }},
        {"type", 0, kEqTypeMax + 1, [dev](int band, int code) { dev->setEQType(0, band, code); }},
    };
    for (const Sweep& sweep : sweeps)
    {
        SCOPED_TRACE(sweep.name);
        // Every band gets the sweep's type before its values are set, so the column being swept is
        // filled in for each row.
        for (int band = 0; band < table->rowCount(); ++band)
            dev->setEQType(0, band, sweep.type);
        // Five bands show five neighbouring codes at a time.
        for (int code = 0; code < sweep.count; code += table->rowCount())
        {
            for (int band = 0; band < table->rowCount(); ++band)
                sweep.set(band, qMin(code + band, sweep.count - 1));
            checker.checkTable(table);
        }
    }
    // Bypassing band 0 makes its cell show the bypass text, which is then checked like any other
    // cell.
    dev->setEQBypass(0, 0, 1);
    checker.checkTable(table);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("BYPASS"));
    EXPECT_TRUE(checker.passed()) << checker.report();
}

// Every spin box over its whole range, the delay in each of its units.
TEST_F(TextsFit, SpinBoxesWithEveryValue)
{
    TextFitChecker checker;
    // The spin boxes are walked once for each delay unit from 0 to kDelayUnitMax, with the unit
    // set before each walk.
    for (int unit = 0; unit <= kDelayUnitMax; ++unit)
    {
        device()->setDelayUnit(unit);
        // Only spin boxes that are visible are checked.
        for (QSpinBox* spin : view()->findChildren<QSpinBox*>())
            if (spin->isVisible())
                checker.checkSpinBox(spin);
    }
    EXPECT_TRUE(checker.passed()) << checker.report();
}

TEST_F(TextsFit, EveryDialog)
{
    struct Row
    {
        const char* name;
        std::function<QWidget*()> open;
    };
    // Most dialogs are parented to the button bar; the logo dialog is parented to the device view.
    CWidgetButtons* parent = bar();
    const Row rows[] = {
        {"program manager", [parent] { return new CDialogProg(parent); }},
        {"lock, unlocked", [parent] { return new CDialogLock(parent); }},
        {"lock, locked",
         [parent] {
             // The device is locked before the dialog is built, so the dialog opens in its locked
             // mode; resetDeviceState after each row undoes the lock.
             device()->model()->setLocked(LOCK_EVERYTHING, "1234");
             return new CDialogLock(parent);
         }},
        {"channel copy", [parent] { return new CDialogChCopy(parent); }},
        {"logo", [this] { return new CDialogLogo(view()); }},
        {"program name", [parent] { return new CDialogInput(parent); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each dialog is owned here and is destroyed before the device state is reset for the next
        // row.
        std::unique_ptr<QWidget> dialog(row.open());
        dialog->show();
        TextFitChecker checker;
        checker.checkTree(dialog.get());
        // More than two checked texts shows the dialog was actually shown and measured.
        EXPECT_GT(checker.checkedTexts(), 2);
        EXPECT_TRUE(checker.passed()) << checker.report();
        dialog.reset();
        resetDeviceState();
    }

    // The program manager's second page.
    CDialogProg prog(parent);
    prog.show();
    auto* tabs = prog.findChild<QTabWidget*>(QStringLiteral("tabProg"));
    ASSERT_NE(tabs, nullptr);
    // Selecting the second tab makes its page visible; the walk skips hidden pages, so without
    // this the page would never be measured.
    tabs->setCurrentIndex(1);
    TextFitChecker presetPage;
    presetPage.checkTree(&prog);
    EXPECT_TRUE(presetPage.passed()) << presetPage.report();
}

TEST_F(TextsFit, MessageBoxWithEveryText)
{
    const char* const texts[] = {
        "NO device had been find.\nPlease Search device first.",
        "CONNECT SUCCESSFUL",
        "CONNECT UNSUCCESSFUL",
        "OPEN FILE UNSUCCESSFUL",
        "SAVE FILE UNSUCCESSFUL",
        "Open Program File Failed!",
        "Save Program File Failed!",
        "Read Program 16 From File Failed!",
        "Write Program 16 to File Failed!",
        "Read All Programs From File Failed!",
        "Write All Programs to File Failed!",
    };
    // A fresh alert box is built for each text and shown before it is checked.
    for (const char* text : texts)
    {
        CDialogMessage box(bar());
        box.setKind(MSG_ALERT);
        box.setText(QString::fromLatin1(text));
        box.show();
        TextFitChecker checker;
        checker.checkTree(&box);
        EXPECT_TRUE(checker.passed()) << text << checker.report();
    }
}

} // namespace
