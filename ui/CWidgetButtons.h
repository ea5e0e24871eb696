#pragma once

#include "device/IDISPWIDGET.h"
#include "ui_WidgetButtons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

// Shows the result of a command in a message box on the stack: for CMD_CONNECT a success
// (arg2 not 0) or a failure; any other code shows nothing.
void showCommandResult(QWidget* parent, int cmd, int arg1, int arg2);

// The button bar over the top of the device view: connect, the File menu (open and save the
// working program), the Device menu (search), help, the LOCK, PROG and CH COPY dialogs, the
// four output buttons, the input link and the status line. Its enable and check states follow
// the device on every refresh. It is the only part of the user interface that opens and
// closes the main serial port and starts the device search.
class CWidgetButtons : public QWidget, public Ui::WidgetButtons, public IDISPWIDGET
{
    Q_OBJECT

public:
    // Asks the user for a program file; an empty answer means cancelled.
    using FileNameQuery = std::function<QString(QWidget* parent, bool save)>;

    explicit CWidgetButtons(QWidget* parent = nullptr);
    ~CWidgetButtons() override;

    // Any thread: both only emit the matching signal.
    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    QAction* openAction() const { return m_actOpen; }
    QAction* saveAction() const { return m_actSave; }
    QAction* searchAction() const { return m_actSearch; }

    // Replaces the file dialogs (tests); an empty query restores them.
    static void setFileNameQuery(FileNameQuery query);
    // A path without suffix gets ".pro"; for opening only when the name as typed does not exist.
    static QString withProgramSuffix(const QString& path, bool save);

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();
    // An output button is about to make another output the current one; edits still pending
    // on the output shown until now must go out first, for that output.
    void outputAboutToChange();

protected slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void on_btnConnect_clicked(bool checked);
    void on_btnLock_clicked();
    void on_btnProg_clicked();
    void on_btnChCopy_clicked();
    void on_btnInLink_clicked(bool checked);
    void on_btnOut1_clicked(bool checked);
    void on_btnOut2_clicked(bool checked);
    void on_btnOut3_clicked(bool checked);
    void on_btnOut4_clicked(bool checked);
    void on_btnHelp_clicked();
    void openFile();
    void saveFile();
    void searchDevice();

private:
    void updateControls();
    void selectOutput(int ch);
    QString askFileName(bool save);
    void endFileTransfer(int cmd, int arg2);

    static FileNameQuery s_fileNameQuery;

    // Top-level menus without a parent (they do not take the window's style sheet).
    std::unique_ptr<QMenu> m_fileMenu;
    std::unique_ptr<QMenu> m_deviceMenu;
    QAction* m_actOpen = nullptr;
    QAction* m_actSave = nullptr;
    QAction* m_actSearch = nullptr;
};
