/*
 * Lets tests drive the program manager without user input. TestableDialogProg answers file and
 * name questions from queues and keeps alerts, recording what was asked. ProgramManagerView finds
 * the table and buttons by object name and clicks them. Each override falls back to the real
 * dialog when its flag is cleared, so a test can run the real file dialog or message box.
 */
#pragma once

#include "dialogs/CDialogProg.h"
#include "tests/dialogs/RecordingDevice.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <deque>
#include <optional>
#include <vector>

// The program manager with its three questions answered by the test: file names and program
// names come from queues (an empty file name or a missing name is a cancel), alerts are kept.
class TestableDialogProg : public CDialogProg
{
public:
    using CDialogProg::CDialogProg;

    struct FileQuestion
    {
        bool save;
        QString caption;
        QString filter;
    };

    std::deque<QString> fileAnswers;
    std::deque<std::optional<QString>> nameAnswers;
    // Every file question is recorded, including those that end in a cancel, and this class never
    // clears them.
    std::vector<FileQuestion> fileQuestions;
    std::vector<QString> namesOffered;
    std::vector<QString> alerts;

    bool answerFiles = true;
    bool answerNames = true;
    bool keepAlerts = true;

protected:
    QString askFileName(FileQuery query, const QString& caption, const QString& filter) override
    {
        if (!answerFiles)
            return CDialogProg::askFileName(query, caption, filter);
        fileQuestions.push_back({query == FileQuery::Save, caption, filter});
        // An empty queue answers with an empty name, which the dialog treats as a cancel.
        if (fileAnswers.empty())
            return QString();
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool askProgramName(QString& name) override
    {
        if (!answerNames)
            return CDialogProg::askProgramName(name);
        namesOffered.push_back(name);
        // A std::nullopt entry is consumed and cancels; an empty queue cancels without consuming
        // anything.
        if (nameAnswers.empty() || !nameAnswers.front())
        {
            if (!nameAnswers.empty())
                nameAnswers.pop_front();
            return false;
        }
        // The offered name is overwritten only when an answer is given.
        name = *nameAnswers.front();
        nameAnswers.pop_front();
        return true;
    }
    void showAlert(const QString& text) override
    {
        if (!keepAlerts)
            return CDialogProg::showAlert(text);
        alerts.push_back(text);
    }
};

// Finders and clicks on a shown program manager.
struct ProgramManagerView
{
    explicit ProgramManagerView(CDialogProg& dialog) : m_dialog(dialog) {}

    QTableWidget* table() const { return m_dialog.findChild<QTableWidget*>("progTable"); }
    QPushButton* button(const char* name) const { return m_dialog.findChild<QPushButton*>(name); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void clickRow(int row) const
    {
        QTableWidget* t = table();
        // Scrolls first, because an item out of view has a rect outside the viewport and the click
        // would miss it.
        t->scrollToItem(t->item(row, 1));
        // Clicks the centre of the row's column-1 cell in viewport coordinates, as a user
        // selecting the row would.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 1)).center());
    }
    // The one selected row, or -1.
    int selectedRow() const
    {
        const QList<QTableWidgetItem*> items = table()->selectedItems();
        if (items.isEmpty())
            return -1;
        // With several items selected, this gives the row of the first item returned.
        return items.front()->row();
    }
    // Column 1 holds the flag text, "YES" for a stored program, and column 2 holds the name.
    QString flag(int row) const { return table()->item(row, 1)->text(); }
    QString name(int row) const { return table()->item(row, 2)->text(); }

    // Held by reference, so the view must be destroyed before the dialog.
    CDialogProg& m_dialog;
};
