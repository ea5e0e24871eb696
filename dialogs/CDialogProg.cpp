/*
 * Runs the program manager: a 16-row table filled from the device's program memory, buttons that
 * each forward to one IDEVICE call, and the preset options. Device notifications arrive through
 * refresh and timeOut, are re-emitted as signals and handled in onRefresh, which closes the
 * program file after a file transfer, redraws the table and resets the button states.
 * m_currentProgram changes only in onCurrentRowChanged; selections made by the dialog itself are
 * fenced by m_selecting so progress highlighting never changes it. File transfers start only after
 * openFile has chosen a file and opened it on the device.
 */
#include "dialogs/CDialogProg.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "dialogs/CDialogInput.h"
#include "dialogs/DeviceText.h"
#include "dialogs/ProgramFileName.h"
#include "dialogs/RuntimeForm.h"
#include "ui/CDialogMessage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// Each of the 16 rows is set to this height in pixels.
constexpr int kRowHeight = 15;
constexpr int kIdColumnWidth = 30;
constexpr int kFlagColumnWidth = 40;
// The name column takes the rest of the table but the ID and FLAG columns and the frame.
constexpr int kNameColumnInset = 90;
constexpr int kColumnCount = 3;
constexpr int kFlagColumn = 1;
constexpr int kNameColumn = 2;

// The four codes after which onRefresh closes the program file and checks arg2 for a failure.
bool isProgramFileCode(int cmd)
{
    return cmd == CMD_FILE_TO_DEVICE || cmd == CMD_DEVICE_TO_FILE || cmd == CMD_ALL_FILE_TO_DEVICE ||
           cmd == CMD_ALL_DEVICE_TO_FILE;
}
} // namespace

