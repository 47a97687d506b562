// The panel's start-up to its first frame, as a process: dravon38-panel
// --first-frame-only (the window shown and painted once, nothing written)
// against the hello-world window of bench/startup/HelloWindow.cpp started
// the same way, one after the other in each iteration so that both see the
// same machine. Counters: each one's CPU time (user + system, the kernel's
// accounting of the finished child) and peak resident memory, and their
// ratios. A second benchmark does the same with a screenshot written, as
// the panel is driven for pictures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Starts the program with its arguments, waits for it and takes what the
// kernel accounted for it; its output goes nowhere.
Run run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run r;
    if (posix_spawn(&pid, args[0], &io, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage use{};
        if (wait4(pid, &status, 0, &use) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            r.ok = true;
            r.cpuSeconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
            r.peakMiB = static_cast<double>(use.ru_maxrss) / 1024.0;
        }
    }
    posix_spawn_file_actions_destroy(&io);
    return r;
}

// A copy of the demo file base of the benchmark's own: the panel writes its
// audit trail and its log there, never into the built one.
std::string demoBaseCopy()
{
    static const std::string copy = [] {
        char folder[] = "/tmp/dravon38-startup-XXXXXX";
        const char* made = mkdtemp(folder);
        const std::filesystem::path to = std::filesystem::path(made ? made : "/tmp/dravon38-startup") / "base";
        std::filesystem::copy(DRAVON38_DEMO_FILEBASE, to, std::filesystem::copy_options::recursive);
        return to.string();
    }();
    return copy;
}

void compare(benchmark::State& state, bool screenshot)
{
    if (!std::filesystem::exists(std::filesystem::path(DRAVON38_DEMO_FILEBASE) / "Dravon38")) {
        state.SkipWithError("the demo file base is not built");
        return;
    }
    const std::string resolution = std::to_string(state.range(0));
    const std::string picture = "/tmp/dravon38-startup-" + resolution + ".png";
    std::vector<std::string> panel{DRAVON38_PANEL_PROGRAM, "--base", demoBaseCopy(), "--resolution", resolution};
    std::vector<std::string> hello{DRAVON38_HELLO_PROGRAM, "--resolution", resolution};
    for (auto* a : {&panel, &hello}) {
        if (screenshot) {
            a->push_back("--screenshot");
            a->push_back(picture);
        } else {
            a->push_back("--first-frame-only");
        }
    }
    double panelCpu = 0, helloCpu = 0, panelPeak = 0, helloPeak = 0;
    for (auto _ : state) {
        const Run p = run(panel);
        const Run h = run(hello);
        if (!p.ok || !h.ok) {
            state.SkipWithError("a program did not start or end well");
            return;
        }
        panelCpu += p.cpuSeconds;
        helloCpu += h.cpuSeconds;
        panelPeak = std::max(panelPeak, p.peakMiB);
        helloPeak = std::max(helloPeak, h.peakMiB);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["panel_cpu_ms"] = panelCpu / n * 1000;
    state.counters["hello_cpu_ms"] = helloCpu / n * 1000;
    state.counters["cpu_ratio"] = helloCpu > 0 ? panelCpu / helloCpu : 0;
    state.counters["panel_peak_MiB"] = panelPeak;
    state.counters["hello_peak_MiB"] = helloPeak;
    state.counters["peak_more_MiB"] = panelPeak - helloPeak;
}

void FirstFrame(benchmark::State& state)
{
    compare(state, false);
}

void Screenshot(benchmark::State& state)
{
    compare(state, true);
}

BENCHMARK(FirstFrame)->Arg(800)->Arg(1024)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Screenshot)->Arg(800)->Arg(1024)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
