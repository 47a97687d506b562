// Creating the screen and running its show sequence at 1280 x 1024: every
// child widget, the background, changer, symbol, lamp and footer pictures
// decoded from the demo file base, the preset file read.
#include "control/Dravon38.h"
#include "platform/defaults/DefaultPlatform.h"
#include "platform/memory/MachineSimulator.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/Dravon38Widget.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPictureLoader.h"
#include "services/ProcessContext.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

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
    DefaultSettings settings;
    settings.fileBase = DRAVON38_DEMO_FILEBASE;
    settings.messages = nullptr;
    settings.variables = store;
    Platform platform = defaultPlatform(settings);
    platform.bildLader = [] { return std::make_unique<qt::QtPictureLoader>(); };
    int messages = 0;
    platform.meldungsfenster = [&messages] {
        return std::make_unique<qt::QtMessageBox>(
            nullptr, qt::QtMessageBox::autoAccept([&messages](const QString&) { ++messages; }));
    };
    platform.eigenerDateiname = [] { return std::string("Dravon38"); };
    ProcessContext context(std::move(platform));

    for (auto _ : state) {
        QWidget window;
        auto* screen = new qt::Dravon38Widget(context, {}, &window);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->component().Angezeigt);
    }
    state.counters["messages"] = messages;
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
