#include "platform/files/FileBasePathService.h"
#include "platform/files/FileBaseCheck.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        base.write("Standard\\Über_1024.gif", "x");
        base.write("Dravon38\\Dravon38.ini", "x");
    }
    std::string resolved(std::string_view name) { return FileBasePathService(base.path(), -1).PfadErmitteln(name); }
    std::string below(const std::string& relative) const { return (base.path() / relative).string(); }

    test::TempFolder base;
    test::TempFolder outside;
};

struct Gefunden {
    const char* name;
    const char* relative;
    const char* expected;
};
void PrintTo(const Gefunden& g, std::ostream* os)
{
    *os << g.relative;
}

class FindsBelowBase : public FileBase, public ::testing::WithParamInterface<Gefunden> {};

TEST_P(FindsBelowBase, ResolvesToFileBelowBase)
{
    EXPECT_EQ(resolved(GetParam().relative), below(GetParam().expected));
}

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
    std::string relative;
};
void PrintTo(const Verweigert& v, std::ostream* os)
{
    *os << v.name;
}

class RefusesName : public FileBase, public ::testing::WithParamInterface<Verweigert> {};

TEST_P(RefusesName, RefusesWithPathErrorNamingIt)
{
    try {
        resolved(GetParam().relative);
        FAIL() << "resolved a name that leaves the file base";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), errorNumber::PathNotFound);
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
    fs::create_symlink(base.path() / "Standard" / "OK.wmf", base.path() / "Standard" / "Inside.wmf");

    EXPECT_THROW(resolved("Standard\\away\\secret.txt"), PlatformError);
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
    fs::create_symlink("../../" + outside.path().filename().string() + "/x.log", base.path() / "Dravon38" / "Up.log");
    fs::create_symlink("Dravon38.mdb", base.path() / "Dravon38" / "Chain.mdb");
    fs::create_symlink("Loop2", base.path() / "Dravon38" / "Loop1");
    fs::create_symlink("Loop1", base.path() / "Dravon38" / "Loop2");
    fs::create_symlink("Missing.gif", base.path() / "Standard" / "Dangling.gif");
    fs::create_directory_symlink("../Standard", base.path() / "Dravon38" / "Pictures");

    for (const char* name :
         {"Dravon38\\Dravon38.mdb", "Gone\\x.gif", "Dravon38\\Up.log", "Dravon38\\Chain.mdb", "Dravon38\\Loop1"})
        EXPECT_THROW(resolved(name), PlatformError) << name;
    EXPECT_FALSE(fs::exists(outside.path() / "missing.mdb"));
    // Links that stay inside, dangling or not, are fine.
    EXPECT_EQ(resolved("Standard\\Dangling.gif"), below("Standard/Dangling.gif"));
    EXPECT_EQ(resolved("Dravon38\\Pictures\\OK.wmf"), below("Dravon38/Pictures/OK.wmf"));
}

TEST_F(FileBase, PrefersExactNameAndOtherwiseFirstInNameOrder)
{
    base.write("Standard\\ok.wmf", "y");
    EXPECT_EQ(resolved("Standard\\ok.wmf"), below("Standard/ok.wmf"));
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
    EXPECT_NE(fileBaseProblem(linked.path()).find("leads out of the file base"), std::string::npos)
        << fileBaseProblem(linked.path());
}

} // namespace
} // namespace dravon38
