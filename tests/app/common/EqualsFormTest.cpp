// Every tool as a user calls it with "--name=value": the same status and
// output as with "--name value", for calls that succeed and for calls the
// tool refuses over the value (which shows the value arrived where it belongs).
#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dravon38::test::ProcessRun;
using ::testing::HasSubstr;

// One word of a call: a command or file alone, or an option with its value.
using Word = std::vector<std::string>;

struct EqualsCase {
    const char* name;
    const char* program;
    std::vector<Word> words;
    int status;
    const char* shows; // in standard output, or else in standard error
};

class EqualsForm : public ::testing::TestWithParam<EqualsCase> {
protected:
    void SetUp() override
    {
        // A preset file with the rows of two machines, made by the tool itself.
        for (const std::vector<std::string>& call : {std::vector<std::string>{"create", db},
                                                     {"seed", db, "--machine", "WR1"},
                                                     {"seed", db, "--machine", "WR2"}})
            ASSERT_EQ(dravon38::test::runProgram(DRAVON38_PRESETS_TOOL, call, work.path()).status, 0);
    }
    // The words with the placeholders of the case filled in, spaced or joined by '='.
    std::vector<std::string> call(const std::vector<Word>& words, bool joined) const
    {
        std::vector<std::string> args;
        for (Word w : words) {
            for (std::string& part : w) {
                if (part == "DB")
                    part = db;
                else if (part == "CONFIG")
                    part = std::string(DRAVON38_FIXTURES) + "/config/base";
                else if (part == "NOWHERE")
                    part = (work.path() / "none").string();
            }
            if (joined && w.size() == 2)
                args.push_back(w[0] + "=" + w[1]);
            else
                args.insert(args.end(), w.begin(), w.end());
        }
        return args;
    }

    dravon38::test::TempFolder work;
    std::string db = (work.path() / "Dravon38.mdb").string();
};

TEST_P(EqualsForm, AnswersAsTheSpacedForm)
{
    const EqualsCase& c = GetParam();
    const ProcessRun spaced = dravon38::test::runProgram(c.program, call(c.words, false), work.path());
    const ProcessRun joined = dravon38::test::runProgram(c.program, call(c.words, true), work.path());
    EXPECT_EQ(spaced.status, c.status) << spaced.err;
    EXPECT_THAT(c.status == 0 ? spaced.out : spaced.err, HasSubstr(c.shows));
    // Standard error may carry the time of a report: what it says must be there in both.
    EXPECT_EQ(joined.status, spaced.status) << joined.err;
    EXPECT_EQ(joined.out, spaced.out);
    if (c.status != 0) {
        EXPECT_THAT(joined.err, HasSubstr(c.shows));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, EqualsForm,
    ::testing::Values(
        EqualsCase{"ConfigReadsMachineLevelAndResolution",
                   DRAVON38_CONFIG_TOOL,
                   {{"--base", "CONFIG"}, {"--machine", "2"}, {"--access-level", "5"}, {"--resolution", "1152"}},
                   0,
                   "F3.Bild=Standard\\F_Level_5_1024.gif"},
        EqualsCase{"ConfigRefusesAWrongNumber", DRAVON38_CONFIG_TOOL, {{"--machine", "two"}}, 2, "not 'two'"},
        EqualsCase{"PresetsListsOneMachine", DRAVON38_PRESETS_TOOL, {{"list"}, {"DB"}, {"--machine", "WR2"}}, 0, "WR2"},
        EqualsCase{
            "PresetsRefusesAPathAsName", DRAVON38_PRESETS_TOOL, {{"list"}, {"DB"}, {"--ocx", "../x"}}, 2, "not '../x'"},
        EqualsCase{"AuditTakesTheBase", DRAVON38_AUDIT_TOOL, {{"--base", "NOWHERE"}, {"verify"}}, 1, "is not a folder"},
        EqualsCase{
            "AuditRefusesAWrongTime", DRAVON38_AUDIT_TOOL, {{"--since", "2026-13"}, {"list"}}, 2, "not '2026-13'"},
        EqualsCase{"LinkTakesUrlAndWait",
                   DRAVON38_LINK_TOOL,
                   {{"--link", "mqtt://127.0.0.1:1"}, {"--wait", "0.2"}, {"read"}, {"x"}},
                   1,
                   "link down"},
        EqualsCase{"LinkRefusesAWrongWait",
                   DRAVON38_LINK_TOOL,
                   {{"--link", "mqtt://127.0.0.1:1"}, {"--wait", "soon"}, {"read"}},
                   2,
                   "--wait takes"},
        EqualsCase{"MachineRefusesAWrongList",
                   DRAVON38_MACHINE_TOOL,
                   {{"--link", "mqtt://127.0.0.1:1"}, {"--machines", "1,x"}},
                   2,
                   "--machines takes"},
        EqualsCase{"UsersTakesTheBase", DRAVON38_USERS_TOOL, {{"--base", "NOWHERE"}, {"list"}}, 1, "is not a folder"},
        EqualsCase{"UsersRefusesAWrongLevel", DRAVON38_USERS_TOOL, {{"add"}, {"anna"}, {"--level", "12"}}, 2, "12"},
        EqualsCase{"PanelRefusesAWrongResolution", DRAVON38_PANEL, {{"--resolution", "900"}}, 2, "--resolution"}),
    [](const ::testing::TestParamInfo<EqualsCase>& info) { return std::string(info.param.name); });

TEST(EqualsFormOfAServer, MachineServesWhatItWasGiven)
{
    dravon38::test::TempFolder work;
    const std::string url = "modbus://127.0.0.1:" + std::to_string(dravon38::test::freeLoopbackPort());
    dravon38::test::Child machine({DRAVON38_MACHINE_TOOL, "--serve=" + url, "--map=" DRAVON38_DEMO_MAP, "--machine=2"},
                                  true);
    const auto started = machine.readUntil("dravon38-machine: ");
    ASSERT_TRUE(started) << machine.output();
    EXPECT_THAT(*started, HasSubstr("of 1 machine(s) on " + url + ", tag map " DRAVON38_DEMO_MAP));
    machine.signal(SIGTERM);
    EXPECT_EQ(machine.wait(5s), 0) << machine.output();
}

} // namespace
