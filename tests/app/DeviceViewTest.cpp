/*
 * Covers CWidgetDevice, the view holding the button bar, the two input gain panels and a six-page
 * stack, and the QUserEventFilter used to freeze input. enableInput calls are applied in call
 * order, and only when the GUI event loop turns. While blocked, clicks, key presses and wheel
 * steps on the view and on dialogs already open are swallowed. The view also follows Ctrl with W,
 * R, E, N, and while connected opens a logo dialog on itself; keyPosition reports how far the
 * sequence has got.
 */
#include "ShellTestSupport.h"

#include "device/CLocalDevice.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "ui/CWidgetButtons.h"
#include "ui/CWidgetDevice.h"
#include "ui/CWidgetInGain.h"
#include "ui/QUserEventFilter.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Of the listed types, the eight marked true are swallowed: four client-area mouse types, key
// press, wheel, and non-client press and release. Key release, non-client double click and move,
// and the rest pass.
TEST(UserEventFilter, SwallowsMouseWheelAndKeyPressOnly)
{
    struct Row
    {
        QEvent::Type type;
        bool swallowed;
    };
    const Row rows[] = {
        {QEvent::MouseButtonPress, true},
        {QEvent::MouseButtonRelease, true},
        {QEvent::MouseButtonDblClick, true},
        {QEvent::MouseMove, true},
        {QEvent::KeyPress, true},
        {QEvent::Wheel, true},
        {QEvent::NonClientAreaMouseButtonPress, true},
        {QEvent::NonClientAreaMouseButtonRelease, true},
        {QEvent::KeyRelease, false},
        {QEvent::NonClientAreaMouseButtonDblClick, false},
        {QEvent::NonClientAreaMouseMove, false},
        {QEvent::FocusIn, false},
        {QEvent::Enter, false},
        {QEvent::Leave, false},
        {QEvent::Paint, false},
        {QEvent::Close, false},
        {QEvent::Timer, false},
    };
    QUserEventFilter filter;
    QObject watched;
    for (const Row& row : rows)
    {
        QEvent event(row.type);
        EXPECT_EQ(filter.eventFilter(&watched, &event), row.swallowed) << int(row.type);
    }
}

class DeviceView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetDeviceState();
        m_view = std::make_unique<CWidgetDevice>();
        m_view->show();
        device()->refreshObservers(CMD_REFRESH_ALL, 0, 0);
    }
    void TearDown() override
    {
        m_view.reset();
        resetDeviceState();
    }

    // Whether a click on output button 2, then on output button 1, gets through.
    bool clicksGetThrough()
    {
        CWidgetButtons* bar = m_view->widgetButtons;
        QTest::mouseClick(bar->btnOut2, Qt::LeftButton);
        const bool through = device()->currentOutput() == 1;
        QTest::mouseClick(bar->btnOut1, Qt::LeftButton);
        device()->setCurrentOutput(0);
        return through;
    }
    static void letPostedCallsRun() { QCoreApplication::processEvents(); }

    std::unique_ptr<CWidgetDevice> m_view;
};

TEST_F(DeviceView, HoldsThePanelsWithInputsAAndB)
{
    EXPECT_EQ(m_view->size(), QSize(800, 580));
    EXPECT_EQ(m_view->widgetInGain1->input(), 0);
    EXPECT_EQ(m_view->widgetInGain2->input(), 1);
    EXPECT_EQ(m_view->stackedWidget->count(), 6);
    EXPECT_EQ(m_view->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(m_view->widgetButtons->size(), QSize(700, 310));
}

// Blocks and releases apply in the order the device made them, and only once the GUI thread's
// event loop turns (also for calls made in the GUI thread).
TEST_F(DeviceView, BlocksInTheOrderTheDeviceCalled)
{
    struct Row
    {
        std::vector<bool> calls;
        bool blocked;
    };
    // Each row lists enableInput arguments in call order, and only the last one decides. For
    // example, {true, false} ends blocked and {false, true} ends free.
    const Row rows[] = {
        {{false}, true},
        {{false, true}, false},
        {{false, false, true}, false},
        {{true, false}, true},
        {{false, true, false}, true},
        {{true}, false},
    };
    for (const Row& row : rows)
    {
        for (bool enable : row.calls)
            device()->enableInput(enable);
        EXPECT_TRUE(clicksGetThrough()) << "not applied before the event loop runs";
        letPostedCallsRun();
        EXPECT_EQ(clicksGetThrough(), !row.blocked) << ::testing::PrintToString(row.calls);
        // Unblocks and applies the change before the next row, so every row starts free.
        device()->enableInput(true);
        letPostedCallsRun();
    }
}

// A call from a worker thread and a later one from the GUI thread keep their order.
TEST_F(DeviceView, CallsFromAWorkerKeepTheirPlace)
{
    struct Row
    {
        bool workerFirst;
        bool workerValue;
        bool guiValue;
        bool blocked;
    };
    // The call made second wins. Worker false then GUI true leaves input free; GUI true then
    // worker false blocks it.
    const Row rows[] = {
        {true, false, true, false},
        {true, true, false, true},
        {false, false, true, true},
        {false, true, false, false},
    };
    for (const Row& row : rows)
    {
        auto fromWorker = [&] {
            // The GUI thread waits in join while the worker calls, so the call is only applied
            // later, at letPostedCallsRun, in its place after or before the GUI call.
            std::thread worker([&] { m_view->enableInput(row.workerValue); });
            worker.join();
        };
        if (row.workerFirst)
            fromWorker();
        m_view->enableInput(row.guiValue);
        if (!row.workerFirst)
            fromWorker();
        letPostedCallsRun();
        EXPECT_EQ(clicksGetThrough(), !row.blocked) << row.workerFirst << row.workerValue << row.guiValue;
        m_view->enableInput(true);
        letPostedCallsRun();
    }
}

TEST_F(DeviceView, BlockingStopsWheelAndKeysInSpinBoxes)
{
    QSpinBox* box = m_view->widgetInGain1->findChild<QSpinBox*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();

    device()->enableInput(false);
    letPostedCallsRun();
    const int value = box->value();
    QTest::keyClick(box, Qt::Key_Down);
    // One wheel notch down (-120), sent straight to the box. While blocked, neither it nor the
    // Down key may change the value.
    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->value(), value);

    device()->enableInput(true);
    letPostedCallsRun();
    // Once input is free, one Down press lowers the value by one. This shows the earlier presses
    // were swallowed rather than the box being stuck.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), value - 1);
}

