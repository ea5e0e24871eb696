#include "ui/CWidgetButtons.h"

#include "device/CDeviceSearcher.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "device/ISerialPort.h"
#include "dialogs/CDialogChCopy.h"
#include "dialogs/CDialogLock.h"
#include "dialogs/CDialogProg.h"
#include "dialogs/ProgramFileName.h"
#include "ui/CDialogMessage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <QUrl>

namespace {

const char* const kNoDeviceText = "NO device had been find.\nPlease Search device first.";
const char* const kConnectedText = "CONNECT SUCCESSFUL";
const char* const kNotConnectedText = "CONNECT UNSUCCESSFUL";
const char* const kOpenFailedText = "OPEN FILE UNSUCCESSFUL";
const char* const kSaveFailedText = "SAVE FILE UNSUCCESSFUL";
const char* const kProgramFileFilter = "Program File (*.pro)";

IDEVICE* device()
{
    return g_core->device();
}

void showMessage(QWidget* parent, int kind, const QString& text)
{
    CDialogMessage box(parent);
    box.setKind(kind);
    box.setText(text);
    box.exec();
}

// The file dialog of Qt with the program-file filter; a typed name without suffix gets ".pro".
QString runFileDialog(QWidget* parent, bool save)
{
    QFileDialog dialog(parent, save ? QStringLiteral("Save Program File") : QStringLiteral("Open Program File"),
                       QString(), QString::fromLatin1(kProgramFileFilter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ProgramFileName::kProgramSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

// Runs a modal dialog with the bar as parent and deletes it when it returns.
template <typename Dialog> void runDialog(QWidget* parent)
{
    Dialog* dialog = new Dialog(parent);
    dialog->exec();
    delete dialog;
}

} // namespace

CWidgetButtons::FileNameQuery CWidgetButtons::s_fileNameQuery;

void showCommandResult(QWidget* parent, int cmd, int /*arg1*/, int arg2)
{
    if (cmd != CMD_CONNECT)
        return;
    if (arg2 != 0)
        showMessage(parent, MSG_OK, QString::fromLatin1(kConnectedText));
    else
        showMessage(parent, MSG_ALERT, QString::fromLatin1(kNotConnectedText));
}

CWidgetButtons::CWidgetButtons(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);

    m_fileMenu = std::make_unique<QMenu>();
    m_deviceMenu = std::make_unique<QMenu>();
    m_actOpen = new QAction(QStringLiteral("Open"), this);
    m_actSave = new QAction(QStringLiteral("Save"), this);
    m_actSearch = new QAction(QStringLiteral("Search"), this);
    m_fileMenu->addAction(m_actOpen);
    m_fileMenu->addAction(m_actSave);
    m_deviceMenu->addAction(m_actSearch);
    btnFile->setMenu(m_fileMenu.get());
    btnDevice->setMenu(m_deviceMenu.get());

    connect(m_actOpen, &QAction::triggered, this, &CWidgetButtons::openFile);
    connect(m_actSave, &QAction::triggered, this, &CWidgetButtons::saveFile);
    connect(m_actSearch, &QAction::triggered, this, &CWidgetButtons::searchDevice);
    connect(this, &CWidgetButtons::notifyRefresh, this, &CWidgetButtons::onRefresh, Qt::AutoConnection);

    device()->addObserver(this);
    device()->setCommStatus(widgetStatus);
    g_core->deviceSearcher()->setCommStatus(widgetStatus);
}

// The status line goes with the bar, so the device and the searcher lose their sink first.
CWidgetButtons::~CWidgetButtons()
{
    device()->removeObserver(this);
    device()->setCommStatus(nullptr);
    g_core->deviceSearcher()->setCommStatus(nullptr);
}

void CWidgetButtons::refresh(int cmd, int arg1, int arg2)
{
    emit notifyRefresh(cmd, arg1, arg2);
}

void CWidgetButtons::timeOut()
{
    emit notifyTimeOut();
}

void CWidgetButtons::setFileNameQuery(FileNameQuery query)
{
    s_fileNameQuery = std::move(query);
}

QString CWidgetButtons::withProgramSuffix(const QString& path, bool save)
{
    return ProgramFileName::withSuffix(path, ProgramFileName::kProgramSuffix, save);
}

void CWidgetButtons::updateControls()
{
    IDEVICE* dev = device();
    const bool unlocked = dev->lockState() == 0;
    const bool connected = dev->isConnected() > 0;

    btnProg->setEnabled(unlocked);
    btnChCopy->setEnabled(unlocked);
    btnInLink->setEnabled(unlocked);
    btnLock->setEnabled(true);
    m_actOpen->setEnabled(unlocked);
    m_actSave->setEnabled(unlocked);
    btnConnect->setChecked(connected);

    QPushButton* const outputs[] = {btnOut1, btnOut2, btnOut3, btnOut4};
    const int current = dev->currentOutput();
    for (int ch = 0; ch < 4; ++ch)
        outputs[ch]->setChecked(current == ch);

    btnInLink->setChecked(dev->inputLink() > 0);
    m_actSearch->setEnabled(dev->isConnected() == 0);
}

void CWidgetButtons::onRefresh(int cmd, int arg1, int arg2)
{
    updateControls();

    switch (cmd)
    {
    case CMD_DISCONNECT:
        g_core->serialPort()->close();
        break;
    case CMD_CONNECT:
        if (device()->isConnected() != 0)
        {
            showCommandResult(this, CMD_CONNECT, 0, 1);
        }
        else
        {
            g_core->serialPort()->close();
            showCommandResult(this, CMD_CONNECT, 0, 0);
        }
        break;
    case CMD_FILE_TO_DEVICE:
    case CMD_DEVICE_TO_FILE:
        if (arg1 == 0)
            endFileTransfer(cmd, arg2);
        break;
    case CMD_QUIT:
        // exit, not quit: Qt 6's quit first asks every window to close again, and a window
        // that is still told it is connected would refuse and keep the application running.
        QCoreApplication::exit(0);
        break;
    default:
        break;
    }
}

// The end of a transfer of the working program: the file is closed; a read that succeeded
// becomes the live program, a failed one changes nothing and is reported.
// The recall waits until the broadcast that ended the transfer is over: the device gives
// input and the idle flag back only after that broadcast, and the recall must take both
// away again for as long as it runs.
void CWidgetButtons::endFileTransfer(int cmd, int arg2)
{
    IDEVICE* dev = device();
    dev->closeProgramFile();
    const bool failed = arg2 == kTransferFailed;
    if (cmd == CMD_FILE_TO_DEVICE)
    {
        if (failed)
            showMessage(this, MSG_ALERT, QString::fromLatin1(kOpenFailedText));
        else
            QMetaObject::invokeMethod(this, [] { device()->recallProgram(0); }, Qt::QueuedConnection);
    }
    else if (failed)
    {
        showMessage(this, MSG_ALERT, QString::fromLatin1(kSaveFailedText));
    }
}

void CWidgetButtons::onTimeOut()
{
}

void CWidgetButtons::on_btnConnect_clicked(bool checked)
{
    const int port = g_core->deviceSearcher()->currentPort();
    if (port == 0)
    {
        btnConnect->setChecked(device()->isConnected() > 0);
        showMessage(this, MSG_ALERT, QString::fromLatin1(kNoDeviceText));
        return;
    }
    ISerialPort* serialPort = g_core->serialPort();
    serialPort->setPortNumber(port);
    serialPort->open();
    device()->setConnected(checked ? 1 : 0);
}

void CWidgetButtons::on_btnLock_clicked()
{
    runDialog<CDialogLock>(this);
}

void CWidgetButtons::on_btnProg_clicked()
{
    runDialog<CDialogProg>(this);
}

void CWidgetButtons::on_btnChCopy_clicked()
{
    runDialog<CDialogChCopy>(this);
}

void CWidgetButtons::on_btnInLink_clicked(bool checked)
{
    device()->setInputLink(checked ? 1 : 0);
}

void CWidgetButtons::selectOutput(int ch)
{
    emit outputAboutToChange();
    device()->setOutputView(1);
    device()->setCurrentOutput(ch);
}

void CWidgetButtons::on_btnOut1_clicked(bool)
{
    selectOutput(0);
}

void CWidgetButtons::on_btnOut2_clicked(bool)
{
    selectOutput(1);
}

void CWidgetButtons::on_btnOut3_clicked(bool)
{
    selectOutput(2);
}

void CWidgetButtons::on_btnOut4_clicked(bool)
{
    selectOutput(3);
}

// A missing manual or a missing handler is not reported.
void CWidgetButtons::on_btnHelp_clicked()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/UserManual.chm");
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString CWidgetButtons::askFileName(bool save)
{
    const QString path = s_fileNameQuery ? s_fileNameQuery(this, save) : runFileDialog(this, save);
    return withProgramSuffix(path, save);
}

// The transfer's refresh closes the file and reports a failure (onRefresh); a file that does
// not open is reported here, and nothing is transferred.
void CWidgetButtons::openFile()
{
    const QString path = askFileName(false);
    if (path.isEmpty())
        return;
    IDEVICE* dev = device();
    if (!dev->openProgramFile(path, false))
    {
        showMessage(this, MSG_ALERT, QString::fromLatin1(kOpenFailedText));
        return;
    }
    dev->readProgramFromFile(0);
}

void CWidgetButtons::saveFile()
{
    const QString path = askFileName(true);
    if (path.isEmpty())
        return;
    IDEVICE* dev = device();
    if (!dev->openProgramFile(path, true))
    {
        showMessage(this, MSG_ALERT, QString::fromLatin1(kSaveFailedText));
        return;
    }
    dev->writeProgramToFile(0);
}

void CWidgetButtons::searchDevice()
{
    g_core->deviceSearcher()->startSearch();
}
