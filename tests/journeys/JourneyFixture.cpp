/*
 * Runs the whole application against a simulated device on COM1, acting through real mouse and key
 * events and checking both the window and the frames the device received. SetUp builds the
 * resources, the core in the global g_core, the window, the modal pilot and a DeviceWatch observer
 * in main's order, and TearDown takes them down in reverse. Every wait polls with QTest::qWaitFor
 * for up to kGenerousMs and fails the test when it runs out. The frame helpers filter the
 * simulator's received frames on byte 4 and compare data with the first six and last two bytes
 * removed. holdReply changes a static wait scale, so releaseHeldReply must follow it.
 */
#include "JourneyFixture.h"

#include "CoreOnSimulatedDevice.h"
#include "device/CDeviceSearcher.h"
#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/ISerialPort.h"
#include "resources/SonvaleResources.h"
#include "ui/CDialogMessage.h"
#include "ui/CMainWindow.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetGraph.h"
#include "ui/CWidgetOutChannel.h"
#include "ui/CWidgetStatus.h"
#include "ui/Startup.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The exit code of the safety stop of closeWindowAndRunUntilQuit.
constexpr int kNeverQuit = 99;

} // namespace

void pressKeys(QWidget* widget, Qt::Key key, int times)
{
    // Zero or a negative count sends no key.
    for (int i = 0; i < times; ++i)
        QTest::keyClick(widget, key);
}

void turnKnob(QWidget* knob, int steps)
{
    // The press, the midway move and the release are all relative to the centre, so a positive
    // count ends above the start. For 10 steps the move goes to 5 pixels up and the release to 10
    // up; for 1 step the midway move stays at the centre because 1 / 2 is 0.
    const QPoint centre = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, {}, centre);
    QTest::mouseMove(knob, centre - QPoint(0, steps / 2));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, centre - QPoint(0, steps));
}

void clickEqRow(CWidgetOutChannel& panel, int band)
{
    QTableWidget* table = panel.EQTable;
    // Column 1 of the band's row is clicked in viewport coordinates, since the table's items are
    // drawn in its viewport.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(band, 1)).center());
}

void dragPoint(CWidgetGraph& graph, const CHoverPoint& point, std::initializer_list<QPoint> path)
{
    QWidget* plot = graph.widgetCurve;
    // The drag starts where the point is drawn, so an empty path presses and releases on the same
    // spot.
    QPoint last(point.x(), point.y());
    QTest::mousePress(plot, Qt::LeftButton, {}, last);
    for (const QPoint& to : path)
    {
        QTest::mouseMove(plot, to);
        last = to;
    }
    QTest::mouseRelease(plot, Qt::LeftButton, {}, last);
}

