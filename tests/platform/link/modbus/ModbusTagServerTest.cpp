// The simulated line served over Modbus TCP through the demo map, read and
// written by mbpoll (a second, independent client) and by the Modbus link.
#include "platform/link/modbus/ModbusTagServer.h"
#include "platform/Conversions.h"
#include "platform/link/modbus/ModbusPoller.h"
#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include "LinkProbe.h"

#include <gtest/gtest.h>

#include <dravon38/VariableNames.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dravon38 {
namespace {

namespace v = dravon38::variables;
using namespace std::chrono_literals;
using modbus::test::LinkProbe;

const std::string DemoMap = std::string(DRAVON38_DATA_SOURCE) + "/Parameter/Modbus.csv";

modbus::TagMap demoMap()
{
    modbus::TagMapRead r = modbus::loadTagMap(DemoMap);
    if (!r.map)
        throw std::runtime_error(r.problems.front());
    return std::move(*r.map);
}

struct ToolRun {
    int status = -1;
    std::string out;
};

// mbpoll with its arguments; standard output and error together.
ToolRun mbpoll(const std::vector<std::string>& args)
{
    std::string command = "/usr/bin/mbpoll";
    for (const auto& a : args)
        command.append(" '").append(a).append("'");
    command.append(" 2>&1");
    ToolRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        r.out += buffer;
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The simulated line's store served through a tag map; the machines run on
// the wall clock between two requests, on the one thread that runs it.
class ModbusMachine {
public:
    ModbusMachine(modbus::TagMap map, SimulatorSettings settings)
        : simulator_(store_, std::move(settings)), server_(std::move(map), store_)
    {
    }
    std::uint16_t port() const noexcept { return server_.port(); }
    MemoryVariableStore& store() noexcept { return store_; }
    void onProblem(std::function<void(std::string_view)> report) { server_.onProblem = std::move(report); }
    void run(const std::atomic<bool>& stop)
    {
        auto last = std::chrono::steady_clock::now();
        while (!stop.load(std::memory_order_acquire)) {
            server_.serve(20ms);
            const auto passed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last);
            last += passed;
            simulator_.advance(passed);
        }
    }

private:
    MemoryVariableStore store_;
    MachineSimulator simulator_;
    modbus::ModbusTagServer server_;
};

// The line on a server thread of its own.
class ServedLine : public ::testing::Test {
protected:
    ServedLine() : machine(demoMap(), SimulatorSettings{})
    {
        machine.onProblem([this](std::string_view text) { problems.emplace_back(text); });
    }
    // The store is the server thread's from here on: a test seeds it before.
    void serve()
    {
        thread = std::thread([this] { machine.run(stop); });
    }
    ~ServedLine() override
    {
        link.stop();
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    // mbpoll's arguments for count registers of a unit from first on (no count: a write).
    std::vector<std::string> address(int unit, int first, int count, const char* type = "4")
    {
        std::vector<std::string> a{"-m", "tcp", "-a", std::to_string(unit),  "-0", "-1",
                                   "-t", type,  "-r", std::to_string(first), "-p", std::to_string(machine.port())};
        if (count > 0) {
            a.push_back("-c");
            a.push_back(std::to_string(count));
        }
        a.push_back("127.0.0.1");
        return a;
    }
    // Reads the store on the server thread's behalf once it is stopped.
    Variant held(const std::string& name)
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        return machine.store().value(name);
    }

