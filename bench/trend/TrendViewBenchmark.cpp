// Opening the trend view at 1280 x 1024 with eight hours of history of a
// machine's four bobbins (57 600 samples each), until its first picture is
// drawn, at each of its spans.
#include "platform/qt/TrendView.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace dravon38;

namespace {

// Both the last generated sample and the view's clock use this fixed instant, so the history ends
// at the view's present whenever the benchmark runs.
constexpr std::int64_t Now = 1'767'225'600'000;

std::shared_ptr<trend::TrendHistory> eightHours()
{
    auto history = std::make_shared<trend::TrendHistory>();
    std::int16_t splices = 0;
    // The squared diameter falls by 29 000 a sample, so the diameter drops faster as the bobbin
    // empties. From 36e6 (6000) it passes below 1e6 (1000) at the 1207th step, which counts a
    // splice and starts a full bobbin.
    double d2 = 36e6;
    for (std::int64_t t = Now - trend::HistorySpanMs + 500; t <= Now; t += 500) {
        d2 -= 58'000.0 * 0.5;
        if (d2 < 1e6) {
            d2 = 36e6;
            ++splices;
        }
        trend::TrendSample s;
        s.timeMs = t;
        s.machineNr = 1;
        for (auto& b : s.bobbin) {
            b.diameter = {static_cast<std::int16_t>(std::lround(std::sqrt(d2))), ValueState::Good};
            b.arm = {static_cast<std::int16_t>(50 + 30 * std::sin(static_cast<double>(t) / 4000.0)), ValueState::Good};
            b.minDiameter = {100, ValueState::Good};
            b.maxDiameter = {600, ValueState::Good};
        }
        s.splices = {splices, ValueState::Good};
        s.lamps = {31, ValueState::Good};
        history->add("WR1", s);
    }
    return history;
}

void OpenTrendViewAt1280(benchmark::State& state)
{
    // Built before the loop, so generating the samples is not timed.
    const auto history = eightHours();
    QWidget screen;
    screen.resize(1280, 1024);
    for (auto _ : state) {
        auto* view = new qt::TrendView(&screen, history, {}, false, [] { return Now; });
        view->open("WR1", [] { return std::array<trend::EmptyEstimate, 4>{}; });
        view->setRange(static_cast<int>(state.range(0)));
        // The grab paints the view synchronously, with no shown window or event loop.
        benchmark::DoNotOptimize(view->grab());
        // Deleted in each pass, or the views would pile up as children of the screen.
        delete view;
    }
    state.counters["samples"] = static_cast<double>(history->size("WR1"));
}
BENCHMARK(OpenTrendViewAt1280)->Arg(15)->Arg(60)->Arg(480)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; a caller's
    // own choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
