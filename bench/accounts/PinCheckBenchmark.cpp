// One PIN check with the parameters of a new verifier, which are chosen so
// that it takes 50 to 250 ms on a panel PC, and a whole login on the account
// file around it.
#include "platform/accounts/Logins.h"
#include "platform/accounts/SqliteAccountStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace dravon38;
using namespace dravon38::accounts;

namespace {

void PinCheck(benchmark::State& state)
{
    const PinVerifier v = makeVerifier(SecretText("246813"));
    const SecretText pin("246813");
    for (auto _ : state)
        benchmark::DoNotOptimize(matches(v, pin));
    state.counters["timeCost"] = PinParameters.timeCost;
    state.counters["memoryKiB"] = PinParameters.memoryKiB;
    state.counters["lanes"] = PinParameters.lanes;
}
BENCHMARK(PinCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void LoginOnTheAccountFile(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / ("dravon38-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        SqliteAccountStore store((folder / "Users.db").string(), SqliteAccountStore::Mode::CreateOrOpen);
        Account a;
        a.name = "anna";
        a.level = 5;
        store.add(a, makeVerifier(SecretText("246813")));
        Logins logins(store, {});
        const SecretText pin("246813");
        for (auto _ : state)
            benchmark::DoNotOptimize(logins.withPin("anna", pin));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(LoginOnTheAccountFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
