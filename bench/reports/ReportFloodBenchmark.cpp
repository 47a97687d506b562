// What one report costs the procedure that makes it, in a flood: counted as a
// repeat within the window, or written to the log file as the first of its
// kind, and written without collapsing, as every report was before.
#include "platform/files/CollapsingErrorReporter.h"
#include "platform/files/LogFileErrorReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

using namespace dravon38;

namespace {

struct LogFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dravon38-bench-log-" + std::to_string(std::random_device{}()));
    LogFolder() { std::filesystem::create_directories(path); }
    ~LogFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string description = "No answer for 'Ch1._T_dravon38<.m_bobine1_durchist>'";

void RepeatCounted(benchmark::State& state)
{
    LogFolder folder;
    const auto now = std::chrono::system_clock::now();
    CollapsingErrorReporter r(std::make_unique<LogFileErrorReporter>(folder.path / "Dravon38.log", nullptr),
                              [now] { return now; });
    r.ErrMessage(1001, description, "Link", "Werteanzeigen", true);
    for (auto _ : state)
        r.ErrMessage(1001, description, "Link", "Werteanzeigen", false);
}
BENCHMARK(RepeatCounted);

void FirstOfItsKindWritten(benchmark::State& state)
{
    LogFolder folder;
    auto now = std::chrono::system_clock::now();
    CollapsingErrorReporter r(std::make_unique<LogFileErrorReporter>(folder.path / "Dravon38.log", nullptr),
                              [&now] { return now; });
    for (auto _ : state) {
        // Each report after the window: the kind is new again and written.
        now += std::chrono::minutes(2);
        r.ErrMessage(1001, description, "Link", "Werteanzeigen", false);
    }
}
BENCHMARK(FirstOfItsKindWritten);

void WrittenWithoutCollapsing(benchmark::State& state)
{
    LogFolder folder;
    LogFileErrorReporter r(folder.path / "Dravon38.log", nullptr);
    for (auto _ : state)
        r.ErrMessage(1001, description, "Link", "Werteanzeigen", false);
}
BENCHMARK(WrittenWithoutCollapsing);

} // namespace

BENCHMARK_MAIN();
