/*
 * Tests how names with backslashes and any letter case become real paths, first below one base
 * folder, then across the config, state and data folders of an installed panel. The fixtures fill
 * temporary folders, and their helpers build a new path service for each lookup, so a test can
 * add, replace or link files between two lookups. Names and links that lead out must end in a
 * PlatformError. The later tests cover the check that tells whether folders form a file base,
 * which answers with an empty text when they do, and the check for files that cannot be written.
 */
#include "platform/files/FileBasePathService.h"
#include "platform/files/FileBaseCheck.h"
#include "platform/files/WritableFiles.h"

#include "platform/PlatformError.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38 {
namespace {

namespace fs = std::filesystem;

// A file base as a panel has it, written on a system that ignores letter case.
class FileBase : public ::testing::Test {
protected:
    FileBase()
    {
        base.write("Parameter\\Program.ini", "[Machine1]\n");
        base.write("Standard\\OK.wmf", "x");
        // The Ü makes the lookup match letter case beyond ASCII: "über_1024.GIF" has to find this
        // file.
        base.write("Standard\\Über_1024.gif", "x");
        base.write("Dravon38\\Dravon38.ini", "x");
    }
    // The service is built anew for each call, so files and links a test adds after the
    // constructor ran are there before the service is. The -1 is the setting that BedienungErlaubt
    // returns and has no part in the path.
    std::string resolved(std::string_view name) { return FileBasePathService(base.path(), -1).PfadErmitteln(name); }
    // Joins the path as text and follows no link, so a test that expects a link's result gets the
    // link's own path, not its target's.
    std::string below(const std::string& relative) const { return (base.path() / relative).string(); }

