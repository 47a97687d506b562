// The refresh tick over the machine link against the tick on the in-memory
// store, the time from a machine's publication to the value in the cache and
// on the screen, and the tick while the broker hangs. A real broker runs on
// loopback as a child process; the machine's side is our own endpoint
// serving fixed values, so that nothing changes unless a benchmark changes it.
// Over Modbus TCP the same tick, from the cache the poller fills from a tag
// server on loopback, and the requests one poll of a machine costs grouped
// against one request per register.
#include <dravon38/VariableNames.h>

#include "component/PanelVariables.h"
#include "control/Dravon38.h"
#include "platform/link/LinkVariables.h"
#include "platform/link/modbus/ModbusClient.h"
#include "platform/link/modbus/ModbusLink.h"
#include "platform/link/modbus/ModbusPlan.h"
#include "platform/link/modbus/ModbusTagServer.h"
#include "platform/link/mqtt/MqttLink.h"
#include "platform/link/mqtt/MqttMachineEndpoint.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryVariableStore.h"

#include "support/Processes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

const std::string Designation = "WR1";

struct CountingReporter : Fehlermelder {
    int reports = 0;
    std::string first;
    void ErrMessage(double, const std::string& text, const std::string&, const std::string&, bool) override
    {
        if (reports++ == 0)
            first = text;
    }
    void CloseMe() override {}
};

struct FlatPaths : PfadDienst {
    std::string PfadErmitteln(std::string_view name) override { return std::string(name); }
    std::int16_t BedienungErlaubt() override { return -1; }
};

struct AnyPicture : PictureLoader {
    Picture load(const std::string& path) override
    {
        Picture p;
        p.format = Picture::Format::Gif;
        p.widthPx = p.heightPx = 35;
        p.path = path;
        return p;
    }
};

struct NoMessages : MessageBox {
    void show(std::string_view) override {}
};

// The 33 values one refresh reads, as the refresh benchmark fills them.
std::map<std::string, Variant> stationValues()
{
    namespace n = variables;
    const auto word = [](int v) { return Variant(static_cast<std::int16_t>(v)); };
    std::map<std::string, Variant> v;
    for (int b = 1; b <= 4; ++b) {
        for (const int j : n::SetpointSlots)
            v[n::bobbinVariable(Designation, b, n::setpointSuffix(j))] = Variant(100.0 * b + j);
        v[n::bobbinVariable(Designation, b, n::ActualDiameter)] = word(1000 + 10 * b);
        v[n::bobbinVariable(Designation, b, n::ActualArmPosition)] = word(50 + b);
    }
    v[n::stationVariable(Designation, n::ChangerChain1)] = word(0x15);
    v[n::stationVariable(Designation, n::ChangerChain2)] = word(0x15);
    v[n::stationVariable(Designation, n::ChangerChain3)] = word(0x0A);
    v[n::stationVariable(Designation, n::StatusLamps)] = word(0x15);
    v[n::stationVariable(Designation, n::ChangerCount)] = word(7);
    return v;
}

// A machine that serves fixed values and takes every write.
class FixedMachine : public ServedMachine {
public:
    void everything(const Serve& serve) override
    {
        const std::lock_guard<std::mutex> l(mutex_);
        for (const auto& [name, value] : values_)
            serve(name, value);
    }
    std::optional<std::string> write(std::string_view name, const Variant& value, const Serve& serve) override
    {
        const std::lock_guard<std::mutex> l(mutex_);
        values_[std::string(name)] = value;
        serve(std::string(name), value);
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Variant> values_ = stationValues();
};

// A broker on loopback, the machine on it, and a panel's link to it: made
// once, on first use, for every benchmark of the program.
struct Line {
    test::Broker broker;
    FixedMachine machine;
    std::unique_ptr<MqttMachineEndpoint> endpoint;
    std::shared_ptr<MqttLink> link;
    std::shared_ptr<LinkVariables> machineVariables;