CDialogProg::CDialogProg(QWidget* parent, IDEVICE* device)
    : QDialog(parent, Qt::Dialog), m_device(device ? device : g_core->device())
{
    QWidget* form = loadRuntimeForm(QStringLiteral(":/forms/DialogProg.ui"), this);

    // Any widget missing from the form stays null and is skipped wherever it is used.
    m_progTable = findChild<QTableWidget*>(QStringLiteral("progTable"));
    m_gbxOutSource = findChild<QGroupBox*>(QStringLiteral("gbxOutSource"));
    m_btnRefresh = findChild<QPushButton*>(QStringLiteral("btnRefresh"));
    m_btnSave = findChild<QPushButton*>(QStringLiteral("btnSave"));
    m_btnLoad = findChild<QPushButton*>(QStringLiteral("btnLoad"));
    m_btnDelete = findChild<QPushButton*>(QStringLiteral("btnDelete"));
    m_btnRename = findChild<QPushButton*>(QStringLiteral("btnRename"));
    m_btnWrite = findChild<QPushButton*>(QStringLiteral("btnWrite"));
    m_btnRead = findChild<QPushButton*>(QStringLiteral("btnRead"));
    m_btnWriteAll = findChild<QPushButton*>(QStringLiteral("btnWriteAll"));
    m_btnReadAll = findChild<QPushButton*>(QStringLiteral("btnReadAll"));
    m_btnRecallPreset = findChild<QPushButton*>(QStringLiteral("btnRecallPreset"));
    m_btnClose = findChild<QPushButton*>(QStringLiteral("btnClose"));
    // Buttons rBtnPreset1 to rBtnPreset4 sit at indices 0 to 3; m_preset holds that 0-based index.
    for (int i = 0; i < 4; ++i)
        m_rBtnPreset[i] = findChild<QRadioButton*>(QStringLiteral("rBtnPreset%1").arg(i + 1));
    m_rBtnSourceB = findChild<QRadioButton*>(QStringLiteral("rBtnSourceB"));
    m_rBtnSourceAB = findChild<QRadioButton*>(QStringLiteral("rBtnSourceAB"));
    m_ckLink = findChild<QCheckBox*>(QStringLiteral("ckLink"));

    // The form goes into a layout so it resizes with the dialog.
    auto* layout = new QVBoxLayout;
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Program Manager"));

    if (m_progTable)
    {
        m_progTable->setRowCount(kProgramRows);
        m_progTable->setColumnCount(kColumnCount);
        m_progTable->verticalHeader()->hide();
        // The header's font-based minimum would keep rows taller than the 15 pixels asked for.
        m_progTable->verticalHeader()->setMinimumSectionSize(kRowHeight);
        for (int row = 0; row < kProgramRows; ++row)
            m_progTable->setRowHeight(row, kRowHeight);
        m_progTable->setColumnWidth(0, kIdColumnWidth);
        m_progTable->setColumnWidth(kFlagColumn, kFlagColumnWidth);
        // The name column fills the table's width at this moment less the inset: a 300-pixel table
        // gives a 210-pixel name column.
        m_progTable->setColumnWidth(kNameColumn, m_progTable->width() - kNameColumnInset);
        for (int row = 0; row < kProgramRows; ++row)
        {
            // The ID column holds 1 to 16; items are made once here and refreshTable only changes
            // their text.
            m_progTable->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            m_progTable->setItem(row, kFlagColumn, new QTableWidgetItem);
            m_progTable->setItem(row, kNameColumn, new QTableWidgetItem);
        }
        // Row 0 for program 1; made through selectRow so the selection does not come back as a
        // user choice.
        selectRow(m_currentProgram - 1);
        connect(m_progTable, &QTableWidget::cellClicked, this, &CDialogProg::onCellClicked);
        // The keyboard moves the current row without a click.
        connect(m_progTable, &QTableWidget::currentCellChanged, this,
                [this](int row, int, int, int) { onCurrentRowChanged(row); });
    }
    // Reads isProgramValid from the device, so the device must already be set, as it is by the
    // initializer.
    updateButtons();

    // Each button is paired with its slot; pairs whose button the form lacks are skipped.
    const std::pair<QPushButton*, void (CDialogProg::*)()> actions[] = {
        {m_btnRefresh, &CDialogProg::onRefreshProg},    {m_btnSave, &CDialogProg::onSaveProg},
        {m_btnLoad, &CDialogProg::onLoadProg},          {m_btnDelete, &CDialogProg::onDelProg},
        {m_btnRename, &CDialogProg::onRenameProg},      {m_btnWrite, &CDialogProg::onWriteProg},
        {m_btnRead, &CDialogProg::onReadProg},          {m_btnWriteAll, &CDialogProg::onWriteAllProg},
        {m_btnReadAll, &CDialogProg::onReadAllProg},    {m_btnRecallPreset, &CDialogProg::onRecallPreset}};
    for (const auto& [button, slot] : actions)
        if (button)
            connect(button, &QPushButton::clicked, this, slot);
    if (m_btnClose)
        connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    for (QRadioButton* button : m_rBtnPreset)
        if (button)
            connect(button, &QRadioButton::clicked, this, &CDialogProg::onPresetIndexChanged);
    // Both source buttons share one slot, which reads only the state of the B button.
    for (QRadioButton* button : {m_rBtnSourceB, m_rBtnSourceAB})
        if (button)
            connect(button, &QRadioButton::clicked, this, &CDialogProg::onOutSourceChanged);
    if (m_ckLink)
        connect(m_ckLink, &QCheckBox::clicked, this, &CDialogProg::onLinkChanged);
    connect(this, &CDialogProg::notifyRefresh, this, &CDialogProg::onRefresh);
    connect(this, &CDialogProg::notifyTimeOut, this, &CDialogProg::onTimeOut);

    // After registering, the table is filled from the device and program 1 is highlighted.
    m_device->addObserver(this);
    updateButtons();
    refreshTable(m_currentProgram - 1);
}

CDialogProg::~CDialogProg()
{
    m_device->removeObserver(this);
}

void CDialogProg::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CDialogProg::timeOut()
{
    emit notifyTimeOut();
}

void CDialogProg::onRefresh(int cmd, int arg1, int arg2)
{
    // Without a block transfer the highlight stays on the program the user chose.
    int highlighted = m_currentProgram - 1;
    // A block transfer shows its progress on the table; the program acted on stays.
    if ((cmd == CMD_WRITE_BLOCK || cmd == CMD_READ_BLOCK) && arg1 >= 1 && arg1 <= kProgramRows)
        highlighted = arg1 - 1;
    if (isProgramFileCode(cmd))
    {
        // The file is closed on success and failure alike; arg2 equal to kTransferFailed selects
        // the alert, and arg1 is the program number shown in it.
        m_device->closeProgramFile();
        if (arg2 == kTransferFailed)
            reportTransferFailure(cmd, arg1);
    }
    refreshTable(highlighted);
    updateButtons();
}

