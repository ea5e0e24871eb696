/*
 * Loads the .ui forms stored in the resources with QUiLoader, as the dialogs build them at run
 * time. Checks each top widget's size, the name, class, geometry and text of each named widget,
 * line edit limits, default radio choices with their layout order, and the program manager's tabs,
 * table and tooltips. Expected values live in the kForms and kWidgets tables. The RuntimeForm
 * fixture loads each form at most once per test and hands out children by object name, returning
 * null when a form or child is missing, so tests assert instead of crashing.
 */
#include "resources/SonvaleResources.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUiLoader>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Loads a run-time form the way the dialogs do: the resource opened read-only, QUiLoader.
std::unique_ptr<QWidget> loadForm(const QString& name)
{
    // Builds the path from the form name: "DialogLock" gives ":/forms/DialogLock.ui".
    QFile file(QStringLiteral(":/forms/%1.ui").arg(name));
    // A resource that cannot be opened yields null, which callers treat as a failed load.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    // The loaded top widget gets no parent here, so the unique_ptr is its sole owner and deletes
    // it with its children.
    return std::unique_ptr<QWidget>(loader.load(&file));
}

// Expected top-level facts for one form; fixedSize adds a check that the minimum and maximum size
// both equal size.
struct FormCase
{
    const char* form;
    const char* topName;
    QSize size;
    bool fixedSize;
};

// DialogMessage and DialogInput are checked only for size, not for being fixed.
const FormCase kForms[] = {
    {"DialogMessage", "Form", {400, 200}, false},
    {"DialogInput", "Form", {236, 99}, false},
    {"DialogLock", "WidgetLock", {400, 300}, true},
    {"DialogProg", "WidgetLock", {400, 320}, true},
    {"DialogChCopy", "DialogChCopy", {400, 300}, true},
};

// A widget of a form. An empty rectangle means the widget sits in a layout; a null text
// means none is checked (group boxes compare their title).
struct WidgetCase
{
    const char* form;
    const char* name;
    const char* className;
    // A default-constructed QRect is null, which is how the table's {} marks a widget placed by
    // its layout.
    QRect geometry;
    const char* text;
};

