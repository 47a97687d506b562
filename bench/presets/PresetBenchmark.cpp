/*
 * Times loading machine M1's presets from an SQLite file, changing one value and saving them, with
 * throughput counted in M1's rows.
 */
#include "PresetBenchFixture.h"
#include "services/PresetDatabase.h"

#include <benchmark/benchmark.h>

using namespace dravon38;

namespace {

// A file base with a preset file of `rows` rows of machine M1 and as many of M2.
struct Bench {
    // Must stay declared before ctx, whose platform callbacks hold a pointer to it.
    bench::BenchFileBase files;
    ProcessContext ctx;

    explicit Bench(int rows) : ctx(files.platform()) { files.writePresetFile(rows); }
};

void LoadAndSave(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(0)));
    double max = 800;
    for (auto _ : state) {
        const auto n = INI_Datenbank_Einlesen(b.ctx, "Dravon38\\Dravon38.mdb", "M1", "alle");
        // 801 on the first pass, then 802, so no save repeats the previous value.
        b.ctx.presets.PresetTabelle(1).Max = ++max;
        INI_Datenbank_Schreiben(b.ctx, "Dravon38\\Dravon38.mdb", "alle");
        benchmark::DoNotOptimize(n);
    }
    // With argument 20 the file holds 40 rows, but the count must be M1's 20.
    if (b.files.reports != 0 || b.ctx.presets.PresetAnzahl != state.range(0))
        state.SkipWithError("the load or the save reported a failure");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadAndSave)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
