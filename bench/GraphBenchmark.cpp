// The graph panel's update path for one drag step: the mouse move on the plot, the model
// write, the refresh that recomputes the band (or filter), re-renders the curve and places
// the point, and the immediate repaint.
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"
#include "resources/SonvaleResources.h"
#include "ui/CWidgetGraph.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A shown panel on an offline device with every curve filled; output 1 and 3 linked on demand.
struct GraphFixture
{
    explicit GraphFixture(bool linked)
    {
        panel = std::make_unique<CWidgetGraph>(&device);
        panel->show();
        QApplication::processEvents();
        device.setOutputLink(linked ? 1 : 0);
        device.refreshObservers(CMD_RECALL_CHAIN, 0, 0);
    }

    // Alternates between two positions so that every step changes the model.
    void dragSteps(benchmark::State& state, const CHoverPoint& point, QPoint a, QPoint b)
    {
        QWidget* plot = panel->widgetCurve;
        sendMouse(plot, QEvent::MouseButtonPress, QPoint(point.x(), point.y()), Qt::LeftButton);
        bool flip = false;
        for (auto _ : state) {
            sendMouse(plot, QEvent::MouseMove, flip ? a : b, Qt::LeftButton);
            flip = !flip;
        }
        sendMouse(plot, QEvent::MouseButtonRelease, flip ? a : b, Qt::NoButton);
        device.timeOutObservers();
    }

    CRemoteDevice device;
    std::unique_ptr<CWidgetGraph> panel;
};

void BM_GraphBandDragStep(benchmark::State& state)
{
    GraphFixture fixture(false);
    fixture.device.setCurrentBand(2);
    fixture.dragSteps(state, fixture.panel->bandPoint(2), QPoint(300, 30), QPoint(320, 60));
}
BENCHMARK(BM_GraphBandDragStep)->Unit(benchmark::kMicrosecond);

// With the outputs linked the partner's curve is re-rendered too.
void BM_GraphLinkedBandDragStep(benchmark::State& state)
{
    GraphFixture fixture(true);
    fixture.device.setCurrentBand(2);
    fixture.dragSteps(state, fixture.panel->bandPoint(2), QPoint(300, 30), QPoint(320, 60));
}
BENCHMARK(BM_GraphLinkedBandDragStep)->Unit(benchmark::kMicrosecond);

void BM_GraphHighPassDragStep(benchmark::State& state)
{
    GraphFixture fixture(false);
    fixture.dragSteps(state, fixture.panel->highPassPoint(), QPoint(80, 47), QPoint(120, 47));
}
BENCHMARK(BM_GraphHighPassDragStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    initSonvaleResources();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
