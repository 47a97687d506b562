// A host's link to its machines through the public face alone
// (<dravon38/MachineLink.h>, out of the component library): opened from a URL
// or the file base's link file, with the panel's own variables beside it,
// against a broker of the test's own with dravon38-machine on it, and down
// with its reason whenever it cannot be made.
#include <dravon38/MachineLink.h>
#include <dravon38/VariableNames.h>
#include <dravon38/WriteOutcome.h>

#include "support/Processes.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace dravon38 {
namespace {

namespace fs = std::filesystem;
namespace names = variables;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// What the host's sink received, from the link's thread.
struct Sink {
    std::function<void(const LinkReport&)> function()
    {
        return [this](const LinkReport& r) {
            const std::lock_guard<std::mutex> l(mutex);
            reports.push_back(r);
        };
    }
    bool has(std::int32_t number)
    {
        const std::lock_guard<std::mutex> l(mutex);
        for (const LinkReport& r : reports)
            if (r.number == number)
                return true;
        return false;
    }
    std::string texts()
    {
        const std::lock_guard<std::mutex> l(mutex);
        std::string all;
        for (const LinkReport& r : reports)
            all += std::to_string(r.number) + " " + r.text + "\n";
        return all;
    }

    std::mutex mutex;
    std::vector<LinkReport> reports;
};

std::string contents(const fs::path& file)
{
    std::ifstream f(file);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct RefusedCase {
    const char* name;
    const char* url;      // of the options; empty: none
    const char* linkFile; // "Parameter\Link.ini", empty: none
    const char* reason;   // in the link's state, for the screen
    const char* report;   // in the sink, for the log
};

class ALinkThatCannotBeMade : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ALinkThatCannotBeMade, IsDownAndSaysWhy)
{
    test::DemoSourcesCopy base;
    if (*GetParam().linkFile)
        base.write("Parameter\\Link.ini", GetParam().linkFile);
    const fs::path secret = base.path() / "Parameter/Link.pw";
    std::ofstream(secret) << "s3cret\n";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::others_read);
    Sink sink;
    LinkOptions options;
    options.url = GetParam().url;
    options.fileBase = base.path();
    options.reports = sink.function();

    const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
    ASSERT_NE(link, nullptr);
    const LinkStatus status = link->status();
    EXPECT_FALSE(status.up);
    EXPECT_EQ(status.problem, LinkProblem::Refused);
    EXPECT_THAT(status.reason, HasSubstr(GetParam().reason));
    EXPECT_THAT(sink.texts(), HasSubstr(GetParam().report));
    EXPECT_THAT(sink.texts(), ::testing::Not(HasSubstr("s3cret")));