    ModbusMachine machine;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<std::string> problems;
    LinkProbe link;
};

TEST_F(ServedLine, MbpollReadsTheSetpointsAtProtocolAddressesFromZero)
{
    serve();
    const ToolRun r = mbpoll(address(1, 0, 5));
    ASSERT_EQ(r.status, 0) << r.out;
    // The simulator's starting setpoints of bobbin 1: 600, 100, 400, 80, 20.
    EXPECT_NE(r.out.find("[0]: \t600"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[1]: \t100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[4]: \t20"), std::string::npos) << r.out;

    // Machine 3 keeps the cut length of bobbin 1 as a float, high word first (mbpoll's -B).
    std::vector<std::string> f = address(3, 2, 1, "4:float");
    f.insert(f.begin(), "-B");
    const ToolRun cut = mbpoll(f);
    ASSERT_EQ(cut.status, 0) << cut.out;
    EXPECT_NE(cut.out.find("[2]: \t400"), std::string::npos) << cut.out;
}

TEST_F(ServedLine, MbpollWritesASetpointIntoTheMachine)
{
    serve();
    std::vector<std::string> args = address(1, 5, 0);
    args.push_back("612");
    const ToolRun r = mbpoll(args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(held(v::bobbinVariable("WR1", 2, v::MaxDiameter)), Variant(std::int16_t{612}));
}

TEST_F(ServedLine, MbpollIsRefusedWhereTheMapHasNoRegister)
{
    serve();
    // Holding 21 of machine 1 lies just past its change signal.
    const ToolRun r = mbpoll(address(1, 20, 2));
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Illegal data address"), std::string::npos) << r.out;
    const ToolRun unit = mbpoll(address(9, 0, 1));
    EXPECT_NE(unit.status, 0) << unit.out;
}

TEST_F(ServedLine, ThePollerReadsEveryMachineAndItsWritesAreTakenOver)
{
    serve();
    link.start(modbus::Endpoint{"127.0.0.1", machine.port()}, demoMap());
    ASSERT_TRUE(link.waitForPolls(1, 10s));
    const std::string max = v::bobbinVariable("WR2", 1, v::MaxDiameter);
    EXPECT_EQ(link.entry(max).value, Variant(std::int16_t{600})) << "machine 2, scaled by 0.1";
    EXPECT_EQ(link.entry(v::bobbinVariable("WR3", 1, v::CutLength)).value, Variant(std::int16_t{400}));
    EXPECT_EQ(link.entry(v::bobbinVariable("WR4", 4, v::CutLength)).value, Variant(std::int16_t{800}));
    EXPECT_EQ(link.entry(v::bobbinVariable("WR1", 1, v::ActualDiameter)).state, ValueState::Good);

    // The screen's order: the setpoint, then the change signal (a coil on machine 3).
    link.write(max, Variant(std::int16_t{580}));
    link.write(v::stationVariable("WR2", v::ChangeSignal), Variant(std::int16_t{1}));
    link.write(v::bobbinVariable("WR3", 1, v::CutLength), Variant(412.5));
    link.write(v::stationVariable("WR3", v::ChangeSignal), Variant(std::int16_t{1}));
    // The machine takes them over with the change signal and keeps whole millimetres:
    // 412.5 becomes 412 (halves to even), which the next poll shows.
    const std::string cut = v::bobbinVariable("WR3", 1, v::CutLength);
    EXPECT_TRUE(link.waitFor([&] { return link.entry(cut).value == Variant(std::int16_t{412}); }, 5s))
        << ::testing::PrintToString(link.entry(cut).value);
    EXPECT_EQ(link.entry(max).value, Variant(std::int16_t{580}));
    EXPECT_EQ(held(v::stationVariable("WR3", v::ChangeSignal)), Variant(std::int16_t{0})) << "cleared by the machine";
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(ServedLine, AWriteTheMachineDoesNotKeepIsRefusedWithWhatItHolds)
{
    const std::string max = v::bobbinVariable("WR1", 1, v::MaxDiameter);
    // This machine keeps its maximum diameter at 700 at most.
    machine.store().onWrite = [&](std::string_view name, const Variant& value) {
        if (name == max && convert::toDouble(value) > 700)
            machine.store().set(name, Variant(std::int16_t{700}));
    };
    serve();
    link.start(modbus::Endpoint{"127.0.0.1", machine.port()}, demoMap());
    ASSERT_TRUE(link.waitForPolls(1, 10s));
    try {
        link.write(max, Variant(std::int16_t{900}));
        ADD_FAILURE() << "the write was confirmed";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_NE(std::string(e.what()).find("the machine holds 700 after 900 was written"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(link.entry(max).value, Variant(std::int16_t{700})) << "the cache shows what the machine holds";
}

// A server that takes every connection and drops it at once: the poller
// backs off as from one that refuses it, 0.5 s, then 1 s, then 2 s.
TEST(ModbusBackoff, ADroppingServerIsRetriedAfterWaitsThatDouble)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);

    LinkProbe link;
    std::vector<std::chrono::steady_clock::time_point> accepted;
    {
        link.start(modbus::Endpoint{"127.0.0.1", ntohs(at.sin_port)}, demoMap());
        const auto end = std::chrono::steady_clock::now() + 3200ms;
        pollfd p{listener, POLLIN, 0};
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(listener, nullptr, nullptr);
            accepted.push_back(std::chrono::steady_clock::now());
            ::close(c);
        }
        link.stop();
    }
    ::close(listener);
    ASSERT_EQ(accepted.size(), 3u) << "at 0, 0.5 and 1.5 s; the next would be at 3.5 s";
    EXPECT_NEAR(std::chrono::duration<double>(accepted[1] - accepted[0]).count(), 0.5, 0.2);
    EXPECT_NEAR(std::chrono::duration<double>(accepted[2] - accepted[1]).count(), 1.0, 0.2);
    EXPECT_EQ(link.reportsWith("the link is down"), 1) << "one outage, told once";
    EXPECT_EQ(link.counts().polls, 0u);
}

// One request as raw bytes over a socket of its own: the function code and
// the first byte after it of the answer (the exception code, or the byte
// count of a read), or -1 when none came within a second.
std::pair<int, int> rawRequest(std::uint16_t port, std::uint8_t unit, const std::vector<std::uint8_t>& pdu)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return {-1, -1};
    }
    const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
    std::vector<std::uint8_t> frame{
        0x12, 0x34, 0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), unit};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    ::send(s, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::uint8_t answer[260];
    std::size_t got = 0;
    pollfd p{s, POLLIN, 0};
    while (got < 9 && ::poll(&p, 1, 1000) > 0) {
        const ssize_t n = ::recv(s, answer + got, sizeof answer - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(s);
    if (got < 9)
        return {-1, -1};
    return {answer[7], answer[8]};
}

struct RawCase {
    const char* name;
    std::uint8_t unit;
    std::vector<std::uint8_t> pdu;
    int function; // of the answer: the request's, or it + 0x80 for an exception
    int code;     // exception code, or the byte count of a read
};
void PrintTo(const RawCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServedLineRaw : public ServedLine, public ::testing::WithParamInterface<RawCase> {};

TEST_P(ServedLineRaw, AnswersEveryRequestAndGoesOn)
{
    serve();
    const RawCase& c = GetParam();
    const auto [function, code] = rawRequest(machine.port(), c.unit, c.pdu);
    EXPECT_EQ(function, c.function);
    EXPECT_EQ(code, c.code);
    // Whatever came before, the next plain read is answered.
    EXPECT_EQ(rawRequest(machine.port(), 1, {0x03, 0, 0, 0, 2}), std::make_pair(0x03, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServedLineRaw,
    ::testing::Values(RawCase{"PlainRead", 1, {0x03, 0, 0, 0, 21}, 0x03, 42},
                      RawCase{"InputRegisters", 2, {0x04, 0, 0, 0, 13}, 0x04, 26},
                      RawCase{"HalfOfAThirtyTwoBitValue", 4, {0x03, 0, 3, 0, 1}, 0x03, 2},
                      RawCase{"CountZero", 1, {0x03, 0, 0, 0, 0}, 0x83, 3},
                      RawCase{"CountAbove125", 1, {0x03, 0, 0, 0, 126}, 0x83, 3},
                      RawCase{"PastTheMap", 1, {0x03, 0, 20, 0, 2}, 0x83, 2},
                      RawCase{"PastTheLastAddress", 1, {0x03, 0xFF, 0xFF, 0, 2}, 0x83, 2},
                      RawCase{"NoSuchUnit", 9, {0x03, 0, 0, 0, 1}, 0x83, 11},
                      RawCase{"SetpointAsAnInputRegister", 1, {0x04, 0, 20, 0, 1}, 0x84, 2},
                      RawCase{"WriteToAnUnmappedRegister", 1, {0x06, 0, 30, 0, 1}, 0x86, 2},
                      RawCase{"CoilValueNeitherOnNorOff", 3, {0x05, 0, 0, 0x12, 0x34}, 0x85, 3},
                      RawCase{"ByteCountDisagreesWithCount", 1, {0x10, 0, 0, 0, 2, 3, 0, 1, 0}, 0x90, 3},
                      RawCase{"CoilByteCountDisagrees", 3, {0x0F, 0, 0, 0, 9, 1, 0xFF}, 0x8F, 3},
                      RawCase{"UnknownFunction", 1, {0x2B, 0x0E, 1, 0}, 0xAB, 1},
                      // A frame that promises more bytes than come: the connection is dropped.
                      RawCase{"TruncatedFrame", 1, {0x10, 0, 0, 0, 100, 200, 1, 2}, -1, -1}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace dravon38
