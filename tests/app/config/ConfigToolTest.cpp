/*
 * Runs the dravon38-config program as a separate process and checks its output, its messages and
 * its exit status. Tests read the fixture base, or a scratch base where files must be missing,
 * altered or replaced by links. Configuration goes to standard output and messages to standard
 * error; missing or refused files still end with status 0, whereas a bad option ends with 2.
 */
#include "support/ProcessRun.h"

#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

using dravon38::test::lines;
using dravon38::test::ProcessRun;

const std::string fixtureBase = std::string(DRAVON38_FIXTURES) + "/config/base";

// Without --base in the arguments, the fixture is reached only through the work folder handed over
// here, which is why it is the default.
ProcessRun run(const std::vector<std::string>& args, const std::filesystem::path& work = fixtureBase)
{
    return dravon38::test::runProgram(DRAVON38_CONFIG_TOOL, args, work);
}

// Builds the eight lines expected for a bobbin that is not configured: flags False and symbols 0.
// The spelling of the keys has to match the tool's output letter for letter, Lenght included.
std::string absentBobbin(int n)
{
    const std::string i = std::to_string(n);
    return "Bobbin" + i + "=False\nTensionArmWithoutSplicePosition" + i + "=False\nBobbinWithBlankLenght" + i +
           "=False\nBobbinSym" + i + "=0\nBobbinMaterialSym" + i + "=0\nWithoutBobbin" + i +
           "=False\nWithoutTensionArm" + i + "=False\nOnlyBlank" + i + "=False\n";
}

TEST(ConfigTool, PrintsWhatCreationAndShowReadForTheMachine)
{
    const ProcessRun r = run({"--machine", "1"});
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, so order counts as well: the changer line, four bobbin blocks,
    // then two lines for each of ten keys. Bobbin 2 exists and shows -1 for its symbols, unlike
    // the 0 of an absent bobbin. No resolution was given, and the pictures end in _1280.
    EXPECT_EQ(r.out, "NoBobbinChanger=False\n"
                     "Bobbin1=True\n"
                     "TensionArmWithoutSplicePosition1=False\n"
                     "BobbinWithBlankLenght1=True\n"
                     "BobbinSym1=1\n"
                     "BobbinMaterialSym1=2\n"
                     "WithoutBobbin1=False\n"
                     "WithoutTensionArm1=False\n"
                     "OnlyBlank1=False\n"
                     "Bobbin2=True\n"
                     "TensionArmWithoutSplicePosition2=False\n"
                     "BobbinWithBlankLenght2=False\n"
                     "BobbinSym2=-1\n"
                     "BobbinMaterialSym2=-1\n"
                     "WithoutBobbin2=False\n"
                     "WithoutTensionArm2=True\n"
                     "OnlyBlank2=False\n" +
                         absentBobbin(3) + absentBobbin(4) +
                         "F1=True\nF1.Bild=Standard\\F_Presets_1280.gif\n"
                         "F2=True\nF2.Bild=Standard\\F_Reset_1280.gif\n"
                         "F3=True\nF3.Bild=Standard\\F_Level_0_1280.gif\n"
                         "F4=False\nF4.Bild=Standard\\empty_1280.gif\n"
                         "F5=False\nF5.Bild=Standard\\empty_1280.gif\n"
                         "F6=False\nF6.Bild=Standard\\empty_1280.gif\n"
                         "F7=True\nF7.Bild=Standard\\F_Up_1280.gif\n"
                         "F8=True\nF8.Bild=\n"
                         "F9=False\nF9.Bild=Standard\\empty_1280.gif\n"
                         "F10=False\nF10.Bild=Standard\\empty_1280.gif\n");
    // Key 8 exists on the machine but has no picture; the show then finds no
    // preset file in the fixture base and says so too.
    EXPECT_THAT(lines(r.err), ElementsAre(StartsWith("message: Section [Footer] or Entry 'F8' in file '"),
                                          HasSubstr("Dravon38.mdb' can not be loaded !"),
                                          HasSubstr("\tINI_Datenbank_Einlesen\t3001\t")));
}

// The work folder is unrelated to the fixture here, so the values can only come through --base.
TEST(ConfigTool, OptionsSelectMachineLevelAndResolutionPictures)
{
    const ProcessRun r = run({"--base", fixtureBase, "--machine", "2", "--access-level", "5", "--resolution", "1152"},
                             std::filesystem::temp_directory_path());
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    // Resolution 1152 picks the _1024 pictures, and access level 5 shows in F_Level_5. F4 keeps
    // its _1280 name, so the ending is not replaced in every picture name.
    for (const char* expected :
         {"NoBobbinChanger=True", "Bobbin1=False", "Bobbin4=True", "BobbinSym4=26", "BobbinMaterialSym4=4464",
          "OnlyBlank4=True", "WithoutBobbin4=False", "F1=False", "F1.Bild=Standard\\empty_1024.gif", "F3=False",
          "F3.Bild=Standard\\F_Level_5_1024.gif", "F4=True", "F4.Bild=Standard\\F_engine_1280.gif"})
        EXPECT_THAT(out, ::testing::Contains(std::string(expected)));
    // Two messages instead of the three for machine 1, as no footer picture is reported missing
    // for this machine.
    EXPECT_THAT(lines(r.err), ElementsAre(HasSubstr("Dravon38.mdb' can not be loaded !"),
                                          HasSubstr("\tINI_Datenbank_Einlesen\t3001\t")));
}