    // It never comes up by waiting, so nobody waits for it.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(link->waitForValues(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    const std::string setpoint = names::bobbinVariable("WR1", 1, names::MaxDiameter);
    EXPECT_EQ(link->valueStates()->state(setpoint), ValueState::NeverReceived);
    try {
        link->variables()->startWrite(setpoint, Variant(std::int16_t{600}))->result();
        ADD_FAILURE() << "a write went out on a link that is not there";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::LinkDown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ALinkThatCannotBeMade,
    ::testing::Values(
        RefusedCase{"NoUrlAnywhere", "", "", "no link URL", "30030 no link URL"},
        RefusedCase{"NotALinkUrl", "http://broker", "", "links of the kind 'http' are not known", "30030 links"},
        RefusedCase{"APasswordInTheUrl", "mqtt://panel:s3cret@broker", "", "carries no user or password",
                    "30030 a link URL carries no user or password"},
        // The screen names the file as the file base does, the log by its whole path.
        RefusedCase{"ATagMapThatIsNotThere", "modbus://127.0.0.1:1502", "[Link]\nMapFile=Parameter\\Missing.csv\n",
                    "Parameter\\Missing.csv", "Parameter/Missing.csv' refused"},
        RefusedCase{"APasswordFileEveryoneReads", "",
                    "[Link]\nUrl=mqtt://127.0.0.1:1\nUser=panel\nPasswordFile=Parameter\\Link.pw\n",
                    "can be read or written by every user", "can be read or written by every user"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST(MachineLinkHandle, KeepsThePanelsOwnVariablesBesideTheLink)
{
    test::DemoSourcesCopy base;
    base.write("Parameter\\Link.ini", "[Line]\nMachineCount=2\nDesignation2=PK7\n");
    Sink sink;
    LinkOptions options;
    options.url = "mqtt://127.0.0.1:" + std::to_string(test::freeLoopbackPort());
    options.fileBase = base.path();
    options.reports = sink.function();
    options.machine = 2;
    options.accessLevel = 4;
    options.resolution = 800;
    options.rightToLeft = true;
    const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
    VariablenDienst& v = *link->variables();

    EXPECT_EQ(v.VariableLesen(names::CurrentMachine), Variant(std::int16_t{2}));
    EXPECT_EQ(v.VariableLesen(names::AccessLevel), Variant(std::int16_t{4}));
    EXPECT_EQ(v.VariableLesen(names::Resolution), Variant(std::int16_t{800}));
    EXPECT_EQ(v.VariableLesen(names::MachineCount), Variant(std::int16_t{2}));
    EXPECT_EQ(v.VariableLesen(names::machineDesignation(1)), Variant("WR1"));
    EXPECT_EQ(v.VariableLesen(names::machineDesignation(2)), Variant("PK7"));
    EXPECT_EQ(link->valueStates()->state(names::AccessLevel), ValueState::Good) << "the panel's own, not the link's";
    // A host changes one for the next screen by writing it.
    v.VariableSchreiben(names::AccessLevel, Variant(std::int16_t{5}));
    EXPECT_EQ(v.VariableLesen(names::AccessLevel), Variant(std::int16_t{5}));
    // The machine's variables are the link's: nothing arrived, so a read fails.
    EXPECT_THROW(v.VariableLesen(names::bobbinVariable("PK7", 1, names::MaxDiameter)), std::exception);
}

TEST(MachineLinkHandle, ReachesTheMachinesOnABroker)
{
    test::DemoSourcesCopy base;
    test::Broker broker;
    test::Child machine({DRAVON38_MACHINE, "--link", broker.url()}, false);
    Sink sink;
    LinkOptions options;
    options.url = broker.url();
    options.fileBase = base.path();
    options.reports = sink.function();

    std::shared_ptr<VariablenDienst> variables;
    std::shared_ptr<ValueStates> states;
    const std::string setpoint = names::bobbinVariable("WR1", 1, names::MaxDiameter);
    {
        const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
        EXPECT_THAT(link->describe(), HasSubstr(broker.url()));
        ASSERT_TRUE(link->waitForValues(20s)) << machine.output() << sink.texts();
        EXPECT_TRUE(link->status().up);
        variables = link->variables();
        states = link->valueStates();
        EXPECT_EQ(states->state(setpoint), ValueState::Good);

        // A write goes to the machine and waits for its answer.
        writeAndWait(*variables, setpoint, Variant(std::int16_t{612}), blockingWriteWaiter());
        EXPECT_TRUE(test::waitFor([&] { return variables->VariableLesen(setpoint) == Variant(std::int16_t{612}); }))
            << "the machine's value did not come back";
    }
    // The handle stopped the link: what a screen still holds is stale, and sends nothing.
    EXPECT_FALSE(states->link().up);
    EXPECT_EQ(states->link().problem, LinkProblem::Stopped);
    EXPECT_EQ(states->state(setpoint), ValueState::Stale);
    EXPECT_THROW(writeAndWait(*variables, setpoint, Variant(std::int16_t{613}), blockingWriteWaiter()), WriteFailed);
}

TEST(MachineLinkHandle, ReportsGoToTheHostsSinkOrElseToTheFileBasesLog)
{
    const std::string nowhere = "mqtt://127.0.0.1:" + std::to_string(test::freeLoopbackPort());
    {
        test::DemoSourcesCopy base;
        Sink sink;
        LinkOptions options;
        options.url = nowhere;
        options.fileBase = base.path();
        options.reports = sink.function();
        const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
        EXPECT_TRUE(test::waitFor([&] { return sink.has(30011); })) << sink.texts();
        EXPECT_FALSE(fs::exists(base.path() / "Dravon38.log"));
    }
    {
        test::DemoSourcesCopy base;
        LinkOptions options;
        options.url = nowhere;
        options.fileBase = base.path();
        const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
        EXPECT_TRUE(
            test::waitFor([&] { return contents(base.path() / "Dravon38.log").find("30011") != std::string::npos; }));
    }
    {
        // A sink that throws is the host's fault: the link goes on and says so on standard error.
        test::DemoSourcesCopy base;
        LinkOptions options;
        options.url = nowhere;
        options.fileBase = base.path();
        int calls = 0;
        std::mutex m;
        options.reports = [&](const LinkReport&) {
            const std::lock_guard<std::mutex> l(m);
            ++calls;
            throw std::runtime_error("the host's log is full");
        };
        const std::unique_ptr<MachineLinkHandle> link = openMachineLink(options);
        EXPECT_TRUE(test::waitFor([&] {
            const std::lock_guard<std::mutex> l(m);
            return calls > 0;
        }));
        EXPECT_FALSE(link->status().up);
    }
}

} // namespace
} // namespace dravon38