// Geometry is in parent coordinates, so widgets inside a group box list offsets from the box, not
// from the form; texts are the stored property strings, so an escaped ampersand stays doubled, as
// in OutPut 3&&4.
const WidgetCase kWidgets[] = {
    {"DialogMessage", "lblText", "QLabel", {140, 30, 191, 111}, ""},
    {"DialogMessage", "btnClose", "QPushButton", {300, 160, 52, 28}, "Close"},
    {"DialogMessage", "btnOk", "QPushButton", {240, 160, 52, 28}, "OK"},

    {"DialogInput", "label", "QLabel", {20, 8, 91, 16}, "Program name"},
    {"DialogInput", "edtProgName", "QLineEdit", {20, 30, 201, 20}, ""},
    {"DialogInput", "btnOk", "QPushButton", {60, 59, 52, 28}, "OK"},
    {"DialogInput", "btnCancel", "QPushButton", {120, 59, 52, 28}, "Cancel"},

    {"DialogLock", "btnOk", "QPushButton", {125, 260, 52, 28}, "Ok"},
    {"DialogLock", "btnCancel", "QPushButton", {215, 260, 52, 28}, "Cancel"},
    {"DialogLock", "gbxLockType", "QGroupBox", {70, 20, 261, 141}, "Lock Type"},
    {"DialogLock", "rBtnChangesOnly", "QRadioButton", {}, "Changes Only"},
    {"DialogLock", "rBtnChangesAndView", "QRadioButton", {}, "Changes And View"},
    {"DialogLock", "rBtnChangesAndMutes", "QRadioButton", {}, "Changes And Mutes"},
    {"DialogLock", "rBtnEverthing", "QRadioButton", {}, "Everthing"},
    {"DialogLock", "lblPasswd1", "QLabel", {87, 175, 100, 30}, "Enter Password:"},
    {"DialogLock", "edtPasswd1", "QLineEdit", {193, 179, 120, 21}, ""},
    {"DialogLock", "lblPasswd2", "QLabel", {87, 205, 100, 30}, "Enter Again:"},
    {"DialogLock", "edtPasswd2", "QLineEdit", {193, 209, 120, 21}, ""},

    {"DialogProg", "btnClose", "QPushButton", {310, 286, 52, 28}, "Close"},
    {"DialogProg", "tabProg", "QTabWidget", {0, 0, 400, 280}, nullptr},
    {"DialogProg", "progTable", "QTableWidget", {10, 10, 251, 236}, nullptr},
    {"DialogProg", "btnRefresh", "QPushButton", {280, 6, 100, 23}, "Refresh"},
    {"DialogProg", "btnSave", "QPushButton", {280, 59, 100, 23}, "SaveProg"},
    {"DialogProg", "btnLoad", "QPushButton", {280, 81, 100, 23}, "LoadProg"},
    {"DialogProg", "btnDelete", "QPushButton", {280, 103, 100, 23}, "DelProg"},
    {"DialogProg", "btnRename", "QPushButton", {280, 125, 100, 23}, "RenameProg"},
    {"DialogProg", "btnWrite", "QPushButton", {280, 152, 100, 23}, "WriteProg"},
    {"DialogProg", "btnRead", "QPushButton", {280, 174, 100, 23}, "ReadProg"},
    {"DialogProg", "btnWriteAll", "QPushButton", {280, 201, 100, 23}, "WriteAllProgs"},
    {"DialogProg", "btnReadAll", "QPushButton", {280, 223, 100, 23}, "ReadAllProgs"},
    {"DialogProg", "groupBox", "QGroupBox", {10, 20, 191, 181}, "Preset"},
    {"DialogProg", "rBtnPreset1", "QRadioButton", {}, "2x2 WAY"},
    {"DialogProg", "rBtnPreset2", "QRadioButton", {}, "3 WAY + 1 AUX"},
    {"DialogProg", "rBtnPreset3", "QRadioButton", {}, "4 WAY"},
    {"DialogProg", "rBtnPreset4", "QRadioButton", {}, "2 WAY MONO SUB"},
    {"DialogProg", "gbxOutSource", "QGroupBox", {220, 20, 161, 91}, "OutPut 3&&4"},
    {"DialogProg", "rBtnSourceB", "QRadioButton", {}, "Input B"},
    {"DialogProg", "rBtnSourceAB", "QRadioButton", {}, "Mono sum"},
    {"DialogProg", "ckLink", "QCheckBox", {230, 120, 151, 17}, "Stereo Links"},
    {"DialogProg", "btnRecallPreset", "QPushButton", {250, 170, 100, 23}, "Recall"},

    {"DialogChCopy", "btnOk", "QPushButton", {125, 260, 52, 28}, "Ok"},
    {"DialogChCopy", "btnCancel", "QPushButton", {215, 260, 52, 28}, "Cancel"},
    {"DialogChCopy", "gbxSourceChannel", "QGroupBox", {60, 20, 130, 200}, "Source Channel"},
    {"DialogChCopy", "gbxTargetChannel", "QGroupBox", {200, 20, 130, 200}, "Target Channel"},
    {"DialogChCopy", "rBtnSrcOut1", "QRadioButton", {10, 28, 110, 17}, "Output 1"},
    {"DialogChCopy", "rBtnSrcOut2", "QRadioButton", {10, 56, 110, 17}, "Output 2"},
    {"DialogChCopy", "rBtnSrcOut3", "QRadioButton", {10, 84, 110, 17}, "Output 3"},
    {"DialogChCopy", "rBtnSrcOut4", "QRadioButton", {10, 112, 110, 17}, "Output 4"},
    {"DialogChCopy", "rBtnTagOut1", "QRadioButton", {10, 28, 110, 17}, "Output 1"},
    {"DialogChCopy", "rBtnTagOut2", "QRadioButton", {10, 56, 110, 17}, "Output 2"},
    {"DialogChCopy", "rBtnTagOut3", "QRadioButton", {10, 84, 110, 17}, "Output 3"},
    {"DialogChCopy", "rBtnTagOut4", "QRadioButton", {10, 112, 110, 17}, "Output 4"},
};

// gtest builds a new fixture for each test, so the form cache starts empty in every test and
// loaded forms are never shared between tests.
class RuntimeForm : public ::testing::Test
{
protected:
    // Registers the resources once for the suite, before any form is opened.
    static void SetUpTestSuite() { initSonvaleResources(); }

    QWidget* form(const char* name)
    {
        // operator[] inserts an empty slot on first use; a failed load leaves it empty, so the
        // next call tries again.
        std::unique_ptr<QWidget>& slot = m_forms[name];
        if (!slot)
            slot = loadForm(QString::fromLatin1(name));
        return slot.get();
    }

