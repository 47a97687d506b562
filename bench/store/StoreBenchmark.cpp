// A limit save (the write-back of a machine's 20 rows, one of them changed)
// and the read of a show (every row of a machine) on the preset file and on
// the plant store over loopback, side by side.
#include "platform/files/FileBasePathService.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/sqlite/SqlitePresetEngine.h"
#include "platform/store/PgPresetEngine.h"
#include "platform/store/StoreSchema.h"
#include "services/PresetDatabase.h"
#include "support/PostgresServer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>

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

test::PostgresServer& server()
{
    static test::PostgresServer s;
    return s;
}

std::string varName(int i)
{
    return "Ch1.M1_T_dravon38<.mM1_v" + std::to_string(i) + ">";
}

// rows rows of machine M1 (and as many of M2) in a preset file, or on a fresh store.
struct Bench {
    std::filesystem::path base;
    std::atomic<int> reports{0};
    bool onStore;
    store::StoreSettings settings;
    ProcessContext ctx;

    Bench(int rows, bool store)
        : base(std::filesystem::temp_directory_path() / ("dravon38-bench-" + std::to_string(std::random_device{}()))),
          onStore(store), ctx(platform())
    {
        std::filesystem::create_directories(base / "Dravon38");
        if (!store) {
            const std::string file = (base / "Dravon38" / "Dravon38.mdb").string();
            sqlite::createPresetFile(file);
            sqlite::Connection c(file, std::chrono::milliseconds(0));
            c.begin();
            sqlite::Statement s(c, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min,"
                                   " abs_max, Min, Max, Pass) VALUES (?1, ?2, 0, 0, 1000, 200, 800, 0)");
            for (const char* m : {"M1", "M2"})
                for (int i = 0; i < rows; ++i) {
                    s.reset();
                    s.bindText(1, m);
                    s.bindText(2, varName(i));
                    s.step();
                }
            c.commit();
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
               " SELECT m, 'Ch1.M1_T_dravon38<.mM1_v' || i || '>', 0, 0, 1000, 200, 800, 0"
               " FROM unnest(ARRAY['M1', 'M2']) m, generate_series(0, $1::int - 1) i ORDER BY m, i",
               {std::to_string(rows)});
        ctx.reset();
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
        p.presetEngine = [this]() -> std::unique_ptr<PresetEngine> {
            if (onStore)
                return std::make_unique<store::PgPresetEngine>(settings, "bench");
            return makeSqlitePresetEngine();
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
    if (b.reports != 0)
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
    if (b.reports != 0 || b.ctx.presets.PresetAnzahl != state.range(1))
        state.SkipWithError("the read reported a failure");
    state.SetLabel(state.range(0) == 1 ? "plant store" : "preset file");
}
BENCHMARK(ShowRead)->Args({0, 1000})->Args({1, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