void CDialogProg::onTimeOut()
{
}

void CDialogProg::onCellClicked(int row, int)
{
    onCurrentRowChanged(row);
}

void CDialogProg::onCurrentRowChanged(int row)
{
    // Selections made by selectRow are ignored, as are rows outside 0 to 15.
    if (m_selecting || row < 0 || row >= kProgramRows)
        return;
    m_currentProgram = row + 1;
    updateButtons();
}

void CDialogProg::onRefreshProg()
{
    m_device->refreshProgramList();
}

void CDialogProg::onSaveProg()
{
    // Taken before the modal name dialog runs, so the program stored is the one chosen at the
    // click.
    const int program = m_currentProgram;
    QString text;
    if (!askProgramName(text))
        return;
    // The typed text becomes 16 bytes padded with blanks, with no terminator.
    QByteArray name = DeviceText::programName(text);
    m_device->storeProgram(program, name.data());
}

void CDialogProg::onLoadProg()
{
    m_device->recallProgram(m_currentProgram);
}

void CDialogProg::onDelProg()
{
    m_device->deleteProgram(m_currentProgram);
}

void CDialogProg::onRenameProg()
{
    const int program = m_currentProgram;
    // Holds exactly 16 bytes with no terminator; programNameText reads exactly that many.
    char oldName[DeviceText::kProgramNameLength];
    m_device->programName(program, oldName);
    QString text = DeviceText::programNameText(oldName);
    if (!askProgramName(text))
        return;
    const QByteArray name = DeviceText::programName(text);
    m_device->setProgramName(program, name.constData());
}

void CDialogProg::onWriteProg()
{
    const int program = m_currentProgram;
    // Taken before the modal file dialog, so the transfer acts on the program chosen at the click.
    if (openFile(FileQuery::Save, tr("Save Program File"), tr("Program File (*.pro)")))
        m_device->writeProgramToFile(program);
}

void CDialogProg::onReadProg()
{
    const int program = m_currentProgram;
    if (openFile(FileQuery::Open, tr("Open Program File"), tr("Program File (*.pro)")))
        m_device->readProgramFromFile(program);
}

void CDialogProg::onWriteAllProg()
{
    if (openFile(FileQuery::Save, tr("Save Program Collection File"), tr("Program File (*.pros)")))
        m_device->writeAllProgramsToFile();
}

void CDialogProg::onReadAllProg()
{
    if (openFile(FileQuery::Open, tr("Open Program Collection File"), tr("Program File (*.pros)")))
        m_device->readAllProgramsFromFile();
}

void CDialogProg::onPresetIndexChanged()
{
    // With no preset button checked the previous preset is kept.
    for (int i = 0; i < 4; ++i)
    {
        if (m_rBtnPreset[i] && m_rBtnPreset[i]->isChecked())
        {
            m_preset = i;
            break;
        }
    }
    updateButtons();
}

void CDialogProg::onOutSourceChanged()
{
    // 0 when B is checked; 1 when AB is checked or neither is.
    m_sourceMode = (m_rBtnSourceB && m_rBtnSourceB->isChecked()) ? 0 : 1;
    updateButtons();
}

void CDialogProg::onLinkChanged()
{
    m_link = (m_ckLink && m_ckLink->isChecked()) ? 1 : 0;
}

void CDialogProg::onRecallPreset()
{
    // The three values are those set by the last clicks on the preset, source and link controls.
    m_device->recallPreset(m_preset, m_link, m_sourceMode);
}