// A dialog open when the block is carried out freezes with the rest; one opened later does not.
TEST_F(DeviceView, DialogOpenAtTheBlockIsFrozenToo)
{
    auto makeDialog = [this](int& clicks) {
        auto* dialog = new QDialog(m_view->widgetButtons);
        auto* button = new QPushButton(QStringLiteral("Go"), dialog);
        (new QVBoxLayout(dialog))->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        dialog->show();
        return button;
    };
    int earlyClicks = 0;
    int lateClicks = 0;
    QPushButton* early = makeDialog(earlyClicks);

    device()->enableInput(false);
    letPostedCallsRun();
    // Created after the block was applied, so it is not frozen and its click counts.
    QPushButton* late = makeDialog(lateClicks);
    QTest::mouseClick(early, Qt::LeftButton);
    QTest::mouseClick(late, Qt::LeftButton);
    EXPECT_EQ(earlyClicks, 0);
    EXPECT_EQ(lateClicks, 1);

    device()->enableInput(true);
    letPostedCallsRun();
    QTest::mouseClick(early, Qt::LeftButton);
    EXPECT_EQ(earlyClicks, 1);
}

// One key of a sequence: a letter or digit typed with Ctrl held (the default), the Ctrl key
// itself, or a key with other modifiers.
struct Key
{
    int key;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
};
// A press of Ctrl itself; in the rows it starts the sequence anew.
const Key kCtrl{Qt::Key_Control, Qt::ControlModifier};
const Key W{Qt::Key_W}, R{Qt::Key_R}, E{Qt::Key_E}, N{Qt::Key_N}, X{Qt::Key_X}, One{Qt::Key_1};

TEST_F(DeviceView, CtrlWrenOpensTheLogoDialogWhileConnected)
{
    struct Step
    {
        std::vector<Key> keys;
        int connected;
        int dialogs;
        int position;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Read against the position column. Ctrl and four matching letters open one dialog and leave
    // 0, and a lone N after that counts 1. Offline, the same keys open nothing yet still end at 0.
    // After a wrong letter or a digit, later letters count on without a match, reaching 5 and 7.
    // Letters with Shift or without Ctrl, and Ctrl+F1, leave the count unchanged.
    const Row rows[] = {
        {"sequence, then N again", {{{kCtrl, W, R, E, N}, 1, 1, 0}, {{N}, 1, 0, 1}}},
        {"offline, then again connected", {{{kCtrl, W, R, E, N}, 0, 0, 0}, {{W, R, E, N}, 1, 1, 0}}},
        {"a wrong fourth letter", {{{kCtrl, W, R, E, X, N}, 1, 0, 5}}},
        {"a digit first", {{{kCtrl, One, W, R, E, N}, 1, 0, 5}}},
        {"Ctrl and Shift", {{{kCtrl, {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier},
                              {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier}}, 1, 0, 0}}},
        {"no Ctrl press before", {{{W}, 1, 0, 0}, {{W, R, E, N}, 1, 1, 0}}},
        {"letters without Ctrl", {{{kCtrl, W, {Qt::Key_R, Qt::NoModifier}, {Qt::Key_E, Qt::NoModifier}}, 1, 0, 1}}},
        {"Ctrl starts anew", {{{kCtrl, W, R, kCtrl, W, R, E, N}, 1, 1, 0}}},
        {"past the buffer", {{{kCtrl, W, R, E, X, N, W, R}, 1, 0, 7}}},
        {"a non-letter key with Ctrl", {{{kCtrl, W, R, E, {Qt::Key_F1}, N}, 1, 1, 0}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto view = std::make_unique<CWidgetDevice>();
        view->show();
        // A new view has seen no key yet, so its position is -1.
        EXPECT_EQ(view->keyPosition(), -1);
        for (const Step& step : row.steps)
        {
            device()->model()->setConnected(step.connected);
            ModalCloser closer;
            // Sent as single events: QTest would press the modifier keys before each key.
            for (const Key& key : step.keys)
            {
                QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
                QCoreApplication::sendEvent(view.get(), &press);
            }
            ASSERT_EQ(closer.shown.size(), step.dialogs);
            for (const ModalCloser::Shown& shown : closer.shown)
            {
                EXPECT_EQ(shown.className, QStringLiteral("CDialogLogo"));
                EXPECT_EQ(shown.parent, view.get());
            }
            EXPECT_EQ(view->keyPosition(), step.position);
        }
        // Back offline, so the next row and later tests start disconnected.
        device()->model()->setConnected(0);
    }
}

} // namespace