    template <typename T>
    T* child(const char* formName, const char* objectName)
    {
        QWidget* f = form(formName);
        // Null when the form failed to load or holds no child of type T with that name.
        return f ? f->findChild<T*>(QString::fromLatin1(objectName)) : nullptr;
    }

    // The buttons held by a group box's layout, in layout order.
    static QStringList layoutOrder(QGroupBox* box, const char* layoutName)
    {
        QStringList names;
        QLayout* layout = box ? box->layout() : nullptr;
        // An empty list comes back when the box is null or its layout is missing, differently
        // named or not vertical, so the test's comparison fails on an empty list rather than
        // crashing.
        if (!layout || layout->objectName() != QLatin1String(layoutName) || !qobject_cast<QVBoxLayout*>(layout))
            return names;
        for (int i = 0; i < layout->count(); ++i) {
            // Spacers and nested layouts have no widget and are skipped, so only widgets are
            // listed.
            if (QWidget* w = layout->itemAt(i)->widget())
                names << w->objectName();
        }
        return names;
    }

private:
    // Forms by name, each owning its loaded top widget until the fixture is destroyed.
    std::map<std::string, std::unique_ptr<QWidget>> m_forms;
};

} // namespace

TEST_F(RuntimeForm, EachFormLoadsWithItsTopWidget)
{
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.form);
        QWidget* top = form(c.form);
        ASSERT_NE(top, nullptr);
        // DialogLock and DialogProg share the top-level name WidgetLock, so the name alone does
        // not tell those forms apart.
        EXPECT_EQ(top->objectName(), QLatin1String(c.topName));
        EXPECT_EQ(top->size(), c.size);
        EXPECT_EQ(top->windowTitle(), QStringLiteral("Form"));
        if (c.fixedSize) {
            EXPECT_EQ(top->minimumSize(), c.size);
            EXPECT_EQ(top->maximumSize(), c.size);
        }
    }
}

TEST_F(RuntimeForm, EachFormHoldsItsNamedWidgets)
{
    for (const WidgetCase& c : kWidgets) {
        SCOPED_TRACE(std::string(c.form) + " " + c.name);
        QWidget* top = form(c.form);
        ASSERT_NE(top, nullptr);
        // findChildren searches recursively, so a name reused anywhere in the form makes the count
        // exceed 1 and fails.
        const QList<QWidget*> found = top->findChildren<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found.front();
        // inherits also accepts subclasses of the listed class.
        EXPECT_TRUE(w->inherits(c.className)) << w->metaObject()->className();
        if (!c.geometry.isNull()) {
            EXPECT_EQ(w->geometry(), c.geometry);
        }
        if (c.text) {
            // Group boxes carry their caption in title and every other class here in text; a null
            // text skips this check, while an empty string requires empty text.
            const char* property = qobject_cast<QGroupBox*>(w) ? "title" : "text";
            EXPECT_EQ(w->property(property).toString(), QString::fromUtf8(c.text));
        }
    }
}

