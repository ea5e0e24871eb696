#include "display/CAudioCurve.h"
#include "display/CChannelCalculator.h"
#include "display/CCoordinateCalculator.h"
#include "display/CCoordinateCurve.h"
#include "display/CPEQCalculator.h"
#include "display/CXoverCalculator.h"
#include "display/ValueCodes.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kOutputs = 4;
constexpr int kBands = 5;
constexpr int kPlotWidth = 450;
constexpr int kPlotHeight = 142;

// The calculators of one output as the graph wires them: five bands, high-pass, low-pass, sum.
struct Output
{
    Output()
    {
        const int bandIndex[kBands] = {80, 150, 238, 300, 360};
        for (int k = 0; k < kBands; ++k) {
            bands[k].setSize(kPlotWidth, kPlotHeight);
            bands[k].setParams(bands[k].indexToFreq(bandIndex[k]), 3.0 * (k - 2), qValue(16));
            sum.addCalculator(&bands[k]);
        }
        highPass.setSize(kPlotWidth, kPlotHeight);
        lowPass.setSize(kPlotWidth, kPlotHeight);
        highPass.setHighPass(80.0, 7);
        lowPass.setLowPass(12000.0, 7);
        sum.addCalculator(&highPass);
        sum.addCalculator(&lowPass);
        sum.setSize(kPlotWidth, kPlotHeight);
    }

    std::array<CPEQCalculator, kBands> bands;
    CXoverCalculator highPass;
    CXoverCalculator lowPass;
    CChannelCalculator sum;
};

// Rebuilds every table of one output (new values each time, so no cache applies) and
// reads the summed response at all 395 table frequencies.
void BM_OutputFullResponse(benchmark::State& state)
{
    Output out;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        for (int k = 0; k < kBands; ++k)
            out.bands[k].setParams(out.bands[k].indexToFreq(60 + 60 * k + step), -6.0 + 0.1 * step, qValue(step));
        out.highPass.setHighPass(out.highPass.indexToFreq(100 + step), step % 28);
        out.lowPass.setLowPass(out.lowPass.indexToFreq(330 + step), (step + 7) % 28);
        double total = 0.0;
        for (int i = 0; i < kFrequencyCount; ++i)
            total += out.sum.response(out.sum.indexToFreq(i));
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_OutputFullResponse)->Unit(benchmark::kMicrosecond);

// The graph: four filled channel curves over the grid.
struct Graph
{
    Graph()
    {
        axis.setSize(kPlotWidth, kPlotHeight);
        grid.setCalculator(&axis);
        grid.setLineColor(QColor(91, 103, 103));
        const QColor colors[kOutputs] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int o = 0; o < kOutputs; ++o) {
            CAudioCurve& curve = curves[o];
            curve.setCalculator(&outputs[o].sum);
            curve.setLineColor(colors[o]);
            curve.setLineAlpha(o == 0 ? 1.0 : 0.15);
            curve.setLineWidth(2);
            curve.setFilled(true);
            curve.setFillColor(colors[o]);
            curve.setFillAlpha(o == 0 ? 0.5 : 0.1);
            curve.render();
        }
    }

    // What the widget's repaint does: the grid, then every curve image.
    void paint(QImage& target)
    {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        grid.draw(&painter);
        for (CAudioCurve& curve : curves)
            curve.draw(&painter);
    }

    CCoordinateCalculator axis;
    CCoordinateCurve grid;
    std::array<Output, kOutputs> outputs;
    std::array<CAudioCurve, kOutputs> curves;
};

// One drag step of a band point: the band's table is rebuilt, all four curves are rendered
// again and the grid and curves are painted into a widget-sized image.
void BM_DragStepUpdate(benchmark::State& state)
{
    Graph graph;
    QImage target(CAudioCurve::kImageWidth, CAudioCurve::kImageHeight, QImage::Format_ARGB32_Premultiplied);
    CPEQCalculator& band = graph.outputs[0].bands[2];
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 100;
        band.setParams(band.indexToFreq(200 + step), -10.0 + 0.2 * step, qValue(16));
        for (CAudioCurve& curve : graph.curves)
            curve.render();
        graph.paint(target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DragStepUpdate)->Unit(benchmark::kMicrosecond);

// The parts of a drag step on their own.
void BM_RenderOneFilledCurve(benchmark::State& state)
{
    Graph graph;
    for (auto _ : state)
        graph.curves[0].render();
}
BENCHMARK(BM_RenderOneFilledCurve)->Unit(benchmark::kMicrosecond);

void BM_PaintGridAndCurves(benchmark::State& state)
{
    Graph graph;
    QImage target(CAudioCurve::kImageWidth, CAudioCurve::kImageHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph.paint(target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintGridAndCurves)->Unit(benchmark::kMicrosecond);

} // namespace