    Line()
    {
        MqttSessionSettings m;
        m.endpoint.port = broker.port();
        m.clientId = "bench-machine";
        endpoint = std::make_unique<MqttMachineEndpoint>(m, "dravon38", machine, nullptr);
        endpoint->start();
        MqttLinkSettings s;
        s.session.endpoint.port = broker.port();
        s.session.clientId = "bench-panel";
        link = std::make_shared<MqttLink>(s, nullptr);
        machineVariables = std::make_shared<LinkVariables>(link);
        link->start();
        test::waitFor([&] {
            for (const auto& [name, value] : stationValues())
                if (link->cache().state(name) != ValueState::Good)
                    return false;
            return true;
        });
    }
    bool allGood() const
    {
        for (const auto& [name, value] : stationValues())
            if (link->cache().state(name) != ValueState::Good)
                return false;
        return true;
    }
};

Line& line()
{
    static Line l;
    return l;
}

// A shown component on the in-memory container, recording off, on the given
// variables and states.
struct Screen {
    CountingReporter* reporter = nullptr;
    std::unique_ptr<ProcessContext> ctx;
    MemoryContainer container;
    std::unique_ptr<Dravon38> c;

    Screen(std::shared_ptr<VariablenDienst> variables, std::shared_ptr<ValueStates> states)
    {
        Platform p;
        p.variables = [variables] { return std::make_unique<VariablenDienstRef>(*variables); };
        if (states)
            p.valueStates = [states] { return states; };
        p.paths = [] { return std::make_unique<FlatPaths>(); };
        p.errorReporter = [this] {
            auto r = std::make_unique<CountingReporter>();
            reporter = r.get();
            return r;
        };
        p.pictureLoader = [] { return std::make_unique<AnyPicture>(); };
        p.messageBox = [] { return std::make_unique<NoMessages>(); };
        ctx = std::make_unique<ProcessContext>(std::move(p));
        ctx->resolution.AufloesungText = "1280";
        container.recording = false;
        c = std::make_unique<Dravon38>(*ctx, container);
        c->MaschinenBez = Designation;
        c->Angezeigt = true;
        c->TimerZyklus_Timer(); // the first tick draws everything
    }
    int reports() const { return reporter ? reporter->reports : 0; }
    std::string firstReport() const { return reporter ? reporter->first : std::string{}; }
};

std::shared_ptr<PanelVariables> panelOn(std::shared_ptr<LinkVariables> machine)
{
    auto own = std::make_shared<MemoryVariableStore>();
    seedPanelVariables(*own, PanelSettings{});
    auto states = machine;
    return std::make_shared<PanelVariables>(own, std::move(machine), std::move(states));
}

std::shared_ptr<PanelVariables> panelOnLink()
{
    return panelOn(line().machineVariables);
}

// Machine 1's rows of the demo tag map: the 33 values of a refresh and the change signal.
modbus::TagMap machine1Map()
{
    std::ifstream in(DRAVON38_DEMO_MAP, std::ios::binary);
    std::string header, row, csv;
    std::getline(in, header);
    csv = header + "\n";
    while (std::getline(in, row))
        if (row.find("<.m" + Designation + "_") != std::string::npos)
            csv += row + "\n";
    modbus::TagMapRead r = modbus::parseTagMap(csv);
    if (!r.map)
        throw std::runtime_error("the demo map's machine 1: " + r.problems.front());
    return std::move(*r.map);
}

// A machine control on loopback, serving machine 1's fixed values through
// its tag map on a thread of its own, and a panel's Modbus link to it.
struct ModbusLine {
    MemoryVariableStore values;
    std::unique_ptr<modbus::ModbusTagServer> server;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::shared_ptr<modbus::ModbusLink> link;
    std::shared_ptr<LinkVariables> machineVariables;