void clickIndicator(QAbstractButton* button)
{
    // The click lands 8 pixels from the left edge, halfway down, so it hits the indicator rather
    // than the text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void DeviceWatch::refresh(int cmd, int arg1, int arg2)
{
    // Each call is kept in arrival order, repeats included.
    refreshes.push_back({cmd, arg1, arg2});
}

int DeviceWatch::count(int cmd) const
{
    // Returns 0 when the command never refreshed.
    return int(std::count_if(refreshes.begin(), refreshes.end(), [cmd](const Refresh& r) { return r.cmd == cmd; }));
}

void Journey::SetUp()
{
    ASSERT_TRUE(m_files.isValid());
    m_line = std::make_unique<SimulatedDeviceLine>(1);
    ASSERT_TRUE(m_line->isReady()) << m_line->error();

    // Start-up in main's order; the test program's QApplication already exists.
    initSonvaleResources();
    g_core = new CQuilla6;
    // Registered before the window exists, so it sees every record from the first one.
    m_finished.listenAheadOf(*device());
    m_window = std::make_unique<CMainWindow>();
    m_pilot = std::make_unique<ModalPilot>();
    // The pilot is the connection's context, so the lambda stops collecting once the pilot is
    // destroyed.
    QObject::connect(bar().widgetStatus, &CWidgetStatus::notifyTextChanged, m_pilot.get(),
                     [this](const QString& text) { m_statusTexts << text; });
    m_watch = std::make_unique<DeviceWatch>();
    device()->addObserver(m_watch.get());
    showMainWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

// As main ends: the window goes, then the core, which joins the engines' workers.
void Journey::TearDown()
{
    // A pilot still waiting means an action queued with expect was never used by any modal.
    if (m_pilot)
    {
        EXPECT_FALSE(m_pilot->waiting()) << "a dialog the journey expected never opened";
    }
    // The device belongs to the core, so the observer must leave before the core is deleted; both
    // are checked because a failed ASSERT in SetUp can return before either exists.
    if (g_core && m_watch)
        device()->removeObserver(m_watch.get());
    // The window goes before the core, as in main, so it never outlives the device it shows.
    m_window.reset();
    delete g_core;
    g_core = nullptr;
    m_pilot.reset();
    m_line.reset();
}

void Journey::seedProgram(int program, const std::function<void(CSimulatedMemory&)>& edit)
{
    // The program is copied into slot 0 of a scratch memory, so `edit` must change slot 0
    // whichever program is seeded; every block is then written back to `program`.
    CSimulatedMemory memory;
    memory.setProgram(0, sim().program(program));
    edit(memory);
    for (int block = 0; block < CSimulatedMemory::kBlocks; ++block)
        ASSERT_TRUE(sim().setProgramBlock(program, block, memory.block(0, block)));
}

int Journey::deviceField(CSimulatedMemory::Field field, int output, int band, int program) const
{
    // Reads through slot 0 of a scratch copy, so the simulator's own memory is left untouched.
    CSimulatedMemory memory;
    memory.setProgram(0, sim().program(program));
    return memory.field(0, field, output, band);
}

QByteArray Journey::deviceProgram(int program) const
{
    QByteArray bytes;
    // Blocks are appended in order, giving the program as one byte run.
    for (const CSimulatedMemory::Block& block : sim().program(program))
        bytes.append(reinterpret_cast<const char*>(block.data()), int(block.size()));
    return bytes;
}

CWidgetDevice& Journey::view() const
{
    return *m_window->widget;
}

CWidgetButtons& Journey::bar() const
{
    return *view().widgetButtons;
}

CWidgetOutChannel& Journey::outPanel() const
{
    return *view().widgetOut1;
}

CWidgetInGain& Journey::inGainA() const
{
    return *view().widgetInGain1;
}

CWidgetInGain& Journey::inGainB() const
{
    return *view().widgetInGain2;
}

CWidgetGraph& Journey::graph() const
{
    return *view().widgetGraph;
}

CWidgetLevelBars& Journey::meters() const
{
    return *view().widgetLevelBars;
}

CRemoteDevice* Journey::device() const
{
    return g_core->device();
}

void Journey::chooseFromMenu(QPushButton* button, QAction* action, const std::vector<ModalPilot::Action>& then)
{
    bool chosen = false;
    // The first modal after the click must be the menu popup; anything else fails and is closed,
    // so the following expectations do not fire on the wrong window.
    m_pilot->expect([action, &chosen](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (!menu || !menu->actions().contains(action))
        {
            ADD_FAILURE() << "the menu with the action did not open";
            popup->close();
            return;
        }
        chosen = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    // The dialogs the action opens take these actions in the order given, after the menu.
    for (const ModalPilot::Action& next : then)
        m_pilot->expect(next);
    QTest::mouseClick(button, Qt::LeftButton);
    // `chosen` becomes true only when the menu held the action and was clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen; }, kGenerousMs));
}

ModalPilot::Action Journey::answerFileDialog(const QString& path)
{
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameEdit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // fileNameEdit exists only in Qt's own file dialog, so a native dialog also fails here.
        if (!dialog || !nameEdit)
        {
            ADD_FAILURE() << "a file dialog opens, not " << modal->metaObject()->className();
            modal->close();
            return;
        }
        // The user goes to the folder, types the name and presses Enter.
        const QFileInfo info(path);
        dialog->setDirectory(info.absolutePath());
        nameEdit->clear();
        QTest::keyClicks(nameEdit, info.fileName());
        QTest::keyClick(nameEdit, Qt::Key_Return);
        // A dialog still open after Return did not accept the name; it is rejected so the journey
        // can go on.
        if (dialog->isVisible())
        {
            ADD_FAILURE() << "the file dialog refused " << path.toStdString();
            dialog->reject();
        }
    };
}

// QTest would press Ctrl again before every letter; a held key is pressed once.
void Journey::typeWithCtrlHeld(QWidget* widget, const QString& letters)
{
    QTest::keyPress(widget, Qt::Key_Control);
    for (QChar letter : letters)
    {
        // Letter key codes equal the upper-case code points, so 'a' is sent as Qt::Key_A.
        const int key = letter.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(widget, &release);
    }
    QTest::keyRelease(widget, Qt::Key_Control);
}

void Journey::search()
{
    chooseFromMenu(bar().btnDevice, bar().searchAction());
    waitForStatus(QStringLiteral("Device Searched on Port 1"));
    waitForInput();
    // The searcher must settle on port 1, the line SetUp opened.
    EXPECT_EQ(g_core->deviceSearcher()->currentPort(), 1);
}

void Journey::clickConnect()
{
    // The count taken before the click lets the wait notice any new message, whatever its text.
    const int messages = int(m_pilot->messages.size());
    QTest::mouseClick(bar().btnConnect, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pilot->messages.size() > messages; }, kGenerousMs));
    waitForInput();
}

void Journey::connectDevice()
{
    search();
    const int messages = int(m_pilot->messages.size());
    clickConnect();
    // Exactly one message is allowed, and it must report success.
    ASSERT_EQ(m_pilot->messages.size(), messages + 1);
    ASSERT_EQ(m_pilot->messages.back().text, QStringLiteral("CONNECT SUCCESSFUL"));
    ASSERT_EQ(m_pilot->messages.back().kind, MSG_OK);
    ASSERT_EQ(device()->isConnected(), 1);
    ASSERT_TRUE(bar().btnConnect->isChecked());
}

void Journey::disconnectDevice()
{
    QTest::mouseClick(bar().btnConnect, Qt::LeftButton);
    // Waiting on the port, not the button, ensures the disconnect actually reached the serial
    // line.
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_core->serialPort()->isOpen(); }, kGenerousMs));
    waitForInput();
    EXPECT_EQ(device()->isConnected(), 0);
    EXPECT_FALSE(bar().btnConnect->isChecked());
}

