/*
 * Checks how the panel's command line turns into options or a refusal, without starting the panel.
 * Each parsing test hands parsePanelOptions a list of arguments, the folders that hold when no
 * option names others, and a string. It then looks at the fields of the returned options or, when
 * nothing is returned, at the text left in that string. Only the language test makes real files,
 * in a temporary folder that is removed with its fixture object.
 */
#include "PanelOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace dravon38::panel {
namespace {

const FileBaseFolders Demo = FileBaseFolders::single("/demo");

// In a row with ok false the test ends once the refusal is seen, so its numbers are never compared
// and stand at zero.
struct OptionCase {
    const char* name;
    QStringList args;
    bool ok;
    int resolution;
    int machine;
    int level;
    bool locked;
};

// Must stay in the namespace of OptionCase: GoogleTest finds it by argument-dependent lookup and
// prints the name instead of the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest registers these cases as Arguments/PanelCommandLine, so a filter on
// PanelCommandLine.* runs the plain tests below but not the table.
class PanelCommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PanelCommandLine, ParsesOrRefuses)
{
    const OptionCase& c = GetParam();
    std::string error;
    // The first entry stands for the program's name, as in argv; the case's arguments start after
    // it.
    QStringList args{"dravon38-panel"};
    args << c.args;
    const auto o = parsePanelOptions(args, Demo, error);
    // Fatal on a mismatch, so an empty result past this line is a refusal the case expected.
    ASSERT_EQ(o.has_value(), c.ok) << error;
    if (!o)
        return;
    EXPECT_EQ(o->resolution, c.resolution);
    EXPECT_EQ(o->machine, c.machine);
    EXPECT_EQ(o->accessLevel, c.level);
    EXPECT_EQ(o->operationLocked, c.locked);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PanelCommandLine,
    ::testing::Values(OptionCase{"Defaults", {}, true, 1024, 1, 5, false},
                      OptionCase{"All",
                                 {"--resolution", "800", "--machine", "3", "--access-level", "0", "--operation-locked"},
                                 true,
                                 800,
                                 3,
                                 0,
                                 true},
                      OptionCase{"ResolutionNotAPanel", {"--resolution", "1000"}, false, 0, 0, 0, false},
                      OptionCase{"MachineFive", {"--machine", "5"}, false, 0, 0, 0, false},
                      OptionCase{"LevelNotANumber", {"--access-level", "x"}, false, 0, 0, 0, false},
                      OptionCase{"UnknownOption", {"--turbo"}, false, 0, 0, 0, false},
                      OptionCase{"KeyOutOfRange", {"--press-key", "12"}, false, 0, 0, 0, false},
                      OptionCase{"PanelIdWithALineBreak", {"--panel-id", "line3\nleft"}, false, 0, 0, 0, false},
                      OptionCase{"PanelIdTooLong", {"--panel-id", QString(65, 'x')}, false, 0, 0, 0, false},
                      OptionCase{"SimulatedLinkDown", {"--simulate-link", "down"}, true, 1024, 1, 5, false},
                      OptionCase{"SimulatedLinkUnknown", {"--simulate-link", "flaky"}, false, 0, 0, 0, false},
                      OptionCase{"ShowMessages", {"--show-messages"}, true, 1024, 1, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelCommandLine, PanelIdGoesToTheAuditTrail)
{
    std::string error;
    const auto o = parsePanelOptions({"dravon38-panel", "--panel-id", "Linie 3 links"}, Demo, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->panelId, "Linie 3 links");
    EXPECT_TRUE(parsePanelOptions({"dravon38-panel"}, Demo, error)->panelId.empty());
}

TEST(PanelCommandLine, PlacesComeFromTheirOptionsOverBaseOverTheDefault)
{
    std::string error;
    // The order is configuration, state, data: below, --state replaces the second folder alone.
    const FileBaseFolders installed{"/etc/dravon38", "/var/lib/dravon38", "/usr/share/dravon38"};
    EXPECT_EQ(parsePanelOptions({"p"}, installed, error)->folders, installed);
    EXPECT_EQ(parsePanelOptions({"p", "--base", "/elsewhere"}, installed, error)->folders,
              FileBaseFolders::single("/elsewhere"));
    EXPECT_EQ(parsePanelOptions({"p", "--state", "/tmp/s"}, installed, error)->folders,
              (FileBaseFolders{"/etc/dravon38", "/tmp/s", "/usr/share/dravon38"}));
    // --base first puts /b in all three places, then --config and --data replace the first and
    // third, which leaves /b for the state. The equals sign form is covered here too.
    EXPECT_EQ(parsePanelOptions({"p", "--base", "/b", "--config=/c", "--data", "/d"}, installed, error)->folders,
              (FileBaseFolders{"/c", "/b", "/d"}));
    // An empty value is refused; it does not fall back to the installed folder.
    EXPECT_FALSE(parsePanelOptions({"p", "--state", ""}, installed, error));
    EXPECT_EQ(error, "--state needs a folder");
}

TEST(PanelCommandLine, PressesBeforeTheScreenshotKeepTheirOrder)
{
    std::string error;
    const auto o = parsePanelOptions({"p", "--press-key", "4", "--press-key", "10", "--press-field", "21", "--type",
                                      "Tab Return  5", "--type", "F10", "--dump-variables", "/tmp/v"},
                                     Demo, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->pressKeys, (std::vector<int>{4, 10}));
    EXPECT_EQ(o->pressField, 21);
    // Both --type options add to one list, and the two spaces before 5 yield no empty key.
    EXPECT_EQ(o->typeKeys, (std::vector<std::string>{"Tab", "Return", "5", "F10"}));
    EXPECT_EQ(o->dumpVariables, "/tmp/v");
}

// A file base with tables for English and German only.
struct TwoLanguages {
    TwoLanguages()
    {
        std::filesystem::create_directories(base / "Languages");
        // notes.txt is there to show that only .ini files count as languages.
        for (const char* file : {"en.ini", "de.ini", "notes.txt"})
            std::ofstream(base / "Languages" / file) << "[Dravon38]\n0=x\n";
    }
    ~TwoLanguages() { std::filesystem::remove_all(base); }
    // Initialised before the constructor's body runs, though declared below it. The process id
    // keeps test processes running side by side out of each other's folder.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("dravon38-languages-" + std::to_string(::getpid()));
};

TEST(PanelCommandLine, AnUnknownLanguageIsRefusedNamingTheOnesThereAre)
{
    TwoLanguages two;
    std::string error;
    const FileBaseFolders base = FileBaseFolders::single(two.base);
    // Sorted by name, not in the order the files were made.
    EXPECT_EQ(availableLanguages(base), (std::vector<std::string>{"de", "en"}));
    // A table the administrator adds to the configuration counts as one of the data's.
    std::filesystem::create_directories(two.base / "config/Languages");
    std::ofstream(two.base / "config/Languages/ar.ini") << "[Dravon38]\n0=x\n";
    // The state folder does not exist, which is no error; ar comes from the configuration, de and
    // en from the data.
    EXPECT_EQ(availableLanguages({two.base / "config", two.base / "state", two.base}),
              (std::vector<std::string>{"ar", "de", "en"}));
    EXPECT_TRUE(parsePanelOptions({"p", "--language", "de"}, base, error)) << error;
    EXPECT_FALSE(parsePanelOptions({"p", "--language", "fr"}, base, error));
    EXPECT_NE(error.find("'fr'"), std::string::npos) << error;
    // ar is not offered here: with a single base, the tables are sought in its own Languages
    // folder, not in config/Languages.
    EXPECT_NE(error.find("available: de en"), std::string::npos) << error;
    // A file base without any tables runs on with the text keys; its log says why.
    EXPECT_TRUE(parsePanelOptions({"p", "--language", "fr"}, FileBaseFolders::single(two.base / "nothing"), error))
        << error;
}

TEST(PanelCommandLine, HelpNamesTheProgramAndTheRealRanges)
{
    std::string help;
    // Help returns no options, just as a refusal does, and its text comes back through the error
    // string.
    EXPECT_FALSE(parsePanelOptions({"p", "--help"}, Demo, help));
    // The usage line has the fixed program name, although the first argument was p.
    EXPECT_NE(help.find("Usage: dravon38-panel"), std::string::npos) << help;
    EXPECT_NE(help.find("0 to 10000"), std::string::npos) << help;
    std::string error;
    // The upper bound is inclusive: 10000 passes and 10001 is refused.
    EXPECT_TRUE(parsePanelOptions({"p", "--ticks", "10000"}, Demo, error));
    EXPECT_FALSE(parsePanelOptions({"p", "--ticks", "10001"}, Demo, error));
    EXPECT_NE(error.find("--ticks 0 to 10000"), std::string::npos) << error;
}

TEST(PanelCommandLine, RightToLeftLanguages)
{
    EXPECT_TRUE(isRightToLeft("ar"));
    EXPECT_FALSE(isRightToLeft("de"));
    EXPECT_FALSE(isRightToLeft("en"));
}

} // namespace
} // namespace dravon38::panel
