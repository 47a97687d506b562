// Records hours of the embedded machine into a trend file as fast as the
// machine can be simulated, for pictures of the trend view and for runs of
// dravon38-trend: the same simulator as the panel's, read as the screen reads
// it (through the sampler), with a stretch where the link was down.
//
//   trend_history_maker --state DIR [--hours H] [--end-ms T] [--gap-ago MIN] [--gap-minutes MIN] [--machine N]
//
// writes DIR/Dravon38/Trend.db (the state folder of a copy of the demo base);
// the history ends at T (ms since 1970 UTC; default now).
#include <dravon38/VariableNames.h>

#include "platform/PlatformError.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/trend/ReadSampler.h"
#include "platform/trend/TrendFile.h"
#include "simulator/MachineSimulator.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace dravon38;

namespace {

// Every value Stale while the link is down, Good otherwise.
struct LinkStates : ValueStates {
    bool down = false;
    ValueState state(std::string_view) const override { return down ? ValueState::Stale : ValueState::Good; }
    LinkStatus link() const override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    std::string state;
    double hours = 8;
    std::int64_t end =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    double gapAgo = 6;
    double gapMinutes = 1.5;
    int machine = 1;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& o = args[i];
        const std::string& v = args[i + 1];
        if (o == "--state")
            state = v;
        else if (o == "--hours")
            hours = std::stod(v);
        else if (o == "--end-ms")
            end = std::stoll(v);
        else if (o == "--gap-ago")
            gapAgo = std::stod(v);
        else if (o == "--gap-minutes")
            gapMinutes = std::stod(v);
        else if (o == "--machine")
            machine = std::stoi(v);
        else {
            std::cerr << "unknown option " << o << '\n';
            return 2;
        }
    }
    if (state.empty()) {
        std::cerr << "--state DIR needed\n";
        return 2;
    }
    try {
        auto store = std::make_shared<MemoryVariableStore>();
        SimulatorSettings settings;
        settings.machineNr = machine;
        MachineSimulator sim(*store, settings);
        auto states = std::make_shared<LinkStates>();
        constexpr std::int64_t Step = 500;
        const std::int64_t steps = static_cast<std::int64_t>(hours * 3600 * 1000) / Step;
        std::int64_t t = end - steps * Step;
        const std::int64_t gapFrom = end - static_cast<std::int64_t>(gapAgo * 60'000);
        const std::int64_t gapTo = gapFrom + static_cast<std::int64_t>(gapMinutes * 60'000);
        std::vector<trend::MachineSample> batch;
        trend::TrendFile file((std::filesystem::path(state) / "Dravon38" / "Trend.db").string(), {});
        trend::ReadSampler sampler(
            store, states, [&t] { return t; },
            [&batch](const std::string& m, const trend::TrendSample& s) { batch.emplace_back(m, s); });
        const std::string designation = sim.designation(machine);
        sampler.watch(designation, static_cast<std::int16_t>(machine));
        const auto names = variables::refreshVariables(designation);
        for (std::int64_t i = 0; i < steps; ++i) {
            t += Step;
            sim.advance(std::chrono::milliseconds(Step));
            states->down = t >= gapFrom && t < gapTo;
            for (const std::string& name : names)
                sampler.VariableLesen(name);
            if (batch.size() >= 2000) {
                file.append(batch);
                batch.clear();
            }
        }
        file.append(batch);
        std::cout << steps << " samples of " << designation << " up to " << end << '\n';
    } catch (const PlatformError& e) {
        std::cerr << e.description() << '\n';
        return 1;
    }
    return 0;
}
