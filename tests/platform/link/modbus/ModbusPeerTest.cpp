// The Modbus link against an independent Modbus TCP server: pymodbus, started as a
// child process on a free loopback port with its own reading of the tag map.
// Faults: the server gone and back, one register refused, a slow server (and
// one slower than the default response timeout), values the screen cannot
// take, a map shifted by one; a poll of the machine on the screen alone.
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/modbus/ModbusPlan.h"
#include "platform/link/modbus/ModbusPoller.h"

#include "LinkProbe.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <dravon38/VariableNames.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace dravon38::modbus {
namespace {

namespace fs = std::filesystem;
namespace v = dravon38::variables;
using namespace std::chrono_literals;
using test::LinkProbe;

const std::string DemoMap = std::string(DRAVON38_DATA_SOURCE) + "/Parameter/Modbus.csv";

std::string wr(int machine, int bobbin, std::string_view suffix)
{
    const std::string d = "WR" + std::to_string(machine);
    return v::bobbinVariable(d, bobbin, suffix);
}

std::string station(int machine, std::string_view suffix)
{
    return v::stationVariable("WR" + std::to_string(machine), suffix);
}

TagMap demoMap()
{
    TagMapRead r = loadTagMap(DemoMap);
    if (!r.map)
        throw std::runtime_error(r.problems.front());
    return std::move(*r.map);
}

// Quick settings, so that faults show within a test's patience.
PollerSettings quick()
{
    PollerSettings s;
    s.period = 100ms;
    s.responseTimeout = 500ms;
    s.writeTimeout = 1500ms;
    s.firstRetry = 100ms;
    s.lastRetry = 400ms;
    return s;
}

class ModbusPeer : public ::testing::Test {
protected:
    ModbusPeer()
    {
        std::random_device r;
        dir = fs::temp_directory_path() / ("dravon38-modbus-peer-" + std::to_string(r()));
        fs::create_directories(dir);
    }
    ~ModbusPeer() override
    {
        link.stop();
        peer.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts the peer serving map (a file) with values; on port, or a free one.
    void start(const std::string& map, const std::vector<std::string>& values, std::uint16_t on = 0)
    {
        peer.reset();
        peer =
            std::make_unique<dravon38::test::ModbusServer>(dravon38::test::ModbusServer::Options{map, values, on, 0});
        port = static_cast<std::uint16_t>(peer->port());
    }

    std::string writeMap(const std::string& rows)
    {
        const fs::path p = dir / "Modbus.csv";
        std::ofstream(p, std::ios::binary) << "name,unit,table,address,type,order,scale\r\n" << rows;
        return p.string();
    }

    void poll(TagMap map, PollerSettings settings = quick())
    {
        link.start(Endpoint{"127.0.0.1", port}, std::move(map), settings);
    }

    // The raw value the peer holds.
    long raw(int unit, const char* table, int address) { return peer->raw(unit, table, address); }

    ValueState state(const std::string& name) { return link.entry(name).state; }
    Variant value(const std::string& name) { return link.entry(name).value; }

    fs::path dir;
    std::unique_ptr<dravon38::test::ModbusServer> peer;
    std::uint16_t port = 0;
    LinkProbe link;
};

TEST_F(ModbusPeer, ReadsTheDemoMapWithEveryTypeAndNineRequestsAPoll)
{
    start(DemoMap,
          {wr(1, 1, v::MaxDiameter) + "=600", wr(1, 2, v::ActualDiameter) + "=-15", station(1, v::StatusLamps) + "=31",
           wr(2, 1, v::MaxDiameter) + "=550", wr(3, 2, v::CutLength) + "=412.5", wr(4, 1, v::CutLength) + "=800",
           wr(4, 2, v::CutLength) + "=100000"});
    poll(demoMap());
    ASSERT_TRUE(link.waitForPolls(2, 10s));

    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{600}));
    EXPECT_EQ(value(wr(1, 2, v::ActualDiameter)), Variant(std::int16_t{-15}));
    EXPECT_EQ(value(station(1, v::StatusLamps)), Variant(std::int16_t{31}));
    EXPECT_EQ(value(wr(2, 1, v::MaxDiameter)), Variant(std::int16_t{550})) << "raw 5500, scale 0.1";
    EXPECT_EQ(value(wr(3, 2, v::CutLength)), Variant(412.5)) << "float32, high word first";
    EXPECT_EQ(value(wr(4, 1, v::CutLength)), Variant(std::int16_t{800})) << "int32, low word first";
    EXPECT_EQ(state(wr(1, 1, v::MaxDiameter)), ValueState::Good);
    // 100000 is an int32 the screen's 16-bit cut length cannot hold: bad, not wrapped.
    EXPECT_EQ(state(wr(4, 2, v::CutLength)), ValueState::Bad);
    EXPECT_EQ(link.reportsWith("100000 does not fit the screen's 16-bit value"), 1);

