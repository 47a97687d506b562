// dravon38-panel as an operator starts it, on the demo file base and on
// copies of it with a fault: it draws its screen and exits cleanly every time,
// leaves nothing outside its file base touched, and keeps its log short.
#include "platform/audit/AuditFile.h"
#include "support/ProcessRun.h"
#include "support/ReadOnlyFolder.h"
#include "support/SpecialFiles.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A copy of the built demo base to run the panel on. A run writes its log and
// its audit trail into its base: on the built base they would reach every
// later copy, and a copy made while a run writes could miss a file. What runs
// leave there is not copied, and no test here runs on the built base itself.
fs::path demoBaseCopy(const fs::path& to)
{
    const fs::path from = DRAVON38_DEMO_BASE;
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.find(".log") != std::string::npos || name.starts_with("Audit.db"))
            continue;
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory())
            fs::create_directories(target);
        else
            fs::copy_file(it->path(), target);
    }
    return to;
}

void cutInHalf(const fs::path& file)
{
    fs::resize_file(file, fs::file_size(file) / 2);
}

std::string w16(int v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A key picture of about 63 x 72 pixels whose window is 2 x 32767 units, with
// one text record: its text came out 14,000 times wider than high and Qt's
// glyph cache brought the panel down while it painted the footer.
std::string stretchedTextMetafile()
{
    const auto record = [](int function, const std::string& params) {
        return w16(static_cast<int>(3 + params.size() / 2)) + w16(0) + w16(function) + params;
    };
    const std::string records =
        record(0x020C, w16(32767) + w16(2)) +
        record(0x02FB, w16(200) + std::string(6, '\0') + w16(400) + std::string(8, '\0') + "Sans" + w16(0)) +
        record(0x012D, w16(0)) + record(0x0A32, w16(0) + w16(0) + w16(5) + w16(0) + "Hello" + std::string(1, '\0')) +
        record(0x0000, "");
    std::string head;
    std::uint16_t checksum = 0;
    for (int word : {0xCDD7, 0x9AC6, 0, 0, 0, 880, 1000, 1395, 0, 0}) {
        head += w16(word);
        checksum ^= static_cast<std::uint16_t>(word);
    }
    return head + w16(checksum) + w16(1) + w16(9) + w16(0x0300) + w16(static_cast<int>(9 + records.size() / 2)) +
           w16(0) + w16(1) + w16(20) + w16(0) + w16(0) + records;
}

// What a case does to its copy of the demo base, and to a folder beside it
// that stands for the rest of the machine's disk.
struct Spoiled {
    fs::path base, outside;
};

struct BaseCase {
    const char* name;
    std::function<void(const Spoiled&)> spoil;
    std::function<void(const Spoiled&, const ProcessRun&)> check = {}; // besides a clean exit and a screenshot
};

void PrintTo(const BaseCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const resolutions[] = {"800", "1024", "1280"};

std::string logOf(const Spoiled& s)
{
    return contents(s.base / "Dravon38.log");
}

class PanelOnFileBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(PanelOnFileBase, DrawsItsScreenAndExitsCleanly)
{
    TempFolder work;
    const Spoiled s{work.path() / "base", work.path() / "outside"};
    demoBaseCopy(s.base);
    fs::create_directory(s.outside);
    GetParam().spoil(s);
    const fs::path shot = work.path() / "screen.png";

    const ProcessRun r = runProgram(
        DRAVON38_PANEL, {"--base", s.base.string(), "--screenshot", shot.string(), "--ticks", "3"}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << "no screenshot";
    if (GetParam().check)
        GetParam().check(s, r);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, PanelOnFileBase,
    ::testing::Values(
        BaseCase{"DemoBase", [](const Spoiled&) {},
                 [](const Spoiled& s, const ProcessRun&) {
                     // A clean base reports nothing; the log holds the trail's anchors alone, at
                     // the start (no entry yet) and at the stop (the parameter set's reload).
                     const auto log = lines(logOf(s));
                     ASSERT_EQ(log.size(), 2u) << logOf(s);
                     EXPECT_THAT(log[0], ::testing::HasSubstr("\tAuditAnchor\t3105\tAnchor of the audit trail "
                                                              "Dravon38\\Audit.db: entry 0, hash \tAuditTrail\t"));
                     EXPECT_THAT(log[1], ::testing::HasSubstr("\tAuditAnchor\t3105\tAnchor of the audit trail "
                                                              "Dravon38\\Audit.db: entry 1, hash "));
                 }},
        BaseCase{"WithoutPresetFile", [](const Spoiled& s) { fs::remove(s.base / "Dravon38/Dravon38.mdb"); }},
        BaseCase{"PresetFileNoDatabase",
                 [](const Spoiled& s) { write(s.base / "Dravon38/Dravon38.mdb", "not a database"); }},
        BaseCase{"GarbledConfiguration",
                 [](const Spoiled& s) {
                     write(s.base / "Parameter/Program.ini", std::string("\x00\xff[Machine1\nBobbin1=", 20));
                     write(s.base / "Dravon38/Dravon38.ini", "[Footer\nF1=\xff\xfe");
                 }},
        BaseCase{"ProgramIniAboveOneMebibyte",
                 [](const Spoiled& s) {
                     write(s.base / "Parameter/Program.ini",
                           "[Machine1]\r\nBobbin1=TRUE\r\n" + std::string(2 << 20, ';'));
                 }},
        BaseCase{"ProgramIniSavedAsUnicodeWithOldLineEnds",
                 [](const Spoiled& s) {
                     std::string utf16 = "\xFF\xFE";
                     for (char c : std::string("[Machine1]\rBobbin1=TRUE\x1A\rBobbinSym1=0b1\r"))
                         utf16.append({c, '\0'});
                     write(s.base / "Parameter/Program.ini", utf16);
                 }},
        BaseCase{"ProgramIniIsAFolder",
                 [](const Spoiled& s) {
                     fs::remove(s.base / "Parameter/Program.ini");
                     fs::create_directories(s.base / "Parameter/Program.ini/x");
                 }},
        BaseCase{"WithoutPictures", [](const Spoiled& s) { fs::remove_all(s.base / "Standard"); }},
        BaseCase{"WithoutLanguageTexts", [](const Spoiled& s) { fs::remove_all(s.base / "Languages"); }},
        BaseCase{"GarbledLanguageFile",
                 [](const Spoiled& s) {
                     write(s.base / "Languages/en.ini",
                           std::string("\xFF\xFE[Dravon38\n\0\0=", 16) + std::string(100000, '=') + "\n[]\n=x\n");
                 }},
        // Cut in half, the background would show half black, hiding what is drawn on it.
        BaseCase{"TruncatedPictures",
                 [](const Spoiled& s) {
                     for (const char* r : resolutions) {
                         cutInHalf(s.base / ("Dravon38/Dravon38_" + std::string(r) + ".bmp"));
                         cutInHalf(s.base / ("Standard/F_Exit_" + std::string(r) + ".gif"));
                     }
                 },
                 [](const Spoiled&, const ProcessRun& r) {
                     EXPECT_THAT(r.err, ::testing::HasSubstr("Dravon38_1024.bmp' can not be loaded !"));
                     EXPECT_THAT(r.err, ::testing::HasSubstr("F_Exit_1024.gif' can not be loaded !"));
                 }},
        BaseCase{"HostileMetafiles",
                 [](const Spoiled& s) {
                     for (const char* r : resolutions)
                         write(s.base / ("Standard/F_Exit_" + std::string(r) + ".gif"), stretchedTextMetafile());
                     write(s.base / "Standard/OK.wmf", stretchedTextMetafile());
                 }},
        // A FIFO must not block the screen, a folder is no picture; as a user
        // other than root the test also takes a picture's read permission away.
        BaseCase{"UnreadablePictures",
                 [](const Spoiled& s) {
                     fs::remove(s.base / "Dravon38/Dravon38_1024.bmp");
                     ASSERT_EQ(::mkfifo((s.base / "Dravon38/Dravon38_1024.bmp").c_str(), 0644), 0);
                     fs::remove(s.base / "Standard/F_Exit_1024.gif");
                     ASSERT_EQ(::mkfifo((s.base / "Standard/F_Exit_1024.gif").c_str(), 0644), 0);
                     fs::remove(s.base / "Standard/F_Led_gruen_1024.gif");
                     fs::create_directory(s.base / "Standard/F_Led_gruen_1024.gif");
                     fs::permissions(s.base / "Standard/F_engine_1024.gif", fs::perms::none);
                 },
                 [](const Spoiled&, const ProcessRun& r) {
                     EXPECT_THAT(r.err, ::testing::HasSubstr("Dravon38_1024.bmp' can not be loaded !"));
                     EXPECT_THAT(r.err, ::testing::HasSubstr("F_Exit_1024.gif' can not be loaded !"));
                 }},
        // Links planted in the base that lead out of it, to files that exist
        // or not: the panel neither reads nor writes there.
        BaseCase{"LinksOutOfTheBase",
                 [](const Spoiled& s) {
                     fs::copy_file(s.base / "Dravon38/Dravon38.mdb", s.outside / "presets.mdb");
                     fs::remove(s.base / "Dravon38/Dravon38.mdb");
                     fs::create_symlink(s.outside / "presets.mdb", s.base / "Dravon38/Dravon38.mdb");
                     write(s.outside / "victim.txt", "untouched\n");
                     fs::create_symlink(s.outside / "victim.txt", s.base / "Dravon38.log");
                     fs::remove(s.base / "Dravon38/Dravon38.ini");
                     fs::create_symlink(s.outside / "missing.ini", s.base / "Dravon38/Dravon38.ini");
                     fs::copy_file(s.base / "Languages/en.ini", s.outside / "en.ini");
                     fs::remove(s.base / "Languages/en.ini");
                     fs::create_symlink(s.outside / "en.ini", s.base / "Languages/en.ini");
                 },
                 [](const Spoiled& s, const ProcessRun& r) {
                     EXPECT_THAT(r.err, ::testing::HasSubstr("leads out of the file base"));
                     EXPECT_EQ(contents(s.outside / "victim.txt"), "untouched\n");
                     EXPECT_FALSE(fs::exists(s.outside / "missing.ini"));
                     EXPECT_FALSE(fs::exists(s.outside / "presets.mdb-journal"));
                 }},
        // 5,000 rows for the machine, 4,000 more than the table holds: each
        // is reported, but the log takes the first and a count of the rest.
        BaseCase{"FiveThousandPresetRows",
                 [](const Spoiled& s) {
                     std::string csv = "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\r\n";
                     for (int i = 1; i <= 5000; ++i)
                         csv += "WR1,extra" + std::to_string(i) + ",0,0,100,10,90,0\r\n";
                     write(s.outside / "rows.csv", csv);
                     const ProcessRun r = runProgram(
                         DRAVON38_PRESETS, {"import", s.base.string(), (s.outside / "rows.csv").string()}, s.outside);
                     ASSERT_EQ(r.status, 0) << r.err;
                 },
                 [](const Spoiled& s, const ProcessRun&) {
                     const auto log = lines(logOf(s));
                     EXPECT_LE(log.size(), 5u) << logOf(s);
                     EXPECT_THAT(logOf(s), ::testing::HasSubstr("more reports of this kind"));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder without Parameter\Program.ini is no file base: the panel makes
// nothing there (no log, no trail) and says why.
TEST(Panel, RefusesAFolderThatIsNoFileBaseAndMakesNothingThere)
{
    TempFolder work;
    const fs::path empty = work.path() / "empty";
    fs::create_directory(empty);
    const ProcessRun r = runProgram(
        DRAVON38_PANEL, {"--base", empty.string(), "--screenshot", (work.path() / "s.png").string()}, work.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, ::testing::HasSubstr("is no file base: it has no Parameter\\Program.ini"));
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_FALSE(fs::exists(work.path() / "s.png"));
}

// Key names are checked as the command line is read, with or without a screenshot to type them in.
TEST(Panel, RefusesAKeyNameThatIsNoKey)
{
    TempFolder work;
    const std::string base = demoBaseCopy(work.path() / "base").string();
    for (const bool screenshot : {false, true}) {
        std::vector<std::string> args{"--base", base, "--type", "Tab NoSuchKey"};
        if (screenshot)
            args.insert(args.end(), {"--screenshot", (work.path() / "s.png").string()});
        const ProcessRun r = runProgram(DRAVON38_PANEL, args, work.path(), 20);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_THAT(r.err, ::testing::HasSubstr("--type: no such key 'NoSuchKey'"));
    }
    EXPECT_FALSE(fs::exists(work.path() / "s.png"));
}

// The picture and the variables' dump are written as every tool writes a
// file: a device, a FIFO or a link at the name is refused and left as it was.
struct OutputCase {
    const char* name;
    const char* option;
    Special target;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PanelOutput, RefusesAnythingButARegularFile)
{
    TempFolder work;
    const std::string base = demoBaseCopy(work.path() / "base").string();
    const fs::path target = work.path() / "target";
    if (const std::string why = makeSpecial(GetParam().target, target); !why.empty())
        GTEST_SKIP() << why;
    std::vector<std::string> args{"--base", base, "--ticks", "1", GetParam().option, target.string()};
    if (std::string(GetParam().option) != "--screenshot")
        args.insert(args.end(), {"--screenshot", (work.path() / "s.png").string()});
    const ProcessRun r = runProgram(DRAVON38_PANEL, args, work.path(), 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr(std::string(GetParam().option) + ": Cannot write '" + target.string()));
    EXPECT_THAT(r.err, ::testing::HasSubstr("not a regular file"));
    EXPECT_TRUE(stillThere(GetParam().target, target));
    if (GetParam().target == Special::LinkToFile) {
        EXPECT_EQ(contents(target.string() + ".target"), "the link's target\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PanelOutput,
                         ::testing::Values(OutputCase{"ScreenshotOnADevice", "--screenshot", Special::Device},
                                           OutputCase{"ScreenshotThroughALink", "--screenshot", Special::LinkToFile},
                                           OutputCase{"DumpOnAFifo", "--dump-variables", Special::Fifo},
                                           OutputCase{"DumpOnADevice", "--dump-variables", Special::Device}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Panel, KeepsItsAuditTrailAndShowsItOnKeySeven)
{
    // The panel's id comes from --panel-id, or else from the link file of a
    // panel that runs on its embedded machine all the same.
    for (const bool fromLinkFile : {false, true}) {
        SCOPED_TRACE(fromLinkFile ? "PanelId of the link file" : "--panel-id");
        TempFolder work;
        const fs::path base = work.path() / "base";
        demoBaseCopy(base);
        // Other runs of the panel on the demo base may have left a trail there.
        for (const char* file : {"Audit.db", "Audit.db-wal", "Audit.db-shm"})
            fs::remove(base / "Dravon38" / file);
        const fs::path shot = work.path() / "changes.png";
        std::vector<std::string> args{"--base", base.string(), "--press-key", "7", "--screenshot", shot.string()};
        if (fromLinkFile)
            write(base / "Parameter/Link.ini", "[Link]\r\nPanelId=line3-left\r\n");
        else
            args.insert(args.end(), {"--panel-id", "line3-left"});

        const ProcessRun r = runProgram(DRAVON38_PANEL, args, work.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << "no screenshot";
        const auto entries = audit::AuditFile((base / "Dravon38/Audit.db").string(), audit::AuditFile::Mode::Read,
                                              std::chrono::seconds(1))
                                 .read({});
        ASSERT_EQ(entries.size(), 1u) << "the show reads the parameter set";
        EXPECT_EQ(entries[0].record.action, "presets-reload");
        EXPECT_EQ(entries[0].record.panel, "line3-left");
        EXPECT_FALSE(entries[0].record.host.empty());
    }
}

TEST(Panel, ATrailThatIsNoDatabaseIsReportedOnceAndLeftAsItIs)
{
    TempFolder work;
    const fs::path base = work.path() / "base";
    demoBaseCopy(base);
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

// Every file below base with its content, to see that a run left it as it was.
std::map<std::string, std::string> filesBelow(const fs::path& base)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(base))
        files[fs::relative(e.path(), base).string()] = e.is_regular_file() ? contents(e.path()) : "(folder)";
    return files;
}

void permissionsBelow(const fs::path& base, bool writable)
{
    for (const auto& e : fs::recursive_directory_iterator(base))
        fs::permissions(e.path(),
                        e.is_directory() ? fs::perms(writable ? 0755 : 0555) : fs::perms(writable ? 0644 : 0444));
    fs::permissions(base, fs::perms(writable ? 0755 : 0555));
}

// The installed layout: the built demo base is configuration and data, read
// only; the panel's state starts empty, and the first start fills it.
TEST(Panel, OnTheInstalledLayoutWritesOnlyToItsStateAndStartsItFromTheTemplate)
{
    TempFolder work;
    const fs::path state = work.path() / "state";
    const auto before = filesBelow(DRAVON38_DEMO_BASE);
    const fs::path shot = work.path() / "screen.png";
    const ProcessRun r = runProgram(DRAVON38_PANEL,
                                    {"--config", DRAVON38_DEMO_BASE, "--data", DRAVON38_DEMO_BASE, "--state",
                                     state.string(), "--screenshot", shot.string(), "--ticks", "2"},
                                    work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("header notice")));
    EXPECT_EQ(contents(state / "Dravon38/Dravon38.mdb"),
              contents(fs::path(DRAVON38_DEMO_BASE) / "Dravon38/Dravon38.mdb"));
    EXPECT_TRUE(fs::exists(state / "Dravon38/Audit.db"));
    EXPECT_FALSE(fs::exists(state / "Standard")) << "pictures are read where they lie";
    EXPECT_EQ(filesBelow(DRAVON38_DEMO_BASE), before) << "configuration and data are never written";
}

// A base the panel cannot write (the installed demo base to a user, a
// read-only mount): the header says so, a limit edit is refused with the
// same words, nothing is written and the panel ends well. Root writes where
// permissions forbid it, so as root the panel runs as nobody.
TEST(Panel, OnABaseItCannotWriteSaysSoAndRefusesLimitEdits)
{
    TempFolder work;
    const fs::path base = demoBaseCopy(work.path() / "base");
    const fs::path out = work.path() / "out";
    fs::create_directory(out);
    std::string program = DRAVON38_PANEL;
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "as root, the test needs setpriv (util-linux) to run the panel as another user";
        program = "/usr/bin/setpriv";
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", DRAVON38_PANEL};
        fs::permissions(work.path(), fs::perms(0755));
        fs::permissions(out, fs::perms(0777));
    }
    permissionsBelow(base, false);
    const auto before = filesBelow(base);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        std::vector<std::string> args = prefix;
        // Key 4 switches to limit editing, the press on field 1 opens the editor, the
        // level asked for goes to 3 and Return completes it: a change, which cannot be kept.
        args.insert(args.end(), {"--base", base.string(), "--language", language, "--press-key", "4", "--press-field",
                                 "1", "--type", "Tab Tab 3 Return", "--screenshot", (out / "screen.png").string()});
        const ProcessRun r = runProgram(program, args, work.path());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string why = std::string(language) == "en"
                                    ? "Changes cannot be stored: Dravon38\\Audit.db is read-only"
                                    : "Änderungen nicht speicherbar: Dravon38\\Audit.db schreibgeschützt";
        EXPECT_THAT(r.err, ::testing::HasSubstr("header notice: " + why));
        EXPECT_THAT(r.err, ::testing::HasSubstr("message: " + why));
    }
    EXPECT_EQ(filesBelow(base), before) << "nothing written, the preset file as it was";
    permissionsBelow(base, true);
}

// Under systemd standard error is the journal's stream: each line carries its
// priority there, and on a terminal or in a file it does not.
TEST(Panel, GivesItsLinesTheirPriorityOnlyWhenStandardErrorIsTheJournal)
{
    TempFolder work;
    const fs::path base = demoBaseCopy(work.path() / "base");
    // A missing picture is a message for the operator, missing language tables a report in the log.
    fs::remove(base / "Dravon38/Dravon38_800.bmp");
    fs::remove_all(base / "Languages");
    const std::vector<std::string> args{"--base",       base.string(),
                                        "--resolution", "800",
                                        "--screenshot", (work.path() / "screen.png").string(),
                                        "--ticks",      "1"};
    const ProcessRun plain = runProgram(DRAVON38_PANEL, args, work.path());
    std::vector<std::string> viaJournal{"-c", "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/2) exec \"$0\" \"$@\"",
                                        DRAVON38_PANEL};
    viaJournal.insert(viaJournal.end(), args.begin(), args.end());
    const ProcessRun journal = runProgram("/bin/sh", viaJournal, work.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(journal.status, 0) << journal.err;

    EXPECT_THAT(plain.err, ::testing::HasSubstr("message: Picture '"));
    EXPECT_THAT(plain.err, ::testing::Not(::testing::HasSubstr("<4>")));
    EXPECT_THAT(plain.err, ::testing::Not(::testing::HasSubstr("<3>")));
    EXPECT_THAT(journal.err, ::testing::HasSubstr("<4>message: Picture '"));
    int reports = 0;
    for (const std::string& line : lines(journal.err)) {
        // A report is a line of tab-separated fields.
        if (line.find('\t') != std::string::npos) {
            ++reports;
            EXPECT_TRUE(line.starts_with("<3>")) << "a report is an error: " << line;
        }
    }
    EXPECT_GT(reports, 0) << journal.err;
}

// The component's folder on a read-only copy: the trail cannot be written,
// and the log says so in those words, not that the file is no trail.
TEST(Panel, ATrailWhoseFolderCannotBeWrittenIsReportedForWhatItIs)
{
    TempFolder work;
    const fs::path base = demoBaseCopy(work.path() / "base");
    const fs::path shot = work.path() / "s.png";
    // Two entries: the failure the first met is reported with the second.
    const ProcessRun r = runSeeingReadOnly(
        base / "Dravon38", DRAVON38_PANEL,
        {"--base", base.string(), "--press-field", "1", "--type", "4 5 0 Return F10", "--screenshot", shot.string()},
        work.path());
    if (r.status == NoReadOnlyView)
        GTEST_SKIP() << "no read-only view of a folder can be made here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = contents(base / "Dravon38.log");
    EXPECT_THAT(log, ::testing::HasSubstr("\t3101\tAudit trail '"));
    EXPECT_THAT(log, ::testing::HasSubstr("cannot be written: its folder '"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("not an SQLite file")));
}

// The panel on a machine behind a link held in memory, in the states an
// operator meets: the screen is drawn and the panel exits cleanly, and OK on
// a link that refuses brings one message, drawn into the picture.
TEST(Panel, RunsOnASimulatedLinkAndShowsARefusedWrite)
{
    TempFolder work;
    const std::string base = demoBaseCopy(work.path() / "base").string();
    for (const char* state : {"down", "never", "no-answer"}) {
        const fs::path shot = work.path() / (std::string(state) + ".png");
        const ProcessRun r = runProgram(DRAVON38_PANEL,
                                        {"--base", base, "--simulate-link", state, "--resolution", "800",
                                         "--screenshot", shot.string(), "--ticks", "2"},
                                        work.path());
        EXPECT_EQ(r.status, 0) << state << ": " << r.err;
        EXPECT_TRUE(fs::exists(shot)) << state;
    }
    const fs::path shot = work.path() / "refused.png";
    const ProcessRun r = runProgram(DRAVON38_PANEL,
                                    {"--base", base, "--simulate-link", "refuse", "--press-field", "1", "--type",
                                     "4 5 0 Return F10", "--show-messages", "--screenshot", shot.string()},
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
    const std::string base = demoBaseCopy(work.path() / "base").string();
    const auto shoot = [&](const char* file) {
        const fs::path shot = work.path() / file;
        const ProcessRun r = runProgram(DRAVON38_PANEL,
                                        {"--base", base, "--resolution", "1024", "--screenshot", shot.string(),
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

// Every entry below folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entriesOf(const fs::path& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        entries[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return entries;
}

// The start-up's own end: the window's first frame, painted by widgets that
// cover all of it, ends the run by itself at every resolution, and the run
// writes nothing: no audit trail's entry, no trend, no log.
TEST(Panel, EndsAfterItsFirstFrameHavingWrittenNothing)
{
    TempFolder work;
    const fs::path base = demoBaseCopy(work.path() / "base");
    const auto before = entriesOf(base);
    for (const char* resolution : resolutions) {
        const ProcessRun r =
            runProgram(DRAVON38_PANEL, {"--base", base.string(), "--resolution", resolution, "--first-frame-only"},
                       work.path(), 60);
        EXPECT_EQ(r.status, 0) << resolution << ": " << r.err;
    }
    EXPECT_EQ(entriesOf(base), before);
    EXPECT_FALSE(fs::exists(base / "Dravon38" / "Audit.db"));
    EXPECT_FALSE(fs::exists(base / "Dravon38" / "Trend.db"));
}

// The panel starts with only the faces it draws with; what it draws with them
// is, pixel for pixel, what the system's whole set of fonts draws (taken
// where the environment names the system's own configuration): the screen
// with the keypad open and the exit question, in a Latin and an Arabic table.
TEST(Panel, DrawsWithItsOwnFacesWhatTheSystemsWholeSetDraws)
{
    if (!fs::exists("/etc/fonts/fonts.conf"))
        GTEST_SKIP() << "no system font configuration";
    TempFolder work;
    const std::string base = demoBaseCopy(work.path() / "base").string();
    const auto shoot = [&](const std::string& file, const std::vector<std::string>& more) {
        const fs::path shot = work.path() / file;
        std::vector<std::string> args{"--base", base, "--resolution", "800", "--screenshot", shot.string()};
        args.insert(args.end(), more.begin(), more.end());
        const ProcessRun r = runProgram(DRAVON38_PANEL, args, work.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("Fonts:"))) << file;
        return QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
    };
    for (const char* language : {"en", "ar"}) {
        for (const std::vector<std::string>& shown :
             {std::vector<std::string>{"--press-field", "22"}, std::vector<std::string>{"--press-key", "11"}}) {
            std::vector<std::string> args{"--language", language};
            args.insert(args.end(), shown.begin(), shown.end());
            const QImage own = shoot("own.png", args);
            ASSERT_EQ(::setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1), 0);
            const QImage whole = shoot("whole.png", args);
            ::unsetenv("FONTCONFIG_FILE");
            ASSERT_EQ(own.size(), QSize(800, 600));
            ASSERT_EQ(whole.size(), own.size());
            // Below the header band, whose clock may turn to the next minute between the two runs.
            int differing = 0;
            for (int y = 60; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    differing += own.pixel(x, y) != whole.pixel(x, y);
            EXPECT_EQ(differing, 0) << language << " " << shown.back();
        }
    }
}

// A language table with a character the panel's faces lack (Thai here) keeps
// the system's whole set of fonts, and the log says why.
TEST(Panel, KeepsTheSystemsFontsForATableItsOwnFacesCannotDraw)
{
    TempFolder work;
    const fs::path base = demoBaseCopy(work.path() / "base");
    std::ofstream(base / "Languages" / "en.ini", std::ios::app) << "\n[Probe]\nThai=\xE0\xB8\x81\xE0\xB8\xB2\n";
    const ProcessRun r = runProgram(DRAVON38_PANEL, {"--base", base.string(), "--first-frame-only"}, work.path(), 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("Fonts: all of the system's, since a text has U+0E01"));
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
