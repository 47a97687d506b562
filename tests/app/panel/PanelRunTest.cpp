// dravon38-panel as an operator starts it, on the demo file base and on
// copies of it with a fault: it draws its screen and exits cleanly every time.
#include "platform/audit/AuditFile.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdlib.h>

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
                      BaseCase{"ProgramIniAboveOneMebibyte",
                               [](const fs::path& b) {
                                   write(b / "Parameter/Program.ini",
                                         "[Machine1]\r\nBobbin1=TRUE\r\n" + std::string(2 << 20, ';'));
                               }},
                      BaseCase{"ProgramIniSavedAsUnicodeWithOldLineEnds",
                               [](const fs::path& b) {
                                   std::string utf16 = "\xFF\xFE";
                                   for (char c : std::string("[Machine1]\rBobbin1=TRUE\x1A\rBobbinSym1=0b1\r"))
                                       utf16.append({c, '\0'});
                                   write(b / "Parameter/Program.ini", utf16);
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
    // Other runs of the panel on the demo base may have left a trail there.
    for (const char* file : {"Audit.db", "Audit.db-wal", "Audit.db-shm"})
        fs::remove(base / "Dravon38" / file);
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

// The panel on a machine behind a link held in memory, in the states an
// operator meets: the screen is drawn and the panel exits cleanly, and OK on
// a link that refuses brings one message, drawn into the picture.
TEST(Panel, RunsOnASimulatedLinkAndShowsARefusedWrite)
{
    TempFolder work;
    // A copy: the panel writes its log and audit trail into its file base,
    // and other tests copy the demo base at the same time.
    const fs::path base = work.path() / "base";
    fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
    for (const char* state : {"down", "never", "no-answer"}) {
        const fs::path shot = work.path() / (std::string(state) + ".png");
        const ProcessRun r = runProgram(DRAVON38_PANEL,
                                        {"--base", base.string(), "--simulate-link", state, "--resolution", "800",
                                         "--screenshot", shot.string(), "--ticks", "2"},
                                        work.path());
        EXPECT_EQ(r.status, 0) << state << ": " << r.err;
        EXPECT_TRUE(fs::exists(shot)) << state;
    }
    const fs::path shot = work.path() / "refused.png";
    const ProcessRun r = runProgram(DRAVON38_PANEL,
                                    {"--base", base.string(), "--simulate-link", "refuse", "--press-field", "1",
                                     "--type", "4 5 0 Return F10", "--show-messages", "--screenshot", shot.string()},
                                    work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("message: Not written to the machine:\nBobbin 1, Max. diameter [mm] 450: "
                                            "refused by the machine: simulated refusal"));
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
}

// Qt's own scaling (a scale factor, a desktop of 120 dots per inch) leaves the
// panel's pixels alone: the screenshot is the panel's size and the same picture.
struct QtScale {
    const char* name;
    const char* variable;
    const char* value;
};

void PrintTo(const QtScale& c, std::ostream* os)
{
    *os << c.name;
}

class PanelUnderQtScaling : public ::testing::TestWithParam<QtScale> {};

TEST_P(PanelUnderQtScaling, DrawsTheSamePixelsAsWithout)
{
    TempFolder work;
    const fs::path base = work.path() / "base"; // a copy, for the same reason as above
    fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
    const auto shoot = [&](const char* file) {
        const fs::path shot = work.path() / file;
        const ProcessRun r = runProgram(DRAVON38_PANEL,
                                        {"--base", base.string(), "--resolution", "1024", "--screenshot", shot.string(),
                                         "--ticks", "2", "--press-field", "22"},
                                        work.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
    };
    const QImage plain = shoot("plain.png");
    ASSERT_EQ(::setenv(GetParam().variable, GetParam().value, 1), 0);
    const QImage scaled = shoot("scaled.png");
    ::unsetenv(GetParam().variable);

    ASSERT_EQ(scaled.size(), QSize(1024, 768));
    ASSERT_EQ(plain.size(), QSize(1024, 768));
    // Below the header band, whose clock may turn to the next minute between the two runs.
    int differing = 0;
    for (int y = 80; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += plain.pixel(x, y) != scaled.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelUnderQtScaling,
                         ::testing::Values(QtScale{"ScaleFactor", "QT_SCALE_FACTOR", "1.25"},
                                           QtScale{"DesktopOf120Dpi", "QT_FONT_DPI", "120"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Panel, SaysItsVersion)
{
    TempFolder work;
    const ProcessRun r = runProgram(DRAVON38_PANEL, {"--version"}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, ::testing::StartsWith("dravon38-panel " DRAVON38_VERSION));
}

} // namespace
} // namespace dravon38::test