    EXPECT_EQ(link.counts().lastPoll, planReads(demoMap()).size());
}

TEST_F(ModbusPeer, WritesLandWhereTheMapSaysAndAreReadBack)
{
    start(DemoMap, {});
    poll(demoMap());
    ASSERT_TRUE(link.waitForPolls(1, 10s));

    link.write(wr(1, 1, v::MaxDiameter), Variant(std::int16_t{612}));
    EXPECT_EQ(raw(1, "holding", 0), 612);
    // The read-back is in the cache at once, before the next poll.
    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{612}));

    link.write(wr(2, 1, v::MaxDiameter), Variant(61.5));
    EXPECT_EQ(raw(2, "holding", 0), 615) << "the scale 0.1 is divided out";

    // Machine 4 keeps its cut lengths as int32, low word first, at holding 2..3.
    link.write(wr(4, 1, v::CutLength), Variant(std::int32_t{70000}));
    EXPECT_EQ(raw(4, "holding", 2), 70000 & 0xFFFF);
    EXPECT_EQ(raw(4, "holding", 3), 1);

    // Machine 3 takes the change signal as a coil.
    link.write(station(3, v::ChangeSignal), Variant(std::int16_t{1}));
    EXPECT_EQ(raw(3, "coil", 0), 1);

    // Nothing is sent for a value the register cannot hold; it is refused, so the screen keeps it.
    try {
        link.write(wr(1, 1, v::MaxDiameter), Variant(std::int32_t{40000}));
        ADD_FAILURE() << "40000 was taken for an int16";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
    }
    EXPECT_EQ(raw(1, "holding", 0), 612);
}

TEST_F(ModbusPeer, ARefusedRegisterMakesThatValueBadAloneAndIsReportedOnce)
{
    start(DemoMap, {wr(1, 1, v::MaxDiameter) + "=600"});
    poll(demoMap());
    ASSERT_TRUE(link.waitForPolls(1, 10s));

    const std::string refused = wr(1, 1, v::ArmUpper); // unit 1 holding 3
    peer->command("fail 1 holding 3");
    peer->command("set 1 holding 4 55");
    ASSERT_TRUE(link.waitFor([&] { return state(refused) == ValueState::Bad; }, 5s));
    // Its neighbours in the same request still follow the machine.
    ASSERT_TRUE(link.waitFor([&] { return value(wr(1, 1, v::ArmLower)) == Variant(std::int16_t{55}); }, 5s));
    EXPECT_EQ(state(wr(1, 1, v::MaxDiameter)), ValueState::Good);
    EXPECT_EQ(state(wr(1, 1, v::ArmLower)), ValueState::Good);
    ASSERT_TRUE(link.waitForPolls(5, 5s));
    EXPECT_EQ(link.reportsWith("exception 2 (illegal data address)"), 1) << ::testing::PrintToString(link.reports());
    EXPECT_TRUE(link.up()) << "a refused register is no broken link";

    // A write to it is refused with the machine's reason.
    try {
        link.write(refused, Variant(std::int16_t{70}));
        ADD_FAILURE() << "the write was not refused";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_NE(std::string(e.what()).find("exception 2"), std::string::npos) << e.what();
    }

    peer->command("heal 1 holding 3");
    EXPECT_TRUE(link.waitFor([&] { return state(refused) == ValueState::Good; }, 5s));
}