    ModbusLine()
    {
        for (const auto& [name, value] : stationValues())
            values.set(name, value);
        values.set(variables::stationVariable(Designation, variables::ChangeSignal), Variant(std::int16_t{0}));
        server = std::make_unique<modbus::ModbusTagServer>(machine1Map(), values);
        thread = std::thread([this] {
            while (!stop.load())
                server->serve(20ms);
        });
        link = std::make_shared<modbus::ModbusLink>(modbus::Endpoint{"127.0.0.1", server->port()}, machine1Map(),
                                                    modbus::PollerSettings{}, nullptr);
        machineVariables = std::make_shared<LinkVariables>(link);
        link->start();
        test::waitFor([&] { return allGood(); });
    }
    ~ModbusLine()
    {
        link->stop();
        stop = true;
        thread.join();
    }
    bool allGood() const
    {
        for (const auto& [name, value] : stationValues())
            if (link->cache().state(name) != ValueState::Good)
                return false;
        return true;
    }
};

ModbusLine& modbusLine()
{
    static ModbusLine l;
    return l;
}

void tickUnchanged(benchmark::State& state, Screen& s)
{
    for (auto _ : state)
        s.c->TimerZyklus_Timer();
    if (s.reports() != 0)
        state.SkipWithError(("tick reported: " + s.firstReport()).c_str());
}

void BM_TickUnchangedMemory(benchmark::State& state)
{
    auto store = std::make_shared<MemoryVariableStore>();
    for (const auto& [name, value] : stationValues())
        store->set(name, value);
    Screen s(store, nullptr);
    tickUnchanged(state, s);
}
BENCHMARK(BM_TickUnchangedMemory);

void BM_TickUnchangedMqtt(benchmark::State& state)
{
    if (!line().allGood()) {
        state.SkipWithError("the 33 values did not all arrive");
        return;
    }
    auto panel = panelOnLink();
    Screen s(panel, panel);
    tickUnchanged(state, s);
    if (!line().allGood())
        state.SkipWithError("a value was not good while measuring");
}
BENCHMARK(BM_TickUnchangedMqtt);

void BM_TickUnchangedModbus(benchmark::State& state)
{
    if (!modbusLine().allGood()) {
        state.SkipWithError("the 33 values were not all read");
        return;
    }
    auto panel = panelOn(modbusLine().machineVariables);
    Screen s(panel, panel);
    tickUnchanged(state, s);
    if (!modbusLine().allGood())
        state.SkipWithError("a value was not good while measuring");
    state.counters["requests_per_poll"] = static_cast<double>(modbusLine().link->counts().lastPoll);
}
BENCHMARK(BM_TickUnchangedModbus);

// One poll of machine 1's 34 variables over loopback: the poller's grouped
// plan (argument 1) against one request per register (argument 0).
void BM_PollMachine1(benchmark::State& state)
{
    const modbus::TagMap map = machine1Map();
    const bool grouped = state.range(0) != 0;
    const std::vector<modbus::ReadRequest> plan =
        grouped ? modbus::planReads(map) : modbus::planReads(map, std::vector<bool>(map.tags().size(), true));
    modbus::ModbusClient client(modbus::Endpoint{"127.0.0.1", modbusLine().server->port()}, 1000ms);
    if (!client.connect().done()) {
        state.SkipWithError("no connection to the tag server");
        return;
    }
    std::array<std::uint16_t, modbus::MaxReadRegisters> registers{};
    std::array<std::uint8_t, modbus::MaxReadBits> bits{};
    for (auto _ : state) {
        for (const modbus::ReadRequest& r : plan) {
            const modbus::Outcome o = modbus::isBitTable(r.table)
                                          ? client.readBits(r.unit, r.table, r.address, r.count, bits)
                                          : client.readRegisters(r.unit, r.table, r.address, r.count, registers);
            if (!o.done()) {
                state.SkipWithError(o.text.c_str());
                return;
            }
        }
    }
    state.counters["requests_per_poll"] = static_cast<double>(plan.size());
}
BENCHMARK(BM_PollMachine1)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From the machine's publication of a new actual diameter until the panel's cache holds it.
void BM_PublishToCache(benchmark::State& state)
{
    const std::string name = variables::bobbinVariable(Designation, 1, variables::ActualDiameter);
    std::int16_t v = 2000;
    for (auto _ : state) {
        const Variant next(++v);
        line().endpoint->publish(name, next);
        Variant seen;
        while (!line().link->cache().read(name, seen) || seen != next)
            std::this_thread::yield();
    }
}
BENCHMARK(BM_PublishToCache)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From the publication until the screen's next tick has drawn it on the label.
void BM_PublishToDrawn(benchmark::State& state)
{
    auto panel = panelOnLink();
    Screen s(panel, panel);
    const std::string name = variables::bobbinVariable(Designation, 2, variables::ActualArmPosition);
    std::int16_t v = 0;
    for (auto _ : state) {
        const Variant next(static_cast<std::int16_t>(++v % 100));
        line().endpoint->publish(name, next);
        Variant seen;
        while (!line().link->cache().read(name, seen) || seen != next)
            std::this_thread::yield();
        s.c->TimerZyklus_Timer();
        if (s.c->Istwert(31).Caption() != std::to_string(v % 100)) {
            state.SkipWithError("the tick did not draw the new value");
            break;
        }
    }
}
BENCHMARK(BM_PublishToDrawn)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The tick while the broker is stopped (SIGSTOP): the link has not noticed
// yet, writes would wait, but reads answer from the cache as before.
void BM_TickBrokerStalled(benchmark::State& state)
{
    auto panel = panelOnLink();
    Screen s(panel, panel);
    line().broker.stall();
    tickUnchanged(state, s);
    line().broker.resume();
}
BENCHMARK(BM_TickBrokerStalled);

// The floors under the ticks: the 33 reads of one tick from the in-memory
// store, from the link's cache alone, and through the panel's composite
// service (the path of BM_TickUnchangedMqtt), and the 33 states beside them,
// from the cache alone and through the panel.
std::vector<std::string> refreshNames()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : stationValues())
        names.push_back(name);
    return names;
}

