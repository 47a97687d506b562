/*
 * Checks the dravon38-trend tool against a small trend file whose samples are all known. The
 * fixture writes that file into a temporary file base before a test starts; run() then calls the
 * tool inside the test process with a fixed clock and captures both streams, so expected times and
 * line counts can be worked out by hand. A table of calls covers exit statuses and error texts.
 * The last tests go without the fixture and take a file that is no trend and the built program
 * itself.
 */
#include "app/trend/TrendTool.h"

#include "platform/files/Csv.h"
#include "platform/trend/TrendFile.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace dravon38;
using namespace dravon38::trend;
using dravon38::test::TempFolder;

namespace {

constexpr std::int64_t Now = 1'767'225'600'000; // 2026-01-01T00:00:00Z

// A file base whose trend holds three minutes of WR1 (machine 1): bobbin 1
// unwinding from 600 mm, bobbin 2 standing at 300 mm, bobbin 3 never seen;
// the last half minute of bobbin 4 stale.
class TrendToolTest : public testing::Test {
protected:
    // The members are built before this body runs, so base already has a folder for path() to
    // name. f goes out of scope at the end, and the tool opens the file for itself.
    TrendToolTest()
    {
        TrendFile f(path(), {});
        std::vector<MachineSample> samples;
        // Both ends are included: 180 000 ms in steps of 500 ms make 361 samples, on which the
        // counts in the export tests rest.
        for (std::int64_t t = Now - 180'000; t <= Now; t += 500) {
            TrendSample s;
            s.timeMs = t;
            s.machineNr = 1;
            const double seconds = static_cast<double>(t - (Now - 180'000)) / 1000.0;
            // Diameters are in tenths of a millimetre, so 6000 is 600 mm and 36e6 its square.
            // Material leaving at a steady rate takes the same amount off the squared diameter
            // each second, here 58 000; after 180 s 25.56e6 is left, about 505.6 mm.
            s.bobbin[0].diameter = {static_cast<std::int16_t>(std::lround(std::sqrt(36e6 - 58'000.0 * seconds))),
                                    ValueState::Good};
            s.bobbin[1].diameter = {3000, ValueState::Good};
            // The comparison is strict: the sample exactly 30 s before Now is still good, the 60
            // after it are stale.
            s.bobbin[3].diameter = {2000, t > Now - 30'000 ? ValueState::Stale : ValueState::Good};
            for (auto& b : s.bobbin) {
                // The limits are in whole millimetres, unlike the diameters: 100 here is 1000 in
                // tenths, whose square is the 1e6 in the time-to-empty sum.
                b.minDiameter = {100, ValueState::Good};
                b.maxDiameter = {600, ValueState::Good};
            }
            s.bobbin[2].diameter.state = ValueState::NeverReceived;
            s.splices = {2, ValueState::Good};
            s.lamps = {31, ValueState::Good};
            samples.emplace_back("WR1", s);
        }
        f.append(samples);
    }

    std::string path() const { return (base.path() / "Dravon38" / "Trend.db").string(); }

    // Returns the tool's exit status. Both streams are emptied first, so a test that calls run()
    // twice sees the second call's output alone. A later now makes the same samples look old.
    int run(std::vector<std::string> args, std::int64_t now = Now)
    {
        out.str({});
        err.str({});
        std::vector<std::string> all = {"--base", base.path().string()};
        all.insert(all.end(), args.begin(), args.end());
        return trendtool::run(all, out, err, FileBaseFolders::single({}), [now] { return now; });
    }

    TempFolder base;
    std::ostringstream out, err;
};

TEST_F(TrendToolTest, TimeToEmptyGivesEachSeenBobbin)
{
    ASSERT_EQ(run({"time-to-empty", "--machine", "1"}), 0) << err.str();
    const auto l = test::lines(out.str());
    // Bobbin 3 gets no line at all, while bobbins 2 and 4 keep theirs with a dash for what is not
    // known.
    ASSERT_EQ(l.size(), 3u) << out.str();
    // (36e6 - 58000 * 180 - 1e6) / 58000 / 60 = 7.06 min
    EXPECT_TRUE(l[0].starts_with("1 ")) << l[0];
    double d = 0, minutes = 0;
    // The leading 1 is matched as text and not counted, so 2 means that both numbers were read.
    ASSERT_EQ(std::sscanf(l[0].c_str(), "1 %lf %lf", &d, &minutes), 2) << l[0];
    EXPECT_NEAR(d, std::sqrt(36e6 - 58'000.0 * 180) / 10, 0.1);
    EXPECT_NEAR(minutes, 7.06, 0.1);
    EXPECT_NE(l[0].find(" \xC2\xB1"), std::string::npos) << l[0];
    EXPECT_EQ(l[1], "2 300.0 -") << "a standing bobbin";
    EXPECT_EQ(l[2], "4 - -") << "a bobbin whose values are not good now: no diameter either";
}

TEST_F(TrendToolTest, TimeToEmptyOfAnOldHistoryKnowsNothing)
{
    ASSERT_EQ(run({"time-to-empty"}, Now + 3'600'000), 0) << err.str();
    EXPECT_EQ(test::lines(out.str()), (std::vector<std::string>{}));
}

TEST_F(TrendToolTest, ExportWritesEverySampleWithItsStates)
{
    ASSERT_EQ(run({"export", "--csv", "-", "--since", "2025-12-31T23:59:50"}), 0) << err.str();
    const CsvText csv = parseCsv(out.str());
    ASSERT_EQ(csv.records.size(), 1u + 21u) << "a header and ten seconds at 2 Hz, both ends included";
    const auto& header = csv.records[0].fields;
    // With eight columns to a bobbin, bobbin n starts at 3 + (n - 1) * 8: 27 for bobbin 4, with
    // its state at 28.
    ASSERT_EQ(header.size(), 3u + 4 * 8 + 4);
    EXPECT_EQ(header[3], "diameter_mm_1");
    EXPECT_EQ(header[4], "diameter_mm_1_state");
    const auto& last = csv.records.back().fields;
    EXPECT_EQ(last[0], "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(last[1], "1");
    EXPECT_EQ(last[2], "WR1");
    EXPECT_EQ(last[4], "good");
    // Unlike time-to-empty, the export gives a stale value as it was stored and leaves it to the
    // state beside it to tell.
    EXPECT_EQ(last[3 + 3 * 8], "200.0");
    EXPECT_EQ(last[3 + 3 * 8 + 1], "stale");
    EXPECT_EQ(last[3 + 2 * 8 + 1], "never-received");
}

TEST_F(TrendToolTest, ExportToAFileIsWrittenWhole)
{
    const auto target = base.path() / "trend.csv";
    ASSERT_EQ(run({"export", "--csv", target.string(), "--machine", "WR1"}), 0) << err.str();
    EXPECT_EQ(parseCsv(test::contents(target)).records.size(), 1u + 361u);
    EXPECT_EQ(run({"export", "--csv", path()}), 1) << "never over the trend itself";
}

TEST_F(TrendToolTest, ReadsWhileThePanelWrites)
{
    // Stays open until the test ends, so the tool reads while a writer has the file open.
    TrendFile writer(path(), {});
    TrendSample s;
    s.timeMs = Now + 500;
    s.machineNr = 1;
    writer.append({{"WR1", s}});
    ASSERT_EQ(run({"export", "--csv", "-", "--since", "2026-01-01T00:00:00"}), 0) << err.str();
    // A header, the fixture's sample at Now and the one just added. The latter lies half a second
    // past the clock given to the tool and is exported all the same.
    EXPECT_EQ(parseCsv(out.str()).records.size(), 3u);
}

struct Call {
    // Becomes part of the test's name, for which GoogleTest wants letters, digits or underscores
    // and no duplicates.
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string said; // in the error output
};

class TrendToolCallTest : public TrendToolTest, public testing::WithParamInterface<Call> {};

TEST_P(TrendToolCallTest, ExitsAsTheCallDeserves)
{
    EXPECT_EQ(run(GetParam().args), GetParam().status) << err.str();
    EXPECT_NE(err.str().find(GetParam().said), std::string::npos) << err.str();
}

// Status 2 stands for a call that is wrong as written, status 1 for a well-formed one that finds
// no such machine or no trend file.
INSTANTIATE_TEST_SUITE_P(
    Calls, TrendToolCallTest,
    testing::Values(Call{"NoCommand", {}, 2, "no command given"},
                    Call{"UnknownCommand", {"list"}, 2, "unknown command 'list'"},
                    Call{"UnknownOption", {"time-to-empty", "--fast"}, 2, "unknown option '--fast'"},
                    Call{"ExportWithoutCsv", {"export"}, 2, "export needs --csv FILE"},
                    Call{"CsvWithoutExport", {"time-to-empty", "--csv", "-"}, 2, "--csv belongs to export"},
                    Call{"SinceNoTime", {"export", "--csv", "-", "--since", "2026-13-01"}, 2, "is no time"},
                    Call{"SinceGarbled", {"export", "--csv", "-", "--since", "yesterday"}, 2, "--since needs"},
                    Call{"MachineZero", {"time-to-empty", "--machine", "0"}, 2, "--machine needs"},
                    Call{"MachineWithoutValue", {"time-to-empty", "--machine"}, 2, "--machine needs a value"},
                    Call{"NoSuchMachineNumber", {"time-to-empty", "--machine", "3"}, 1, "No machine 3"},
                    Call{"NoSuchDesignation", {"time-to-empty", "--machine", "WR9"}, 1, "No machine WR9"},
                    Call{"OcxClimbingOut", {"--ocx", "../x", "time-to-empty"}, 2, "--ocx needs a plain file name"},
                    Call{"NoTrendFile", {"--ocx", "Other", "time-to-empty"}, 1, "not found"}),
    [](const testing::TestParamInfo<Call>& info) { return info.param.name; });

TEST(TrendToolFileTest, AFileOfSomethingElseIsRefused)
{
    TempFolder base;
    // The file has the name and place of a trend, so the refusal has to come from its content.
    base.write("Dravon38/Trend.db", "not a database at all, but long enough to be taken for one by nobody");
    std::ostringstream out, err;
    EXPECT_EQ(trendtool::run({"--base", base.path().string(), "time-to-empty"}, out, err), 1);
    EXPECT_NE(err.str().find("is not an SQLite file of a trend"), std::string::npos) << err.str();
}

TEST(TrendToolProgramTest, SaysItsVersionAndHelpAndTakesEqualsForms)
{
    TempFolder work;
    const auto version = test::runProgram(DRAVON38_TREND_TOOL, {"--version"}, work.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("dravon38-trend ")) << version.out;
    const auto help = test::runProgram(DRAVON38_TREND_TOOL, {"--help"}, work.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("time-to-empty"), std::string::npos);
    const auto wrong =
        test::runProgram(DRAVON38_TREND_TOOL, {"--base=" + work.path().string(), "--machine=x"}, work.path());
    // Both options were understood with an equals sign: the complaint is about the missing
    // command, not about an option.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("no command given"), std::string::npos) << wrong.err;
}

} // namespace