int Journey::closeWindowAndRunUntilQuit()
{
    // The zero-delay timer runs the close only once exec below is running, as a user's close
    // would.
    QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
    QTimer safety;
    safety.setSingleShot(true);
    // If the application never quits, the loop ends with kNeverQuit after kGenerousMs instead of
    // hanging the test.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(kNeverQuit); });
    safety.start(kGenerousMs);
    return QApplication::exec();
}

void Journey::waitTicks(int ticks)
{
    // The target is counted from now, so 0 ticks returns at once.
    const int target = m_watch->ticks + ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_watch->ticks >= target; }, kGenerousMs));
}

void Journey::waitForInput()
{
    // The idle flag is false until the first long operation has ended; it matters while connected.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !view().isInputBlocked() && (device()->isConnected() <= 0 || device()->isIdle()); },
        kGenerousMs));
}

void Journey::waitForStatus(const QString& text, qsizetype from)
{
    // Texts before index `from` are ignored, so an earlier identical text does not end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_statusTexts.indexOf(text, from) >= 0; }, kGenerousMs))
        << "waited for \"" << text.toStdString() << "\"; last shown \"" << statusText().toStdString() << '"';
}

QString Journey::statusText() const
{
    return bar().widgetStatus->lblStatus->text();
}

std::vector<FrameRecord> Journey::framesOf(int cmd, std::size_t since) const
{
    // Works on a copy, so frames that arrive while filtering are left for a later call with
    // `since`.
    const std::vector<FrameRecord> received = sim().receivedFrames();
    std::vector<FrameRecord> frames;
    for (std::size_t i = since; i < received.size(); ++i)
        if (received[i].bytes.size() > 6 && received[i].bytes[4] == cmd)
            frames.push_back(received[i]);
    return frames;
}

std::vector<Bytes> Journey::sends(int cmd, const Bytes& target, std::size_t since) const
{
    std::vector<Bytes> result;
    for (const FrameRecord& frame : framesOf(cmd, since))
    {
        const Bytes data(frame.bytes.begin() + 6, frame.bytes.end() - 2);
        if (data.size() < target.size() || !std::equal(target.begin(), target.end(), data.begin()))
            continue;
        // Only a frame equal to the one just kept is dropped: data A, A, B, A gives A, B, A. An
        // empty target matches every frame.
        if (result.empty() || data != result.back())
            result.push_back(data);
    }
    return result;
}

std::size_t Journey::framesReceived() const
{
    return sim().receivedFrameCount();
}

namespace {

// The engine's waits while a reply is held back: a try of the shortest wait still lasts
// five seconds, so a check on a busy machine does not cost a retry.
constexpr double kHeldReplyWaitScale = 100.0;

} // namespace

void Journey::holdReply(int cmd, const Bytes& dataPrefix)
{
    // The scale is static and affects every line, so it stays raised until releaseHeldReply
    // restores the default.
    SimulatedDeviceLine::setWaitScale(kHeldReplyWaitScale);
    sim().holdReply(cmd, dataPrefix);
}

void Journey::waitForHeldReply()
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return sim().isHoldingReply(); }, kGenerousMs));
    ASSERT_TRUE(waitForQueuedCalls(kGenerousMs));
}

void Journey::releaseHeldReply()
{
    // The reply goes out before the normal scale returns.
    sim().releaseHeldReply();
    SimulatedDeviceLine::setWaitScale(SimulatedDeviceLine::kDefaultWaitScale);
}
