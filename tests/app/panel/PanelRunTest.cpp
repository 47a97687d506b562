// dravon38-panel as an operator starts it, on the demo file base and on
// copies of it with a fault: it draws its screen and exits cleanly every time.
#include "platform/audit/AuditFile.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace dravon38::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

struct BaseCase {
    const char* name;
    std::function<void(const fs::path& base)> spoil; // what is done to the copy of the demo base
};

void PrintTo(const BaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelOnFileBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(PanelOnFileBase, DrawsItsScreenAndExitsCleanly)
{
    TempFolder work;
    const fs::path base = work.path() / "base";
    fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
    GetParam().spoil(base);
    const fs::path shot = work.path() / "screen.png";

    const ProcessRun r = runProgram(
        DRAVON38_PANEL, {"--base", base.string(), "--screenshot", shot.string(), "--ticks", "3"}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << "no screenshot";
}

INSTANTIATE_TEST_SUITE_P(
    Bases, PanelOnFileBase,
    ::testing::Values(BaseCase{"DemoBase", [](const fs::path&) {}},
                      BaseCase{"WithoutPresetFile", [](const fs::path& b) { fs::remove(b / "Dravon38/Dravon38.mdb"); }},
                      BaseCase{"PresetFileNoDatabase",
                               [](const fs::path& b) { write(b / "Dravon38/Dravon38.mdb", "not a database"); }},
                      BaseCase{"GarbledConfiguration",
                               [](const fs::path& b) {
                                   write(b / "Parameter/Program.ini", std::string("\x00\xff[Machine1\nBobbin1=", 20));
                                   write(b / "Dravon38/Dravon38.ini", "[Footer\nF1=\xff\xfe");
                               }},
                      BaseCase{"WithoutPictures", [](const fs::path& b) { fs::remove_all(b / "Standard"); }},
                      BaseCase{"WithoutLanguageTexts", [](const fs::path& b) { fs::remove_all(b / "Languages"); }},
                      BaseCase{"EmptyFolder",
                               [](const fs::path& b) {
                                   fs::remove_all(b);
                                   fs::create_directory(b);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Panel, KeepsItsAuditTrailAndShowsItOnKeySeven)
{
    TempFolder work;
    const fs::path base = work.path() / "base";
    fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
    fs::remove(base / "Dravon38/Audit.db");
    const fs::path shot = work.path() / "changes.png";

    const ProcessRun r = runProgram(
        DRAVON38_PANEL,
        {"--base", base.string(), "--panel-id", "line3-left", "--press-key", "7", "--screenshot", shot.string()},
        work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << "no screenshot";
    const auto entries =
        audit::AuditFile((base / "Dravon38/Audit.db").string(), audit::AuditFile::Mode::Read, std::chrono::seconds(1))
            .read({});
    ASSERT_EQ(entries.size(), 1u) << "the show reads the parameter set";
    EXPECT_EQ(entries[0].record.action, "presets-reload");
    EXPECT_EQ(entries[0].record.panel, "line3-left");
    EXPECT_FALSE(entries[0].record.host.empty());
}

TEST(Panel, ATrailThatIsNoDatabaseIsReportedOnceAndLeftAsItIs)
{
    TempFolder work;
    const fs::path base = work.path() / "base";
    fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
    write(base / "Dravon38/Audit.db", "not a database");
    const fs::path shot = work.path() / "changes.png";

    // Key 7 reads the trail as well: the view says it cannot, and the panel goes on.
    const ProcessRun r = runProgram(
        DRAVON38_PANEL, {"--base", base.string(), "--press-key", "7", "--screenshot", shot.string()}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(contents(base / "Dravon38/Audit.db"), "not a database");
    EXPECT_THAT(r.err, ::testing::HasSubstr("is not an SQLite file of an audit trail"));
}

TEST(Panel, SaysItsVersion)
{
    TempFolder work;
    const ProcessRun r = runProgram(DRAVON38_PANEL, {"--version"}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, ::testing::StartsWith("dravon38-panel " DRAVON38_VERSION));
}

} // namespace
} // namespace dravon38::test
