#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "control/RefreshNames.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryMachineLink.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/trend/ReadSampler.h"
#include "platform/trend/TrendRecorder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace dravon38;

namespace {

const std::string Bez = "M1";

// Reports are counted: a benchmark that reported anything measured the wrong path.
struct ZaehlenderMelder : Fehlermelder {
    int& n;
    explicit ZaehlenderMelder(int& z) : n(z) {}
    void ErrMessage(double, const std::string&, const std::string&, const std::string&, bool) override { ++n; }
    void CloseMe() override {}
};

struct Pfade : PfadDienst {
    std::string PfadErmitteln(std::string_view name) override { return std::string(name); }
    std::int16_t BedienungErlaubt() override { return -1; }
};

// Every picture exists; loads are counted.
struct ZaehlenderLader : PictureLoader {
    int& n;
    explicit ZaehlenderLader(int& z) : n(z) {}
    Picture load(const std::string& pfad) override
    {
        ++n;
        Picture p;
        p.format = Picture::Format::Gif;
        p.widthPx = p.heightPx = 35;
        p.path = pfad;
        return p;
    }
};

struct StilleMeldungen : MessageBox {
    void show(std::string_view) override {}
};

// Reads from one of two stores, so that a tick can find every value changed
// without the benchmark writing 33 values per iteration.
struct ZweiStaende : VariablenDienst {
    MemoryVariableStore a, b;
    bool zweiter = false;
    void VariableSchreiben(std::string_view n, const Variant& v) override { (zweiter ? b : a).VariableSchreiben(n, v); }
    Variant VariableLesen(std::string_view n) override { return (zweiter ? b : a).VariableLesen(n); }
};

void fuellen(MemoryVariableStore& s, int variante)
{
    const auto wort = [](int v) { return Variant(static_cast<std::int16_t>(v)); };
    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots)
            s.set(variables::bobbinVariable(Bez, n, variables::setpointSuffix(j)), Variant(100.0 * n + j + variante));
        s.set(variables::bobbinVariable(Bez, n, "_durchist>"), wort(1000 + 10 * n + variante));
        s.set(variables::bobbinVariable(Bez, n, "_pendist>"), wort(50 + n + variante));
    }
    // Every bit of every group flips between the two variants.
    s.set(variables::stationVariable(Bez, "_bobine_wechlr>"), wort(variante ? 0x2A : 0x15));
    s.set(variables::stationVariable(Bez, "_bobine_wechou>"), wort(variante ? 0x0A : 0x15));
    s.set(variables::stationVariable(Bez, "_bobine_wechvz>"), wort(variante ? 0x15 : 0x0A));
    s.set(variables::stationVariable(Bez, "_bobine_wechbit>"), wort(variante ? 0x0A : 0x15));
    s.set(variables::stationVariable(Bez, "_bobine_wechist>"), wort(7 + variante));
}

// A shown component on the in-memory container, recording off; with
// overLink, behind a link held in memory where every value is good, so that
// each tick also asks the state of each value.
struct Bildschirm {
    int meldungen = 0;
    int bilder = 0;
    ZweiStaende staende;
    MemoryMachineLink link{staende};
    std::unique_ptr<ProcessContext> ctx;
    MemoryContainer container;
    std::unique_ptr<Dravon38> c;
    // With a recorder: the screen reads through the panel's sampler, its
    // samples recorded into the history and queued for a trend file that
    // another thread writes, as dravon38-panel does.
    std::unique_ptr<trend::TrendRecorder> recorder;
    std::shared_ptr<trend::ReadSampler> sampler;
    bool recordSamples = true;

