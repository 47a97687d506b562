// Creating the screen and running its show sequence at 1280 x 1024: every
// child widget, the background, changer, symbol, lamp and footer pictures
// decoded from the demo file base, the preset file read.
#include <dravon38/Dravon38Widget.h>

#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using namespace dravon38;

void CreateAndShowAt1280(benchmark::State& state)
{
    if (!std::filesystem::exists(std::filesystem::path(DRAVON38_DEMO_FILEBASE) / "Dravon38")) {
        state.SkipWithError("the demo file base is not built");
        return;
    }
    auto store = std::make_shared<MemoryVariableStore>();
    SimulatorSettings sim;
    sim.resolution = 1280;
    sim.accessLevel = 5;
    MachineSimulator simulator(*store, sim);
    // What a host gets: the screen from its options, out of the component library.
    int messages = 0;
    ScreenOptions options;
    options.variables = store;
    // The demo base is read as an installed panel reads its configuration and
    // data; what the screen writes (its audit trail, its log) goes to a state
    // of the benchmark's own, never into the built base.
    const std::filesystem::path ownState =
        std::filesystem::temp_directory_path() / ("dravon38-show-benchmark-" + std::to_string(::getpid()));
    options.configFolder = DRAVON38_DEMO_FILEBASE;
    options.dataFolder = DRAVON38_DEMO_FILEBASE;
    options.stateFolder = ownState;
    options.messageBoxes = MessageBoxes::Unattended;
    options.messageSink = [&messages](const std::string&) { ++messages; };

    for (auto _ : state) {
        QWidget window;
        auto* screen = new Dravon38Widget(options, &window);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->machineDesignation());
    }
    state.counters["messages"] = messages;
    std::error_code ec;
    std::filesystem::remove_all(options.stateFolder, ec);
}
BENCHMARK(CreateAndShowAt1280)->Unit(benchmark::kMillisecond);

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