TEST(ConfigTool, MissingFilesReadAsDefaultsWithTheKeyThreeMessage)
{
    dravon38::test::TempFolder base;
    // The only file in this base. --ocx Panel7 makes the tool look for its folder and file under
    // that name, and the name turns up again in the message about Panel7.mdb.
    base.write("Panel7\\Panel7.ini", "[Machine3]\nF5=TRUE\n[Footer]\nF5=five.gif\n");
    const ProcessRun r =
        run({"--base", base.path().string(), "--machine", "3", "--ocx", "Panel7", "--resolution", "800"});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    // One changer line, 4 bobbins of 8 lines and 10 keys of 2 lines: 1 + 32 + 20 = 53. Defaults
    // fill the gaps, so missing files do not shorten the output.
    ASSERT_EQ(out.size(), 1u + 4 * 8 + 2 * 10) << r.out;
    // Compares the part before the first key; if "F1=" were absent, substr would return the whole
    // output and the comparison would fail.
    EXPECT_EQ(r.out.substr(0, r.out.find("F1=")),
              "NoBobbinChanger=False\n" + absentBobbin(1) + absentBobbin(2) + absentBobbin(3) + absentBobbin(4));
    EXPECT_THAT(out, ::testing::Contains("F5.Bild=five.gif"));
    // Key 3 has no footer entry, yet its name is still completed with access level 0 and
    // resolution 800, leaving only that ending.
    EXPECT_THAT(out, ::testing::Contains("F3.Bild=0_800.gif"));
    EXPECT_THAT(lines(r.err), ElementsAre(HasSubstr("Entry 'F3'"), HasSubstr("Panel7.mdb' can not be loaded !"),
                                          HasSubstr("\tINI_Datenbank_Einlesen\t3001\t")));
}

TEST(ConfigTool, ReportsGoToStandardErrorAndTheBaseStaysUntouched)
{
    dravon38::test::TempFolder base;
    // The name climbs out of the base, so opening the file is refused with error 76. That is
    // reported without changing the exit status.
    const ProcessRun r = run({"--base", base.path().string(), "--ocx", "../outside"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.err, HasSubstr("\tOpenIni\t76\t"));
    // Also shows that messages are not left behind in a file of the base.
    EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}

// The tool reads through the panel's path service: links planted in the base
// that lead out of it are refused (76), whether their targets exist or not.
TEST(ConfigTool, LinksOutOfTheBaseAreRefusedAsThePanelRefusesThem)
{
    dravon38::test::TempFolder base;
    dravon38::test::TempFolder outside;
    // Works on a copy, because files are removed and replaced below and the other tests share the
    // fixture.
    std::filesystem::copy(fixtureBase, base.path(), std::filesystem::copy_options::recursive);
    // Says TRUE on purpose: were the link followed, the output would start with
    // NoBobbinChanger=True, so the False expected below shows that this file was not read.
    outside.write("Program.ini", "[Machine1]\nNoBobbinChanger=TRUE\n");
    // The file has to go first, since create_symlink fails when the name is already taken.
    std::filesystem::remove(base.path() / "Parameter/Program.ini");
    std::filesystem::create_symlink(outside.path() / "Program.ini", base.path() / "Parameter/Program.ini");
    std::filesystem::remove(base.path() / "Dravon38/Dravon38.ini");
    // This target is never created, which covers the dangling link; the one above has a real
    // target.
    std::filesystem::create_symlink(outside.path() / "missing.ini", base.path() / "Dravon38/Dravon38.ini");

    const ProcessRun r = run({"--base", base.path().string(), "--machine", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, StartsWith("NoBobbinChanger=False\n"));
    EXPECT_THAT(r.err, HasSubstr("Path 'Parameter\\Program.ini' refused: it leads out of the file base"));
    EXPECT_THAT(r.err, HasSubstr("\tOpenIni\t76\tPath 'Dravon38\\Dravon38.ini' refused"));
}

TEST(ConfigTool, SaysItsVersion)
{
    const ProcessRun r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "dravon38-config " DRAVON38_VERSION "\n");
}

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    // Part of the single line expected on standard error, not the whole message.
    const char* says;
};

class ConfigToolOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigToolOptions, BadOptionGivesOneLineAndStatusTwo)
{
    const auto& c = GetParam();
    const ProcessRun r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    // Stops here when the count is wrong, printing the full text, since a usage text or a second
    // message would break the promise of one line.
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
}

// Numbers must be plain whole ones: 2.5 is not cut to 2, and 1e3 is refused although it equals
// 1000. 40000 lies above the upper limit of 32767, and a resolution may not be negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigToolOptions,
    ::testing::Values(BadCase{"UnknownOption", {"--frobnicate"}, "unknown option '--frobnicate'"},
                      BadCase{"StrayArgument", {"1"}, "unexpected argument '1'"},
                      BadCase{"MissingValue", {"--machine"}, "'--machine' needs a value"},
                      BadCase{"NotANumber", {"--machine", "one"}, "not 'one'"},
                      BadCase{"NotWhole", {"--access-level", "2.5"}, "not '2.5'"},
                      BadCase{"Exponent", {"--resolution", "1e3"}, "not '1e3'"},
                      BadCase{"OutOfRange", {"--machine", "40000"}, "not '40000'"},
                      BadCase{"NegativeResolution", {"--resolution", "-1024"}, "from 0 to 32767, not '-1024'"},
                      BadCase{"EmptyName", {"--ocx", ""}, "'--ocx' needs a non-empty name"},
                      BadCase{"BaseNotAFolder", {"--base", "/nonexistent/dravon38"}, "is not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
