/*
 * Times one load of a machine's presets followed by one save, on an SQLite file in a temporary
 * folder. Bench builds the file and a ProcessContext whose services lead to it, and LoadAndSave
 * runs both calls on that context. Failures raise a counter in Bench, which is checked once the
 * timed loop is over.
 */
#include "platform/files/FileBasePathService.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/sqlite/SqlitePresetEngine.h"
#include "services/PresetDatabase.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

using namespace dravon38;

namespace {

struct Reports : Fehlermelder {
    std::atomic<int>& count;
    explicit Reports(std::atomic<int>& c) : count(c) {}
    void ErrMessage(double, const std::string&, const std::string&, const std::string&, bool) override { ++count; }
    void CloseMe() override {}
};

struct Silent : MessageBox {
    void show(std::string_view) override {}
};

// A file base with a preset file of `rows` rows of machine M1 and as many of M2.
struct Bench {
    std::filesystem::path base;
    std::atomic<int> reports{0};
    // Declared after base and reports: the factories from platform() reach both through this, so
    // they must be built before it and destroyed after it.
    ProcessContext ctx;

    explicit Bench(int rows)
        : base(std::filesystem::temp_directory_path() / ("dravon38-bench-" + std::to_string(std::random_device{}()))),
          ctx(platform())
    {
        std::filesystem::create_directories(base / "Dravon38");
        const std::string file = (base / "Dravon38" / "Dravon38.mdb").string();
        sqlite::createPresetFile(file);
        sqlite::Connection c(file, std::chrono::milliseconds(0));
        // One transaction holds all 2 * rows inserts, so SQLite does not commit to disk for each
        // row.
        c.begin();
        sqlite::Statement s(c, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max,"
                               " Min, Max, Pass) VALUES (?1, ?2, 0, 0, 1000, 200, 800, 0)");
        for (const char* m : {"M1", "M2"})
            for (int i = 0; i < rows; ++i) {
                s.reset();
                s.bindText(1, m);
                s.bindText(2, "Ch1." + std::string(m) + "_T_dravon38<.m" + m + "_v" + std::to_string(i) + ">");
                s.step();
            }
        c.commit();
    }
    ~Bench()
    {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    Platform platform()
    {
        Platform p;
        p.paths = [this] { return std::make_unique<FileBasePathService>(base, std::int16_t{-1}); };
        p.errorReporter = [this] { return std::make_unique<Reports>(reports); };
        p.messageBox = [] { return std::make_unique<Silent>(); };
        p.presetEngine = [] { return makeSqlitePresetEngine(); };
        return p;
    }
};

void LoadAndSave(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    double max = 800;
    for (auto _ : state) {
        const auto n = INI_Datenbank_Einlesen(b.ctx, "Dravon38\\Dravon38.mdb", "M1", "alle");
        // The file starts with 800, so the passes save 801, 802 and so on, and each save carries a
        // changed value.
        b.ctx.presets.PresetTabelle(1).Max = ++max;
        INI_Datenbank_Schreiben(b.ctx, "Dravon38\\Dravon38.mdb", "alle");
        benchmark::DoNotOptimize(n);
    }
    // With an argument of 20 the file holds 40 rows; a count of 40 here would show that M2's rows
    // were loaded along with M1's.
    if (b.reports != 0 || b.ctx.presets.PresetAnzahl != state.range(0))
        state.SkipWithError("the load or the save reported a failure");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadAndSave)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