    test::TempFolder base;
    test::TempFolder outside;
};

// One name that must resolve. The expected path has forward slashes and the letter case found on
// disk. The name field becomes part of the test's name, so GoogleTest needs it unique and made of
// letters and digits.
struct Gefunden {
    const char* name;
    const char* relative;
    const char* expected;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as the struct.
void PrintTo(const Gefunden& g, std::ostream* os)
{
    *os << g.relative;
}

class FindsBelowBase : public FileBase, public ::testing::WithParamInterface<Gefunden> {};

TEST_P(FindsBelowBase, ResolvesToFileBelowBase)
{
    EXPECT_EQ(resolved(GetParam().relative), below(GetParam().expected));
}

// In ".\Dravon38\..\Standard\\ok.wmf" the dot drops out, ".." takes back Dravon38, the doubled
// backslash counts as one, and ok.wmf matches OK.wmf, which leaves Standard/OK.wmf. Where only the
// first part exists, that part takes its case from disk and the rest stays as asked:
// standard\Missing_1024.gif gives Standard/Missing_1024.gif.
INSTANTIATE_TEST_SUITE_P(
    Names, FindsBelowBase,
    ::testing::Values(Gefunden{"ExactName", "Parameter\\Program.ini", "Parameter/Program.ini"},
                      Gefunden{"OtherLetterCase", "PARAMETER\\program.INI", "Parameter/Program.ini"},
                      Gefunden{"UmlautInOtherCase", "standard\\über_1024.GIF", "Standard/Über_1024.gif"},
                      Gefunden{"ForwardSlashes", "Dravon38/dravon38.ini", "Dravon38/Dravon38.ini"},
                      Gefunden{"DotsThatStayInside", ".\\Dravon38\\..\\Standard\\\\ok.wmf", "Standard/OK.wmf"},
                      // A missing file keeps its name so that the caller can say which one is missing.
                      Gefunden{"MissingFileInFoundFolder", "standard\\Missing_1024.gif", "Standard/Missing_1024.gif"},
                      Gefunden{"MissingFolder", "Nowhere\\Sub\\x.gif", "Nowhere/Sub/x.gif"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Verweigert {
    const char* name;
    // A std::string because one case holds a NUL: 15 characters of Standard\OK.wmf, the NUL and 4
    // of ".gif" make 20. A C string would end after the 15 and name a file that exists.
    std::string relative;
};
void PrintTo(const Verweigert& v, std::ostream* os)
{
    *os << v.name;
}

class RefusesName : public FileBase, public ::testing::WithParamInterface<Verweigert> {};

TEST_P(RefusesName, RefusesWithPathErrorNamingIt)
{
    // Caught by hand instead of with EXPECT_THROW, because the error's number and text are checked
    // too.
    try {
        resolved(GetParam().relative);
        // Without this line a name that resolves without an error would pass the test.
        FAIL() << "resolved a name that leaves the file base";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), errorNumber::PathNotFound);
        // The message has to quote the name just as the caller gave it. The search compares whole
        // strings, so the NUL case must appear with all its 20 characters.
        EXPECT_NE(e.description().find("'" + GetParam().relative + "'"), std::string::npos) << e.description();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, RefusesName,
                         ::testing::Values(Verweigert{"ClimbsOut", "..\\..\\etc\\passwd"},
                                           Verweigert{"ClimbsOutLater", "Dravon38\\..\\..\\x.ini"},
                                           Verweigert{"ParentOfBase", ".."},
                                           Verweigert{"DriveLetter", "C:\\x"},
                                           Verweigert{"DriveRelative", "c:x"},
                                           Verweigert{"NetworkName", "\\\\server\\x"},
                                           Verweigert{"RootOfDrive", "\\x"},
                                           Verweigert{"AbsolutePosixPath", "/etc/passwd"},
                                           Verweigert{"NulByte", std::string("Standard\\OK.wmf\0.gif", 20)}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FileBase, RefusesSymbolicLinkLeadingOutside)
{
    outside.write("secret.txt", "x");
    fs::create_directory_symlink(outside.path(), base.path() / "Standard" / "away");
    fs::create_symlink(outside.path() / "secret.txt", base.path() / "Standard" / "Link.gif");
    // The counterpart to the two links above: a link as such is allowed, and its target decides.
    fs::create_symlink(base.path() / "Standard" / "OK.wmf", base.path() / "Standard" / "Inside.wmf");

    EXPECT_THROW(resolved("Standard\\away\\secret.txt"), PlatformError);
    // Matching without letter case also arrives at the link "away", so the entry found on disk has
    // to be judged, not the spelling asked for.
    EXPECT_THROW(resolved("standard\\AWAY\\secret.txt"), PlatformError);
    EXPECT_THROW(resolved("Standard\\link.gif"), PlatformError);
    EXPECT_EQ(resolved("Standard\\Inside.wmf"), below("Standard/Inside.wmf"));
}

// A link is judged by where it leads, whether that exists or not: a dangling
// link outside would have a file created there.
TEST_F(FileBase, RefusesDanglingOrChainedLinkLeadingOutside)
{
    fs::create_symlink(outside.path() / "missing.mdb", base.path() / "Dravon38" / "Dravon38.mdb");
    fs::create_directory_symlink(outside.path() / "gone", base.path() / "Gone");
    // A relative target starts at the link's own folder: from Dravon38 the two ".." lead to the
    // parent of the base, and from there into the outside folder.
    fs::create_symlink("../../" + outside.path().filename().string() + "/x.log", base.path() / "Dravon38" / "Up.log");
    // The first hop, to Dravon38.mdb, stays inside the base; the second leaves it. A check that
    // looks at one hop only would let this link pass.
    fs::create_symlink("Dravon38.mdb", base.path() / "Dravon38" / "Chain.mdb");
    // Loop1 and Loop2 point at each other, so following them has no end. The lookup must give up
    // with an error instead of hanging.
    fs::create_symlink("Loop2", base.path() / "Dravon38" / "Loop1");
    fs::create_symlink("Loop1", base.path() / "Dravon38" / "Loop2");
    fs::create_symlink("Missing.gif", base.path() / "Standard" / "Dangling.gif");
    // The ".." in this target leads from Dravon38 back to the base and into Standard, so it stays
    // inside and must be accepted.
    fs::create_directory_symlink("../Standard", base.path() / "Dravon38" / "Pictures");

    for (const char* name :
         {"Dravon38\\Dravon38.mdb", "Gone\\x.gif", "Dravon38\\Up.log", "Dravon38\\Chain.mdb", "Dravon38\\Loop1"})
        EXPECT_THROW(resolved(name), PlatformError) << name;
    // A refused lookup must not have made the link's target on the way.
    EXPECT_FALSE(fs::exists(outside.path() / "missing.mdb"));
    // Links that stay inside, dangling or not, are fine.
    EXPECT_EQ(resolved("Standard\\Dangling.gif"), below("Standard/Dangling.gif"));
    EXPECT_EQ(resolved("Dravon38\\Pictures\\OK.wmf"), below("Dravon38/Pictures/OK.wmf"));
}

// Needs a file system that tells letter case apart, since OK.wmf and ok.wmf lie side by side in
// one folder.
TEST_F(FileBase, PrefersExactNameAndOtherwiseFirstInNameOrder)
{
    base.write("Standard\\ok.wmf", "y");
    EXPECT_EQ(resolved("Standard\\ok.wmf"), below("Standard/ok.wmf"));
    // Ok.WMF equals neither file exactly. In byte order "O" (79) comes before "o" (111), so OK.wmf
    // is taken, whatever order the folder lists its entries in.
    EXPECT_EQ(resolved("Standard\\Ok.WMF"), below("Standard/OK.wmf"));
}

TEST(FileBasePathService, AnswersOperationPermittedFromItsSetting)
{
    EXPECT_EQ(FileBasePathService("/tmp", 0).BedienungErlaubt(), 0);
    EXPECT_EQ(FileBasePathService("/tmp", -1).BedienungErlaubt(), -1);
}

// ---- is this a file base ----------------------------------------------------

TEST(FileBaseCheck, AFolderIsAFileBaseWhenItHoldsItsMachineConfiguration)
{
    test::TempFolder base;
    // The insert puts the opening quote before the path, so the whole text reads '<path>' is no
    // file base: it has no Parameter\Program.ini.
    EXPECT_EQ(fileBaseProblem(base.path()), base.path().string().insert(0, "'") + "' is no file base: it has no "
                                                                                  "Parameter\\Program.ini");
    EXPECT_TRUE(fs::is_empty(base.path())) << "the check makes nothing";
    base.write("PARAMETER\\program.INI", "[Machine1]\n");
    EXPECT_EQ(fileBaseProblem(base.path()), "") << "letter case is ignored, as the path service ignores it";

    const fs::path file = base.write("plain.txt", "x");
    EXPECT_NE(fileBaseProblem(file).find("is not a folder"), std::string::npos);
    EXPECT_NE(fileBaseProblem(base.path() / "missing").find("is not a folder"), std::string::npos);

    // A configuration that lies outside, through a link, does not make a base of the folder.
    test::TempFolder linked, outside;
    outside.write("Program.ini", "[Machine1]\n");
    fs::create_directory(linked.path() / "Parameter");
    fs::create_symlink(outside.path() / "Program.ini", linked.path() / "Parameter" / "Program.ini");
    // The file is there under the right name, so the answer must give the link as the reason and
    // not a missing configuration.
    EXPECT_NE(fileBaseProblem(linked.path()).find("leads out of the file base"), std::string::npos)
        << fileBaseProblem(linked.path());
}

} // namespace
} // namespace dravon38

namespace dravon38 {
namespace {

// The three places of an installed panel, each with its part of the base.
class InstalledBase : public ::testing::Test {
protected:
    // State is left empty, so whatever a test finds there came from the service or from the test
    // itself. The preset file exists at first only as the template in data.
    InstalledBase()
    {
        config.write("Parameter\\Program.ini", "[Machine1]\n");
        config.write("Dravon38\\Dravon38.ini", "[Footer]\n");
        data.write("Standard\\OK.wmf", "shipped");
        data.write("Languages\\en.ini", "[Dravon38]\n");
        data.write("Dravon38\\Dravon38.mdb", "template");
    }
    // The folders go in by position as config, state, data. All three have the same type, so a
    // swapped pair would still compile.
    FileBasePathService paths() { return FileBasePathService({config.path(), state.path(), data.path()}, -1); }
    std::string resolved(std::string_view name) { return paths().PfadErmitteln(name); }

    test::TempFolder config, state, data, outside;
};

TEST_F(InstalledBase, FindsEachNameInTheFirstPlaceThatHasIt)
{
    EXPECT_EQ(resolved("Parameter\\Program.ini"), (config.path() / "Parameter/Program.ini").string());
    // Config has no Standard folder at this point, so the search goes on to data.
    EXPECT_EQ(resolved("standard\\ok.WMF"), (data.path() / "Standard/OK.wmf").string());
    // The administrator's own picture goes before the package's.
    config.write("Standard\\OK.wmf", "own");
    EXPECT_EQ(resolved("Standard\\OK.wmf"), (config.path() / "Standard/OK.wmf").string());
    // A name none has is missing where it belongs.
    EXPECT_EQ(resolved("Parameter\\Link.ini"), (config.path() / "Parameter/Link.ini").string());
    EXPECT_EQ(resolved("Standard\\Missing_800.gif"), (data.path() / "Standard/Missing_800.gif").string());
}

TEST_F(InstalledBase, WritesOnlyToStateAndStartsThePresetFileFromItsTemplate)
{
    const fs::path copy = state.path() / "Dravon38/Dravon38.mdb";
    // Asking for the path is what makes the copy: state was empty before this call, and the next
    // line already reads the template's content from it.
    EXPECT_EQ(resolved("Dravon38\\Dravon38.mdb"), copy.string());
    EXPECT_EQ(test::contents(copy), "template");
    // Once there, the state's own file is kept, whatever the package brings later.
    state.write("Dravon38\\Dravon38.mdb", "edited");
    data.write("Dravon38\\Dravon38.mdb", "newer template");
    // Another spelling must lead to the same copy, not to a second one beside it.
    EXPECT_EQ(resolved("dravon38\\DRAVON38.MDB"), copy.string());
    EXPECT_EQ(test::contents(copy), "edited");
    // What has no template is made in state, its folder with it.
    EXPECT_EQ(resolved("Dravon38\\Audit.db"), (state.path() / "Dravon38/Audit.db").string());
    EXPECT_EQ(resolved("Dravon38.log"), (state.path() / "Dravon38.log").string());
    // Takes away the folder that the first lookup made, to show that a lookup makes it again even
    // for a file without a template.
    fs::remove_all(state.path() / "Dravon38");
    EXPECT_EQ(resolved("Dravon38\\Users.db"), (state.path() / "Dravon38/Users.db").string());
    EXPECT_TRUE(fs::is_directory(state.path() / "Dravon38"));
    EXPECT_FALSE(fs::exists(config.path() / "Dravon38/Audit.db"));
    EXPECT_FALSE(fs::exists(data.path() / "Dravon38/Users.db"));
}

TEST_F(InstalledBase, ReadsTheTemplateWhereItStandsWhenStateCannotTakeACopy)
{
    // A file where the folder should be: nothing can be made below it.
    fs::remove_all(state.path());
    // The unnamed stream closes at the end of this statement, so the file stands in the folder's
    // place before the lookup.
    std::ofstream(state.path()) << "not a folder";
    EXPECT_EQ(resolved("Dravon38\\Dravon38.mdb"), (data.path() / "Dravon38/Dravon38.mdb").string());
    // Gives the fixture's TempFolder a folder at its path again.
    fs::remove(state.path());
    fs::create_directory(state.path());
}

TEST_F(InstalledBase, RefusesALinkOutOfThePlaceItLiesIn)
{
    outside.write("Dravon38.mdb", "elsewhere");
    fs::create_directory_symlink(outside.path(), state.path() / "Dravon38");
    EXPECT_THROW(resolved("Dravon38\\Dravon38.mdb"), PlatformError);
    // The linked folder already holds a file of that name, so a copy made through the link would
    // show as "template" here.
    EXPECT_EQ(test::contents(outside.path() / "Dravon38.mdb"), "elsewhere") << "no template copied out of state";
    fs::create_symlink(outside.path() / "Dravon38.mdb", data.path() / "Standard/Away.gif");
    EXPECT_THROW(resolved("Standard\\Away.gif"), PlatformError);
    // A link in configuration to a file in data leads out of configuration.
    fs::create_symlink(data.path() / "Standard/OK.wmf", config.path() / "Parameter/Link.ini");
    EXPECT_THROW(resolved("Parameter\\Link.ini"), PlatformError);
}

// The administrator's tool, run as root before the panel's first start, makes
// the copy for the panel's own user, who owns the state.
TEST_F(InstalledBase, ACopyMadeByRootBelongsToTheOwnerOfState)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes files for another user";
    // Asserted because the owner checks below mean nothing if state still belongs to root.
    ASSERT_EQ(::chown(state.path().c_str(), 65534, 65534), 0);
    // Called for its side effect, the new folder and copy; the path itself is not needed.
    resolved("Dravon38\\Dravon38.mdb");
    // The word struct is required, as the function stat hides the type of the same name.
    struct stat folder {
    }, file{};
    ASSERT_EQ(::stat((state.path() / "Dravon38").c_str(), &folder), 0);
    ASSERT_EQ(::stat((state.path() / "Dravon38/Dravon38.mdb").c_str(), &file), 0);
    EXPECT_EQ(folder.st_uid, 65534u);
    EXPECT_EQ(file.st_uid, 65534u);
    EXPECT_EQ(file.st_gid, 65534u);
}

TEST_F(InstalledBase, TellsWhichFileTheScreenWritesCannotBeWritten)
{
    // The order matters: the check answers with the first name in this list that cannot be
    // written.
    const std::string names[] = {"Dravon38\\Audit.db", "Dravon38\\Dravon38.mdb", "Dravon38.log"};
    FileBasePathService writable = paths();
    EXPECT_EQ(firstUnwritable(writable, names), std::nullopt);
    // A state that cannot take the template: the preset file would be written in data.
    fs::remove_all(state.path());
    std::ofstream(state.path()) << "not a folder";
    FileBasePathService blocked = paths();
    EXPECT_EQ(firstUnwritable(blocked, names), "Dravon38\\Audit.db");
    // Without Audit.db the preset file comes first. It still resolves, to the template in data,
    // but must count as unwritable because it does not lie in state.
    EXPECT_EQ(firstUnwritable(blocked, std::span(names).subspan(1)), "Dravon38\\Dravon38.mdb");
    fs::remove(state.path());
    fs::create_directory(state.path());
}

struct PlaceOfName {
    const char* name;
    const char* relative;
    FileBasePlace place;
};
void PrintTo(const PlaceOfName& c, std::ostream* os)
{
    *os << c.name;
}

class NamesBelong : public ::testing::TestWithParam<PlaceOfName> {};

TEST_P(NamesBelong, WhereTheyAreKept)
{
    // Only the name goes in, no folder, so the place follows from the spelling alone and no file
    // has to exist.
    EXPECT_EQ(placeOf(GetParam().relative), GetParam().place);
}

// The folder does not settle the place: below Dravon38 the .mdb and .db files belong to state, the
// .ini to config and the .bmp to data. Audit.db-wal has to go where Audit.db goes, and
// Dravon38.log.3 where the log goes.
INSTANTIATE_TEST_SUITE_P(
    Names, NamesBelong,
    ::testing::Values(PlaceOfName{"PresetFile", "Dravon38\\Dravon38.mdb", FileBasePlace::State},
                      PlaceOfName{"AuditTrail", "Dravon38\\Audit.db", FileBasePlace::State},
                      PlaceOfName{"TrailsWriteAheadLog", "Dravon38\\Audit.db-wal", FileBasePlace::State},
                      PlaceOfName{"Accounts", "dravon38/users.DB", FileBasePlace::State},
                      PlaceOfName{"Log", "Dravon38.log", FileBasePlace::State},
                      PlaceOfName{"RotatedLog", "Dravon38.log.3", FileBasePlace::State},
                      PlaceOfName{"ProgramIni", "Parameter\\Program.ini", FileBasePlace::Config},
                      PlaceOfName{"TagMap", "parameter/Modbus.csv", FileBasePlace::Config},
                      PlaceOfName{"OwnIni", "Dravon38\\Dravon38.ini", FileBasePlace::Config},
                      PlaceOfName{"LanguageTable", "Languages\\de.ini", FileBasePlace::Data},
                      PlaceOfName{"Picture", "Standard\\F_Exit_800.gif", FileBasePlace::Data},
                      PlaceOfName{"Background", "Dravon38\\Dravon38_1024.bmp", FileBasePlace::Data},
                      PlaceOfName{"NumberedPicture", "Standard\\Material_2_800.gif", FileBasePlace::Data}),
    [](const auto& info) { return std::string(info.param.name); });

// Laid out as an installed panel PC: the configuration holds the machine
// configuration; the state need not be there before the panel writes.
TEST(FileBaseCheck, APanelPcsPlacesAreAFileBaseWhenTheConfigurationHoldsProgramIni)
{
    test::TempFolder config, data, state;
    // The state folder is named but not made, and the check must accept that. A missing data
    // folder, tried at the end, is a problem.
    const FileBaseFolders places{config.path(), state.path() / "not-yet", data.path()};
    EXPECT_NE(fileBaseProblem(places).find("it has no Parameter\\Program.ini"), std::string::npos)
        << fileBaseProblem(places);
    config.write("Parameter\\Program.ini", "[Machine1]\n");
    EXPECT_EQ(fileBaseProblem(places), "");
    EXPECT_FALSE(fs::exists(state.path() / "not-yet")) << "the check makes nothing";
    EXPECT_NE(
        fileBaseProblem(FileBaseFolders{config.path(), state.path(), data.path() / "missing"}).find("is not a folder"),
        std::string::npos);
}

} // namespace
} // namespace dravon38