TEST_F(ModbusPeer, TheServerGoneMakesEveryValueStaleAndItsReturnGoodAgain)
{
    start(DemoMap, {wr(1, 1, v::MaxDiameter) + "=600"});
    const std::uint16_t fixed = port;
    poll(demoMap());
    ASSERT_TRUE(link.waitForPolls(1, 10s));

    peer.reset();
    ASSERT_TRUE(link.waitFor([&] { return state(wr(1, 1, v::MaxDiameter)) == ValueState::Stale; }, 2s));
    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{600})) << "the last value is kept";
    EXPECT_EQ(state(station(4, v::ChangerCount)), ValueState::Stale);
    // While it is down a write is refused at once and nothing is kept for later.
    const auto before = std::chrono::steady_clock::now();
    try {
        link.write(wr(1, 1, v::MaxDiameter), Variant(std::int16_t{612}));
        ADD_FAILURE() << "the write went through";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::LinkDown) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);

    start(DemoMap, {wr(1, 1, v::MaxDiameter) + "=590"}, fixed);
    ASSERT_TRUE(link.waitFor([&] { return state(wr(1, 1, v::MaxDiameter)) == ValueState::Good; }, 5s));
    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{590}));
    EXPECT_EQ(raw(1, "holding", 0), 590) << "the write made while it was down was not replayed";
    EXPECT_EQ(link.reportsWith("the link is down"), 1);
    EXPECT_EQ(link.reportsWith("the link is back"), 1);
    EXPECT_EQ(link.counts().connects, 2u);
}

TEST_F(ModbusPeer, ASlowServerNeverBlocksTheCaller)
{
    start(DemoMap, {});
    PollerSettings s = quick();
    s.responseTimeout = 1500ms;
    s.writeTimeout = 800ms;
    poll(demoMap(), s);
    ASSERT_TRUE(link.waitForPolls(1, 10s));

    // Reads are answered 1.2 s late: the write itself goes through, its read-back is late.
    peer->command("delay 1.2");
    raw(1, "holding", 0); // the peer takes its commands in order: the delay holds from here

    const auto before = std::chrono::steady_clock::now();
    try {
        link.write(wr(1, 1, v::MaxDiameter), Variant(std::int16_t{612}));
        ADD_FAILURE() << "the write was confirmed";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Timeout) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, 800ms);
    EXPECT_LT(took, 1100ms) << "the caller waits no longer than the write timeout";

    // Beyond the response timeout the values turn stale.
    peer->command("delay 3");
    EXPECT_TRUE(link.waitFor([&] { return state(wr(1, 1, v::MaxDiameter)) == ValueState::Stale; }, 8s));
    // Stopping the link does not wait for the slow server either.
    const auto stopping = std::chrono::steady_clock::now();
    link.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1600ms);
}

TEST_F(ModbusPeer, ValuesTheScreenCannotTakeAreBadAndReportedOnce)
{
    const std::string setpoint = wr(1, 1, v::MaxDiameter);
    const std::string map = writeMap(setpoint + ",1,holding,0,uint16,,\r\nhost.float,1,holding,1,float32,big,\r\n");
    start(map, {setpoint + "=40000"});
    poll(*loadTagMap(map).map);
    ASSERT_TRUE(link.waitForPolls(1, 10s));
    EXPECT_EQ(state(setpoint), ValueState::Bad) << "40000 is never shown as -25536";
    peer->command("set 1 holding 1 32704"); // 0x7FC0 0000: not a number
    ASSERT_TRUE(link.waitFor([&] { return state("host.float") == ValueState::Bad; }, 5s));
    ASSERT_TRUE(link.waitForPolls(3, 5s));
    EXPECT_EQ(link.reportsWith("40000 does not fit the screen's 16-bit value"), 1);
    EXPECT_EQ(link.reportsWith("not a finite number"), 1);

    peer->command("set 1 holding 0 700");
    EXPECT_TRUE(link.waitFor([&] { return value(setpoint) == Variant(std::int16_t{700}); }, 5s));
    EXPECT_EQ(state(setpoint), ValueState::Good);
}

