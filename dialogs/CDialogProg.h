#pragma once

#include "device/IDISPWIDGET.h"

#include <QDialog>
#include <QString>

class IDEVICE;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The Program Manager. "User Program" lists programs 1 to 16 of the device's program memory
// and stores, recalls, deletes, renames and re-reads them and moves them to and from program
// files; "Preset" recalls a factory preset with its options.
//
// The program buttons act on the row the user chose with the mouse or the keyboard. Block
// transfers move the highlight through the programs as they go, never the program acted on.
// A program file that cannot be opened, and a file transfer that fails, are told to the user
// in the message box. Files are saved with their suffix, ".pro" or ".pros", also when the
// user typed a name without one.
class CDialogProg : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int kProgramRows = 16;

    // The device is the core's unless one is given.
    explicit CDialogProg(QWidget* parent, IDEVICE* device = nullptr);
    ~CDialogProg() override;

    // Any thread: turned into signals handled in the GUI thread.
    void refresh(int cmd, int arg1, int arg2) override;
    void timeOut() override;

    // The program the program buttons act on, 1 to 16.
    int currentProgram() const { return m_currentProgram; }
    int preset() const { return m_preset; }
    int link() const { return m_link; }
    int sourceMode() const { return m_sourceMode; }

signals:
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

protected slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onCellClicked(int row, int column);
    void onRefreshProg();
    void onSaveProg();
    void onLoadProg();
    void onDelProg();
    void onRenameProg();
    void onWriteProg();
    void onReadProg();
    void onWriteAllProg();
    void onReadAllProg();
    void onPresetIndexChanged();
    void onOutSourceChanged();
    void onLinkChanged();
    void onRecallPreset();

protected:
    enum class FileQuery
    {
        Open,
        Save
    };

    // Asks for a program file with the standard file dialog; empty when cancelled. The save
    // dialog gives a name typed without suffix the filter's before it asks about overwriting.
    virtual QString askFileName(FileQuery query, const QString& caption, const QString& filter);
    // Runs the program-name dialog pre-filled with name; true (name set to the entry's text)
    // when it is accepted.
    virtual bool askProgramName(QString& name);
    // Shows a failure in the message box.
    virtual void showAlert(const QString& text);

private:
    void updateButtons();
    void refreshTable(int highlightedRow);
    void selectRow(int row);
    void onCurrentRowChanged(int row);
    // Opens the chosen file for the transfer; tells the user when it cannot be opened, and
    // then no transfer starts. A name saved without suffix gets the filter's.
    bool openFile(FileQuery query, const QString& caption, const QString& filter);
    void reportTransferFailure(int cmd, int program);

    IDEVICE* m_device;
    QTableWidget* m_progTable = nullptr;
    QGroupBox* m_gbxOutSource = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnLoad = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnRename = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnRead = nullptr;
    QPushButton* m_btnWriteAll = nullptr;
    QPushButton* m_btnReadAll = nullptr;
    QPushButton* m_btnRecallPreset = nullptr;
    QPushButton* m_btnClose = nullptr;
    QRadioButton* m_rBtnPreset[4] = {};
    QRadioButton* m_rBtnSourceB = nullptr;
    QRadioButton* m_rBtnSourceAB = nullptr;
    QCheckBox* m_ckLink = nullptr;
    int m_currentProgram = 1;
    int m_preset = 0;
    int m_link = 0;
    int m_sourceMode = 0;
    // True while the dialog itself moves the table's selection.
    bool m_selecting = false;
};