void BM_Floor33ReadsMemory(benchmark::State& state)
{
    MemoryVariableStore store;
    for (const auto& [name, value] : stationValues())
        store.set(name, value);
    const auto names = refreshNames();
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(store.VariableLesen(n));
}
BENCHMARK(BM_Floor33ReadsMemory);

void BM_Floor33ReadsCache(benchmark::State& state)
{
    const auto names = refreshNames();
    const ValueCache& cache = line().link->cache();
    for (auto _ : state)
        for (const auto& n : names) {
            Variant v;
            cache.read(n, v);
            benchmark::DoNotOptimize(v);
        }
}
BENCHMARK(BM_Floor33ReadsCache);

void BM_Floor33StatesCache(benchmark::State& state)
{
    const auto names = refreshNames();
    const ValueCache& cache = line().link->cache();
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(cache.state(n));
}
BENCHMARK(BM_Floor33StatesCache);

// The 33 reads while a link's thread takes one value after another into the
// same cache, as a machine that publishes without pause would: what the
// refresh pays when it meets the writer.
void BM_Floor33ReadsCacheWhileWritten(benchmark::State& state)
{
    const auto values = stationValues();
    const auto names = refreshNames();
    ValueCache cache;
    for (const auto& [name, value] : values)
        cache.take(name, value, ValueState::Good);
    cache.linkUp();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load(std::memory_order_relaxed))
            for (const auto& [name, value] : values)
                cache.take(name, value, ValueState::Good);
    });
    for (auto _ : state)
        for (const auto& n : names) {
            Variant v;
            cache.read(n, v);
            benchmark::DoNotOptimize(v);
        }
    stop = true;
    writer.join();
}
BENCHMARK(BM_Floor33ReadsCacheWhileWritten);

void BM_Floor33ReadsPanel(benchmark::State& state)
{
    const auto names = refreshNames();
    auto panel = panelOnLink();
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(panel->VariableLesen(n));
}
BENCHMARK(BM_Floor33ReadsPanel);

void BM_Floor33StatesPanel(benchmark::State& state)
{
    const auto names = refreshNames();
    auto panel = panelOnLink();
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(panel->state(n));
}
BENCHMARK(BM_Floor33StatesPanel);

} // namespace

BENCHMARK_MAIN();