// A poll reads the machine the screen shows: machine 1 of the demo map costs
// 2 requests instead of the 9 of all four. Another machine shown is read from
// the next poll on, and the values of the one no longer read turn stale,
// keeping their last values.
TEST_F(ModbusPeer, APollReadsOnlyTheMachineOnTheScreen)
{
    start(DemoMap, {wr(1, 1, v::MaxDiameter) + "=600", wr(2, 1, v::MaxDiameter) + "=550"});
    link.start(Endpoint{"127.0.0.1", port}, demoMap(), quick(), "WR1");
    ASSERT_TRUE(link.waitForPolls(2, 10s));
    EXPECT_EQ(link.counts().lastPoll, 2u) << "holding 0..20 and input 0..12 of unit 1";
    for (const std::string& name : v::refreshVariables("WR1"))
        EXPECT_EQ(link.shownState(name), ValueState::Good) << name;
    EXPECT_EQ(link.shownState(wr(2, 1, v::MaxDiameter)), ValueState::NeverReceived) << "machine 2 is not read";

    link.showMachine("WR2");
    ASSERT_TRUE(link.waitFor([&] { return link.shownState(wr(2, 1, v::MaxDiameter)) == ValueState::Good; }, 5s));
    EXPECT_EQ(value(wr(2, 1, v::MaxDiameter)), Variant(std::int16_t{550}));
    for (const std::string& name : v::refreshVariables("WR1"))
        EXPECT_EQ(link.shownState(name), ValueState::Stale) << name;
    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{600})) << "the last value is kept";
    ASSERT_TRUE(link.waitForPolls(2, 5s));
    EXPECT_EQ(link.counts().lastPoll, 2u);
    EXPECT_EQ(link.shownState(wr(1, 1, v::MaxDiameter)), ValueState::Stale) << "a later poll leaves it stale";
    EXPECT_TRUE(link.up());

    link.showMachine("");
    ASSERT_TRUE(link.waitFor([&] { return link.shownState(wr(1, 1, v::MaxDiameter)) == ValueState::Good; }, 5s));
    ASSERT_TRUE(link.waitForPolls(1, 5s));
    EXPECT_EQ(link.counts().lastPoll, planReads(demoMap()).size()) << "every machine again";
}

// A control that answers every request 2 s late is usable with a response
// timeout of 3 s from the link file, as the panel and dravon38-link read it:
// every value of the machine shown turns good.
TEST_F(ModbusPeer, AControlAnsweringTwoSecondsLateIsReadWithTheLinkFilesResponseTimeout)
{
    peer = std::make_unique<dravon38::test::ModbusServer>(
        dravon38::test::ModbusServer::Options{DemoMap, {wr(1, 1, v::MaxDiameter) + "=600"}, 0, 2.0});
    fs::create_directories(dir / "Parameter");
    std::ofstream(dir / "Parameter" / "Link.ini")
        << "[Link]\nUrl=" << peer->url() << "\nMapFile=" << DemoMap << "\nResponseTimeoutMilliseconds=3000\n";
    FileBasePathService paths(dir.string(), -1);
    LinkSettings settings;
    std::vector<std::string> problems;
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    ASSERT_TRUE(problems.empty()) << problems.front();
    const std::shared_ptr<MachineLink> machine = makeMachineLink(settings, nullptr);
    machine->showMachine("WR1");
    LinkVariables screen(machine);
    machine->start();

    const std::vector<std::string> names = v::refreshVariables("WR1");
    const bool allGood = dravon38::test::waitFor(
        [&] {
            return std::all_of(names.begin(), names.end(),
                               [&](const std::string& n) { return screen.state(n) == ValueState::Good; });
        },
        20s);
    ASSERT_TRUE(allGood) << screen.link().reason;
    EXPECT_EQ(screen.VariableLesen(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{600}));
    machine->stop();
}

// The example of the documentation: a map written with register numbers
// counted from 1 reads every value one register too far. The first setpoint
// shows the second's value, and the last variable of the block lies past the
// end of the machine's registers, which the machine refuses.
TEST_F(ModbusPeer, AMapShiftedByOneShowsItselfAgainstKnownRegisters)
{
    start(DemoMap, {wr(1, 1, v::MaxDiameter) + "=600", wr(1, 1, v::MinDiameter) + "=100"});
    std::string shifted;
    const TagMap demo = demoMap();
    for (const Tag& t : demo.tags()) {
        if (t.unit == 1)
            shifted += t.name + ",1," + std::string(tableName(t.table)) + "," + std::to_string(t.address + 1) + "," +
                       std::string(typeName(t.type)) + ",,\r\n";
    }
    const TagMapRead r = parseTagMap("name,unit,table,address,type,order,scale\r\n" + shifted);
    ASSERT_TRUE(r.map) << "nothing in a shifted map itself is malformed";
    poll(*r.map);
    ASSERT_TRUE(link.waitForPolls(1, 10s));
    EXPECT_EQ(value(wr(1, 1, v::MaxDiameter)), Variant(std::int16_t{100})) << "the minimum shows as the maximum";
    EXPECT_EQ(state(station(1, v::ChangeSignal)), ValueState::Bad);
    EXPECT_EQ(state(station(1, v::ChangerCount)), ValueState::Bad);
    EXPECT_EQ(link.reportsWith("unit 1 holding 21, line 22 of the map): exception 2 (illegal data address)"), 1)
        << ::testing::PrintToString(link.reports());
}

} // namespace
} // namespace dravon38::modbus