QString CDialogProg::askFileName(FileQuery query, const QString& caption, const QString& filter)
{
    // Opening uses the static helper; no suffix is added to the name.
    if (query == FileQuery::Open)
        return QFileDialog::getOpenFileName(this, caption, QString(), filter);
    QFileDialog dialog(this, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix comes from the filter: "Program File (*.pros)" gives "pros".
    dialog.setDefaultSuffix(ProgramFileName::filterSuffix(filter));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when nothing was selected, which callers read as a cancel.
    return dialog.selectedFiles().value(0);
}

bool CDialogProg::askProgramName(QString& name)
{
    CDialogInput dialog(this);
    dialog.setText(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.text();
    return true;
}

void CDialogProg::showAlert(const QString& text)
{
    CDialogMessage message(this);
    message.setKind(MSG_ALERT);
    message.setText(text);
    message.exec();
}

void CDialogProg::updateButtons()
{
    // Load, Delete, Write and Rename follow whether the current program holds data; the other
    // buttons stay as the form set them.
    const bool valid = m_device->isProgramValid(m_currentProgram);
    for (QPushButton* button : {m_btnLoad, m_btnDelete, m_btnWrite, m_btnRename})
        if (button)
            button->setEnabled(valid);

    // A missing button counts as unchecked.
    auto checked = [](QAbstractButton* button) { return button && button->isChecked(); };
    if (m_gbxOutSource)
        m_gbxOutSource->setEnabled(!checked(m_rBtnPreset[3]));
    if (m_ckLink)
        m_ckLink->setEnabled((checked(m_rBtnPreset[0]) && !checked(m_rBtnSourceAB)) || checked(m_rBtnPreset[3]));
}

void CDialogProg::refreshTable(int highlightedRow)
{
    if (!m_progTable)
        return;
    for (int program = 1; program <= kProgramRows; ++program)
    {
        const bool valid = m_device->isProgramValid(program);
        // An empty program shows 16 blanks as its name and an empty flag cell.
        QString name(DeviceText::kProgramNameLength, QLatin1Char(' '));
        if (valid)
        {
            char bytes[DeviceText::kProgramNameLength];
            m_device->programName(program, bytes);
            name = DeviceText::programNameText(bytes);
        }
        if (QTableWidgetItem* flag = m_progTable->item(program - 1, kFlagColumn))
            flag->setText(valid ? QStringLiteral("YES") : QString());
        if (QTableWidgetItem* nameItem = m_progTable->item(program - 1, kNameColumn))
            nameItem->setText(name);
    }
    selectRow(highlightedRow);
}

void CDialogProg::selectRow(int row)
{
    if (!m_progTable || row < 0 || row >= kProgramRows)
        return;
    // Set around selectRow because selecting emits currentCellChanged synchronously and
    // onCurrentRowChanged must not take this row as the user's choice.
    m_selecting = true;
    m_progTable->selectRow(row);
    m_selecting = false;
}

bool CDialogProg::openFile(FileQuery query, const QString& caption, const QString& filter)
{
    const bool save = query == FileQuery::Save;
    QString path = askFileName(query, caption, filter);
    // The suffix is added again in case the save dialog returned a name without one; an empty path
    // stays empty and is caught next.
    if (save)
        path = ProgramFileName::withSuffix(path, ProgramFileName::filterSuffix(filter), true);
    if (path.isEmpty())
        return false;
    // The device opens the file for writing when saving and for reading otherwise; on failure no
    // transfer is started.
    if (!m_device->openProgramFile(path, save))
    {
        showAlert(save ? tr("Save Program File Failed!") : tr("Open Program File Failed!"));
        return false;
    }
    return true;
}

void CDialogProg::reportTransferFailure(int cmd, int program)
{
    QString text;
    switch (cmd)
    {
    case CMD_FILE_TO_DEVICE:
        text = tr("Read Program %1 From File Failed!").arg(program);
        break;
    case CMD_DEVICE_TO_FILE:
        text = tr("Write Program %1 to File Failed!").arg(program);
        break;
    case CMD_ALL_FILE_TO_DEVICE:
        text = tr("Read All Programs From File Failed!");
        break;
    // Only CMD_ALL_DEVICE_TO_FILE reaches here, since onRefresh calls this only for the four
    // program-file codes.
    default:
        text = tr("Write All Programs to File Failed!");
        break;
    }
    // Shown after the broadcast that carried the failure has ended.
    QMetaObject::invokeMethod(this, [this, text] { showAlert(text); }, Qt::QueuedConnection);
}
