#include "platform/audit/AuditFile.h"
#include "platform/audit/SqliteAuditTrail.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

using namespace dravon38;
using namespace dravon38::audit;

namespace {

// A trail file in a fresh folder of the temporary directory (on the disk the
// tests use, so the commit's sync is a real one).
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dravon38-audit-bench-" + std::to_string(std::random_device{}()));
    std::string file = (path / "Dravon38" / "Audit.db").string();
    Folder() { std::filesystem::create_directories(path); }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

AuditEntry entry(std::int64_t i)
{
    AuditEntry e;
    e.machineNr = 1;
    e.machine = "WR1";
    e.level = 3;
    e.field = 1;
    e.caption = "@Dravon38.11";
    e.footerKey = 10;
    e.variable = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";
    e.oldValue = "450";
    e.newValue = std::to_string(i);
    return e;
}

// One entry, one transaction, synced: what the store's thread pays per entry when they come one by one.
void CommitOneEntry(benchmark::State& state)
{
    Folder f;
    AuditFile file(f.file, AuditFile::Mode::Append, std::chrono::seconds(5));
    std::int64_t i = 0;
    for (auto _ : state) {
        std::vector<AuditRecord> one{recordOf(entry(++i), "2024-05-01T12:00:00.000Z", "panel", "")};
        file.append(one);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CommitOneEntry)->Unit(benchmark::kMicrosecond);

// A burst (OK on 20 fields) in one transaction: per entry, the sync is shared.
void CommitBurst(benchmark::State& state)
{
    Folder f;
    AuditFile file(f.file, AuditFile::Mode::Append, std::chrono::seconds(5));
    const auto n = state.range(0);
    std::int64_t i = 0;
    for (auto _ : state) {
        std::vector<AuditRecord> burst;
        for (std::int64_t k = 0; k < n; ++k)
            burst.push_back(recordOf(entry(++i), "2024-05-01T12:00:00.000Z", "panel", ""));
        file.append(burst);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CommitBurst)->Arg(20)->Unit(benchmark::kMicrosecond);

// What the screen's thread pays: the entry is stamped and queued, the disk is the store thread's.
void RecordOnTheScreenThread(benchmark::State& state)
{
    Folder f;
    AuditStoreSettings s;
    s.path = f.file;
    s.host = "panel";
    SqliteAuditTrail trail(s);
    std::int64_t i = 0;
    for (auto _ : state) {
        trail.record(entry(++i));
        if (i % 256 == 0) {
            // The queue is let empty now and then, so that it does not only grow.
            state.PauseTiming();
            trail.flush(std::chrono::seconds(30));
            state.ResumeTiming();
        }
    }
    trail.flush(std::chrono::seconds(30));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordOnTheScreenThread)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
