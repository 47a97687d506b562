// A limit save (the write-back of a machine's 20 rows, one of them changed)
// and the read of a show (every row of a machine) on the preset file and on
// the plant store over loopback, side by side.
#include "PresetBenchFixture.h"
#include "platform/store/PgPresetEngine.h"
#include "platform/store/StoreSchema.h"
#include "services/PresetDatabase.h"
#include "support/PostgresServer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace dravon38;

namespace {

test::PostgresServer& server()
{
    static test::PostgresServer s;
    return s;
}

// rows rows of machine M1 (and as many of M2) in a preset file, or on a fresh store.
struct Bench {
    bench::BenchFileBase files;
    bool onStore;
    store::StoreSettings settings;
    ProcessContext ctx;

    Bench(int rows, bool store) : onStore(store), ctx(platform())
    {
        if (!store) {
            files.writePresetFile(rows);
            return;
        }
        const std::string db = "bench_" + std::to_string(rows);
        server().psql("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)", "postgres");
        server().psql("CREATE DATABASE " + db, "postgres");
        std::string error;
        settings = *store::storeSettingsFromUrl(server().url("postgres", db), error);
        pg::Connection c(settings.connect);
        store::initSchema(c);
        c.exec("INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass)"
               " SELECT m, 'Ch1.' || m || '_T_dravon38<.m' || m || '_v' || i || '>', 0, 0, 1000, 200, 800, 0"
               " FROM unnest(ARRAY['M1', 'M2']) m, generate_series(0, $1::int - 1) i ORDER BY m, i",
               {std::to_string(rows)});
        ctx.reset();
    }
    // The file base's platform, with the plant store's engine in place of the preset file's for a run on the store.
    Platform platform()
    {
        Platform p = files.platform();
        if (onStore)
            p.presetEngine = [this]() -> std::unique_ptr<PresetEngine> {
                return std::make_unique<store::PgPresetEngine>(settings, "bench");
            };
        return p;
    }
};

// range(0): 0 the preset file, 1 the plant store.
void LimitSave(benchmark::State& state)
{
    Bench b(20, state.range(0) == 1);
    INI_Datenbank_Einlesen(b.ctx, "Dravon38\\Dravon38.mdb", "M1", "alle");
    double max = 800;
    for (auto _ : state) {
        b.ctx.presets.PresetTabelle(1).Max = ++max;
        const PresetWriteBack w = INI_Datenbank_Schreiben(b.ctx, "Dravon38\\Dravon38.mdb", "alle");
        benchmark::DoNotOptimize(w.committed);
    }
    if (b.files.reports != 0)
        state.SkipWithError("the save reported a failure");
    state.SetLabel(state.range(0) == 1 ? "plant store" : "preset file");
}
BENCHMARK(LimitSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ShowRead(benchmark::State& state)
{
    Bench b(static_cast<int>(state.range(1)), state.range(0) == 1);
    for (auto _ : state) {
        const auto n = INI_Datenbank_Einlesen(b.ctx, "Dravon38\\Dravon38.mdb", "M1", "alle");
        benchmark::DoNotOptimize(n);
    }
    if (b.files.reports != 0 || b.ctx.presets.PresetAnzahl != state.range(1))
        state.SkipWithError("the read reported a failure");
    state.SetLabel(state.range(0) == 1 ? "plant store" : "preset file");
}
BENCHMARK(ShowRead)->Args({0, 1000})->Args({1, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
