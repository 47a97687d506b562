#include "platform/files/LogFileErrorReporter.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace dravon38 {
namespace {

// A stream buffer that takes nothing: every write sets badbit, which the
// stream then throws.
struct KeinPlatz : std::streambuf {};

using namespace std::chrono;

// 2024-02-29 23:59:58.007 UTC: a leap day, late enough that a local-time or
// rounding slip shows in the date.
const system_clock::time_point zeitpunkt = sys_days{2024y / February / 29} + 23h + 59min + 58s + 7ms;

std::string inhalt(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFileErrorReporter, AppendsOneLinePerReportToFileAndStream)
{
    test::TempFolder base;
    const auto log = base.path() / "Dravon38.log";
    std::ostringstream stream;
    LogFileErrorReporter melder(log, &stream, [] { return zeitpunkt; });

    melder.ErrMessage(1001, "Process variable 'x' is not known", "VariablenDienst", "WerteLesen", true);
    melder.ErrMessage(-2147217900.5, "Syntax", "PresetDatabase", "INI_Datenbank_Einlesen", false);
    melder.CloseMe();

    const std::string erwartet =
        "2024-02-29T23:59:58.007Z\tWerteLesen\t1001\tProcess variable 'x' is not known\t"
        "VariablenDienst\tTrue\n"
        "2024-02-29T23:59:58.007Z\tINI_Datenbank_Einlesen\t-2147217900.5\tSyntax\tPresetDatabase\tFalse\n";
    EXPECT_EQ(inhalt(log), erwartet);
    EXPECT_EQ(stream.str(), erwartet);
}

TEST(LogFileErrorReporter, KeepsEachReportOnOneLine)
{
    const std::string zeile = LogFileErrorReporter::zeile(zeitpunkt, 13, "Type\r\nmismatch\tin \x1b[2Jfield",
                                                          "Quelle\n", "Sollwert_MouseDown", true);
    EXPECT_EQ(zeile, "2024-02-29T23:59:58.007Z\tSollwert_MouseDown\t13\tType\\x0D\\x0Amismatch\\x09in "
                     "\\x1B[2Jfield\tQuelle\\x0A\tTrue");
}

// Whatever is wrong with the log file, the report still reaches the stream
// and nothing is thrown at the procedure that reported.
TEST(LogFileErrorReporter, ReportsToStreamWhenLogFileCannotBeWritten)
{
    test::TempFolder base;
    std::filesystem::create_directory(base.path() / "Dravon38.log");
    for (const auto& log : {base.path() / "Dravon38.log", base.path() / "missing" / "Dravon38.log"}) {
        std::ostringstream stream;
        LogFileErrorReporter melder(log, &stream, [] { return zeitpunkt; });
        melder.ErrMessage(53, "File not found", "Dravon38", "OpenIni", true);
        EXPECT_NE(stream.str().find("\tOpenIni\t53\t"), std::string::npos) << log;
    }
    EXPECT_TRUE(std::filesystem::is_directory(base.path() / "Dravon38.log"));
}

// A link or a FIFO planted under the log's name never receives a line (nor
// blocks the reporter); the report still reaches the stream.
TEST(LogFileErrorReporter, NeverWritesThroughLinkOrIntoFifo)
{
    test::TempFolder base;
    test::TempFolder outside;
    const auto target = outside.write("victim.txt", "untouched\n");
    std::filesystem::create_symlink(target, base.path() / "Dravon38.log");
    std::filesystem::create_symlink(outside.path() / "new.txt", base.path() / "Dangling.log");
    ASSERT_EQ(::mkfifo((base.path() / "Fifo.log").c_str(), 0644), 0);

    for (const char* name : {"Dravon38.log", "Dangling.log", "Fifo.log"}) {
        std::ostringstream stream;
        LogFileErrorReporter melder(base.path() / name, &stream, [] { return zeitpunkt; });
        melder.ErrMessage(76, "Path not found", "PfadDienst", "HoleDateiNamen", true);
        EXPECT_NE(stream.str().find("\tHoleDateiNamen\t76\t"), std::string::npos) << name;
    }
    EXPECT_EQ(inhalt(target), "untouched\n");
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "new.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(base.path() / "Dravon38.log"));
}

// The log never grows past its size: it is renamed to ".1", older ones move
// on, the oldest is dropped, and every line lands whole in one file.
TEST(LogFileErrorReporter, RotatesAtItsSizeKeepingTheNewestFiles)
{
    test::TempFolder base;
    const auto log = base.path() / "Dravon38.log";
    const std::string one = LogFileErrorReporter::zeile(zeitpunkt, 1001, "x", "VariablenDienst", "WerteLesen", false);
    const std::uintmax_t line = one.size() + 1;
    LogFileErrorReporter melder(log, nullptr, [] { return zeitpunkt; }, {10 * line, 2});
    for (int i = 0; i < 45; ++i)
        melder.ErrMessage(1001, "x", "VariablenDienst", "WerteLesen", false);

    EXPECT_EQ(std::filesystem::file_size(log), 5 * line);
    EXPECT_EQ(std::filesystem::file_size(base.path() / "Dravon38.log.1"), 10 * line);
    EXPECT_EQ(std::filesystem::file_size(base.path() / "Dravon38.log.2"), 10 * line);
    EXPECT_FALSE(std::filesystem::exists(base.path() / "Dravon38.log.3"));
}

// The panel's screen reports on the GUI thread and its link on its own, both
// into the one log: across rotations no line is lost, none is written twice
// or cut, and the old logs .1 to .3 each hold what they held when rotated.
TEST(LogFileErrorReporter, TwoThreadsAcrossRotationsLoseNoLine)
{
    const std::string probe = LogFileErrorReporter::zeile(zeitpunkt, 1, "screen 0000", "Dravon38", "WerteLesen", false);
    const LogRotation small{60 * (probe.size() + 1), 3};
    constexpr int perThread = 100; // four files of 60 lines hold both threads' 200
    auto text = [](const char* who, int i) {
        char t[16];
        std::snprintf(t, sizeof t, "%s %04d", who, i);
        return std::string(t);
    };
    // A race shows in some rounds only; twenty rounds of three rotations each find it.
    for (int round = 0; round < 20; ++round) {
        test::TempFolder base;
        const auto log = base.path() / "Dravon38.log";
        auto reportFrom = [&](const char* who) {
            LogFileErrorReporter reporter(
                log, nullptr, [] { return zeitpunkt; }, small);
            for (int i = 0; i < perThread; ++i)
                reporter.ErrMessage(1, text(who, i), "Dravon38", "WerteLesen", false);
        };
        std::thread link(reportFrom, "link__");
        reportFrom("screen");
        link.join();

        std::multiset<std::string> lines;
        for (const char* suffix : {"", ".1", ".2", ".3"}) {
            std::ifstream in(base.path() / ("Dravon38.log" + std::string(suffix)));
            for (std::string l; std::getline(in, l);)
                lines.insert(l);
        }
        ASSERT_EQ(lines.size(), 2u * perThread) << "round " << round;
        for (const char* who : {"screen", "link__"})
            for (int i = 0; i < perThread; ++i)
                ASSERT_EQ(lines.count(
                              LogFileErrorReporter::zeile(zeitpunkt, 1, text(who, i), "Dravon38", "WerteLesen", false)),
                          1u)
                    << text(who, i) << " in round " << round;
    }
}

TEST(LogFileErrorReporter, WritesLogWhenStreamThrows)
{
    test::TempFolder base;
    const auto log = base.path() / "Dravon38.log";
    KeinPlatz puffer;
    std::ostream kaputt(&puffer);
    kaputt.exceptions(std::ios::badbit);
    LogFileErrorReporter melder(log, &kaputt, [] { return zeitpunkt; });
    melder.ErrMessage(5, "Invalid procedure call", "Dravon38", "PosObjekt", true);
    melder.CloseMe();
    LogFileErrorReporter ohneStream(log, nullptr, [] { return zeitpunkt; });
    ohneStream.ErrMessage(6, "Overflow", "Dravon38", "HoleAufloesung", true);
    EXPECT_EQ(inhalt(log), "2024-02-29T23:59:58.007Z\tPosObjekt\t5\tInvalid procedure call\tDravon38\tTrue\n"
                           "2024-02-29T23:59:58.007Z\tHoleAufloesung\t6\tOverflow\tDravon38\tTrue\n");
}

TEST(LogFileErrorReporter, WritesTimeInUtcWithMilliseconds)
{
    const auto zeile = LogFileErrorReporter::zeile(sys_days{1999y / December / 31} + 999ms, 0, "", "", "P", false);
    EXPECT_EQ(zeile, "1999-12-31T00:00:00.999Z\tP\t0\t\t\tFalse");
}

} // namespace
} // namespace dravon38