    explicit Bildschirm(bool overLink = false, const std::string& trendFile = {})
    {
        fuellen(staende.a, 0);
        fuellen(staende.b, 1);
        Platform p;
        if (!trendFile.empty()) {
            recorder = std::make_unique<trend::TrendRecorder>(std::make_shared<trend::TrendHistory>(),
                                                              trend::TrendRecorder::Options{trendFile, {}},
                                                              [](const PlatformError&) {});
            // Time moves by a refresh per read of the counter, so that no sample is dropped as not newer.
            sampler = std::make_shared<trend::ReadSampler>(
                std::shared_ptr<VariablenDienst>(&staende, [](VariablenDienst*) {}), nullptr,
                [t = std::int64_t{0}]() mutable { return t += 500; },
                [this](const std::string& m, const trend::TrendSample& s) {
                    if (recordSamples)
                        recorder->record(m, s);
                });
            sampler->watch(Bez, 1);
            p.variables = [this] { return std::make_unique<VariablenDienstRef>(*sampler); };
        } else if (overLink) {
            p.variables = [this] { return std::make_unique<VariablenDienstRef>(link); };
            p.valueStates = [this] { return std::shared_ptr<ValueStates>(&link, [](ValueStates*) {}); };
        } else {
            p.variables = [this] { return std::make_unique<VariablenDienstRef>(staende); };
        }
        p.paths = [] { return std::make_unique<Pfade>(); };
        p.errorReporter = [this] { return std::make_unique<ZaehlenderMelder>(meldungen); };
        p.pictureLoader = [this] { return std::make_unique<ZaehlenderLader>(bilder); };
        p.messageBox = [] { return std::make_unique<StilleMeldungen>(); };
        ctx = std::make_unique<ProcessContext>(std::move(p));
        ctx->resolution.AufloesungText = "1280";
        container.recording = false;
        c = std::make_unique<Dravon38>(*ctx, container);
        c->MaschinenBez = Bez;
        c->Angezeigt = true;
        c->TimerZyklus_Timer(); // the first tick draws everything
    }
};

void tickUnchanged(benchmark::State& state, bool overLink, const std::string& trendFile = {}, bool record = true)
{
    Bildschirm b(overLink, trendFile);
    b.recordSamples = record;
    // Checked once with recording on: an unchanged tick writes to no control.
    b.container.recording = true;
    b.container.clearRecords();
    b.c->TimerZyklus_Timer();
    if (!b.container.writes.empty()) {
        state.SkipWithError(("unchanged tick wrote " + b.container.writes.front()).c_str());
        return;
    }
    b.container.recording = false;
    const int bilder = b.bilder;

    for (auto _ : state)
        b.c->TimerZyklus_Timer();

    if (b.bilder != bilder)
        state.SkipWithError("unchanged tick loaded a picture");
    if (b.meldungen != 0)
        state.SkipWithError("tick reported a failure");
}

void BM_TickUnchanged(benchmark::State& state)
{
    tickUnchanged(state, false);
}
BENCHMARK(BM_TickUnchanged);

// The same tick with the panel's recording of the trend: every read through
// the sampler, a sample per tick into the history and the queue of the file.
void BM_TickUnchangedRecorded(benchmark::State& state)
{
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("dravon38-bench-trend-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    tickUnchanged(state, false, (folder / "Trend.db").string());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_TickUnchangedRecorded);

// Its parts: the reads through the sampler alone, each sample dropped.
void BM_TickUnchangedSampledOnly(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / "dravon38-bench-trend-unused";
    tickUnchanged(state, false, (folder / "Trend.db").string(), false);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_TickUnchangedSampledOnly);

// The same tick with a state asked beside each of its 33 reads.
void BM_TickUnchangedWithStates(benchmark::State& state)
{
    tickUnchanged(state, true);
}
BENCHMARK(BM_TickUnchangedWithStates);

void BM_TickEveryValueChanged(benchmark::State& state)
{
    Bildschirm b;
    for (auto _ : state) {
        b.staende.zweiter = !b.staende.zweiter;
        b.c->TimerZyklus_Timer();
    }
    if (b.meldungen != 0)
        state.SkipWithError("tick reported a failure");
    state.counters["pictures/tick"] = benchmark::Counter(b.bilder, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickEveryValueChanged);

// The floor: the 33 reads of one tick straight from the store.
void BM_Floor33StoreReads(benchmark::State& state)
{
    MemoryVariableStore store;
    fuellen(store, 0);
    RefreshNames namen;
    namen.update(Bez);
    std::vector<const std::string*> alle;
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            alle.push_back(&namen.setpoint(variables::fieldIndex(n, j)));
    for (int n = 1; n <= 4; ++n) {
        alle.push_back(&namen.actualDiameter(n));
        alle.push_back(&namen.actualArm(n));
    }
    for (const std::string* s : {&namen.chain1, &namen.chain2, &namen.chain3, &namen.lamps, &namen.count})
        alle.push_back(s);

    for (auto _ : state)
        for (const std::string* name : alle)
            benchmark::DoNotOptimize(store.VariableLesen(*name));
}
BENCHMARK(BM_Floor33StoreReads);

} // namespace

BENCHMARK_MAIN();