TEST_F(RuntimeForm, TextEntriesKeepTheirLimits)
{
    auto* name = child<QLineEdit>("DialogInput", "edtProgName");
    ASSERT_NE(name, nullptr);
    // Program names are limited to 16 characters by maxLength alone, with no input mask
    // restricting which characters are allowed.
    EXPECT_EQ(name->maxLength(), 16);
    EXPECT_TRUE(name->inputMask().isEmpty());
    for (const char* entry : {"edtPasswd1", "edtPasswd2"}) {
        SCOPED_TRACE(entry);
        auto* password = child<QLineEdit>("DialogLock", entry);
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->maxLength(), 4);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(password->text().isEmpty());
    }
    for (const char* label : {"lblPasswd1", "lblPasswd2"})
        EXPECT_EQ(child<QLabel>("DialogLock", label)->minimumWidth(), 100) << label;
    auto* text = child<QLabel>("DialogMessage", "lblText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(RuntimeForm, RadioGroupsStartWithTheirDefaults)
{
    // Layout order is the top-to-bottom order of the buttons in the group box; each call also
    // checks the layout's object name.
    EXPECT_EQ(layoutOrder(child<QGroupBox>("DialogLock", "gbxLockType"), "verticalLayout"),
              QStringList({"rBtnChangesOnly", "rBtnChangesAndView", "rBtnChangesAndMutes", "rBtnEverthing"}));
    EXPECT_EQ(layoutOrder(child<QGroupBox>("DialogProg", "groupBox"), "verticalLayout"),
              QStringList({"rBtnPreset1", "rBtnPreset2", "rBtnPreset3", "rBtnPreset4"}));
    EXPECT_EQ(layoutOrder(child<QGroupBox>("DialogProg", "gbxOutSource"), "verticalLayout_2"),
              QStringList({"rBtnSourceB", "rBtnSourceAB"}));

    struct Checked
    {
        const char* form;
        const char* name;
        bool checked;
    };
    // The first button of each exclusive group starts checked and the rest clear, and the link box
    // starts unchecked.
    const Checked cases[] = {
        {"DialogLock", "rBtnChangesOnly", true},  {"DialogLock", "rBtnChangesAndView", false},
        {"DialogLock", "rBtnChangesAndMutes", false}, {"DialogLock", "rBtnEverthing", false},
        {"DialogProg", "rBtnPreset1", true},      {"DialogProg", "rBtnPreset2", false},
        {"DialogProg", "rBtnPreset3", false},     {"DialogProg", "rBtnPreset4", false},
        {"DialogProg", "rBtnSourceB", true},      {"DialogProg", "rBtnSourceAB", false},
    };
    for (const Checked& c : cases) {
        auto* button = child<QRadioButton>(c.form, c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->isChecked(), c.checked) << c.name;
    }
    auto* link = child<QCheckBox>("DialogProg", "ckLink");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isChecked());

    // Channel copy: nothing chosen, and each side exclusive within its own group.
    QWidget* copy = form("DialogChCopy");
    ASSERT_NE(copy, nullptr);
    for (const char* group : {"gbxSourceChannel", "gbxTargetChannel"}) {
        auto* box = copy->findChild<QGroupBox*>(QString::fromLatin1(group));
        ASSERT_NE(box, nullptr);
        // Searches only below this group box, so each side's four buttons are counted separately.
        const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
        EXPECT_EQ(buttons.size(), 4) << group;
        for (QRadioButton* b : buttons) {
            EXPECT_FALSE(b->isChecked()) << qPrintable(b->objectName());
            // autoExclusive confines exclusivity to buttons sharing a parent, so each group box
            // holds its own single choice.
            EXPECT_TRUE(b->autoExclusive());
        }
    }
}

TEST_F(RuntimeForm, ProgramManagerHasItsTableAndPages)
{
    auto* tabs = child<QTabWidget>("DialogProg", "tabProg");
    ASSERT_NE(tabs, nullptr);
    // The page widgets are the parents of their controls, which is how the table is placed on page
    // 0 and the recall button on page 1 below.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->styleSheet().isEmpty());
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("tab"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("User Program"));
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("tab_2"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Preset"));
    EXPECT_EQ(child<QTableWidget>("DialogProg", "progTable")->parentWidget(), tabs->widget(0));
    EXPECT_EQ(child<QPushButton>("DialogProg", "btnRecallPreset")->parentWidget(), tabs->widget(1));

    auto* table = child<QTableWidget>("DialogProg", "progTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 16);
    // Asserted rather than expected because the header loop below reads exactly three columns.
    ASSERT_EQ(table->columnCount(), 3);
    const char* headers[] = {"ID", "FLAG", "PROG NAME"};
    for (int c = 0; c < 3; ++c) {
        ASSERT_NE(table->horizontalHeaderItem(c), nullptr);
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), QLatin1String(headers[c]));
    }
    // Rows are selected one at a time as a whole and never edited in place.
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->horizontalScrollMode(), QAbstractItemView::ScrollPerItem);

    // Each button paired with its exact tooltip text, compared case-sensitively.
    const std::pair<const char*, const char*> tips[] = {
        {"btnRefresh", "Refresh Program List"},
        {"btnSave", "Command Device Store Program"},
        {"btnLoad", "Command Device Recall Program"},
        {"btnDelete", "Command Device Delete Program"},
        {"btnRename", "change program name"},
        {"btnWrite", "Write device program to file"},
        {"btnRead", "read program from file"},
        {"btnWriteAll", "write all program to file"},
        {"btnReadAll", "read all program from file"},
    };
    // Structured bindings unpack each pair; a missing button stops the test before its tooltip is
    // read.
    for (const auto& [name, tip] : tips) {
        auto* button = child<QPushButton>("DialogProg", name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip(), QLatin1String(tip)) << name;
    }
}
