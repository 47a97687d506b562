// One refresh tick of the screen with eight values changing (the actual
// diameters and tension-arm positions of four bobbins), with the paints it
// brings: "paints/tick" counts the paint events of the whole window's tree,
// by an event filter, as a test does.
#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace dravon38;

// A copy of the demo file base of the benchmark's own: the screen writes its
// audit trail and its log into the file base, never into the built one.
std::filesystem::path demoBaseCopy()
{
    static const std::filesystem::path copy = [] {
        char folder[] = "/tmp/dravon38-bench-XXXXXX";
        const char* made = mkdtemp(folder);
        std::filesystem::path to = made ? made : "/tmp/dravon38-bench";
        std::filesystem::copy(DRAVON38_DEMO_FILEBASE, to / "base", std::filesystem::copy_options::recursive);
        return to / "base";
    }();
    return copy;
}

class PaintCount : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void EightValuesChangingATick(benchmark::State& state)
{
    if (!std::filesystem::exists(std::filesystem::path(DRAVON38_DEMO_FILEBASE) / "Dravon38")) {
        state.SkipWithError("the demo file base is not built");
        return;
    }
    const int resolution = static_cast<int>(state.range(0));
    auto store = std::make_shared<MemoryVariableStore>();
    SimulatorSettings sim;
    sim.resolution = resolution;
    MachineSimulator simulator(*store, sim);
    ScreenOptions options;
    options.variables = store;
    options.fileBase = demoBaseCopy().string();
    options.messageBoxes = MessageBoxes::Unattended;
    QWidget window;
    auto* screen = new Dravon38Widget(options, &window);
    window.setFixedSize(screen->size());
    window.show();
    screen->refresh();
    QCoreApplication::processEvents();
    PaintCount count;
    window.installEventFilter(&count);
    for (QWidget* w : window.findChildren<QWidget*>())
        w->installEventFilter(&count);

    const std::string designation = screen->machineDesignation();
    std::int16_t step = 0;
    for (auto _ : state) {
        ++step;
        for (int n = 1; n <= 4; ++n) {
            store->set(variables::bobbinVariable(designation, n, "_durchist>"),
                       Variant(static_cast<std::int16_t>(3000 + (step % 500) + n)));
            store->set(variables::bobbinVariable(designation, n, "_pendist>"),
                       Variant(static_cast<std::int16_t>(20 + (step % 60) + n)));
        }
        screen->refresh();
        QCoreApplication::processEvents();
    }
    state.counters["paints/tick"] =
        benchmark::Counter(static_cast<double>(count.paints) / static_cast<double>(state.iterations()));
}
BENCHMARK(EightValuesChangingATick)->Arg(800)->Arg(1024)->Arg(1280)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
