#include "PanelOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace dravon38::panel {
namespace {

struct OptionCase {
    const char* name;
    QStringList args;
    bool ok;
    int resolution;
    int machine;
    int level;
    bool locked;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelCommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PanelCommandLine, ParsesOrRefuses)
{
    const OptionCase& c = GetParam();
    std::string error;
    QStringList args{"dravon38-panel"};
    args << c.args;
    const auto o = parsePanelOptions(args, "/demo", error);
    ASSERT_EQ(o.has_value(), c.ok) << error;
    if (!o)
        return;
    EXPECT_EQ(o->resolution, c.resolution);
    EXPECT_EQ(o->machine, c.machine);
    EXPECT_EQ(o->accessLevel, c.level);
    EXPECT_EQ(o->operationLocked, c.locked);
}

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
                      OptionCase{"SimulatedLinkDown", {"--simulate-link", "down"}, true, 1024, 1, 5, false},
                      OptionCase{"SimulatedLinkUnknown", {"--simulate-link", "flaky"}, false, 0, 0, 0, false},
                      OptionCase{"EnterWithoutField", {"--enter", "450"}, false, 0, 0, 0, false},
                      OptionCase{"EnterNoNumber", {"--press-field", "1", "--enter", "4x"}, false, 0, 0, 0, false},
                      OptionCase{"ConfirmWithoutEnter", {"--press-field", "1", "--confirm"}, false, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelCommandLine, BaseDefaultsToTheDemoFileBase)
{
    std::string error;
    EXPECT_EQ(parsePanelOptions({"p"}, "/demo", error)->base, "/demo");
    EXPECT_EQ(parsePanelOptions({"p", "--base", "/elsewhere"}, "/demo", error)->base, "/elsewhere");
}

TEST(PanelCommandLine, DefaultBaseIsTheInstalledOneBesideTheProgramElseTheBuildTrees)
{
    namespace fs = std::filesystem;
    const fs::path prefix = fs::temp_directory_path() / ("dravon38-prefix-" + std::to_string(::getpid()));
    fs::create_directories(prefix / "bin");
    const fs::path program = prefix / "bin" / "dravon38-panel";
    const std::string relative = "../share/dravon38/filebase";
    EXPECT_EQ(defaultFileBase(program, relative, "/build/data/filebase"), "/build/data/filebase")
        << "nothing installed yet";
    fs::create_directories(prefix / "share/dravon38/filebase");
    EXPECT_EQ(defaultFileBase(program, relative, "/build/data/filebase"),
              (prefix / "share/dravon38/filebase").string());
    EXPECT_EQ(defaultFileBase({}, relative, "/build/data/filebase"), "/build/data/filebase") << "program unknown";
    fs::remove_all(prefix);
}

TEST(PanelCommandLine, PressesBeforeTheScreenshotKeepTheirOrder)
{
    std::string error;
    const auto o = parsePanelOptions({"p", "--press-key", "4", "--press-key", "10", "--press-field", "21"}, "", error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->pressKeys, (std::vector<int>{4, 10}));
    EXPECT_EQ(o->pressField, 21);
}

TEST(PanelCommandLine, RightToLeftLanguages)
{
    EXPECT_TRUE(isRightToLeft("ar"));
    EXPECT_FALSE(isRightToLeft("de"));
    EXPECT_FALSE(isRightToLeft("en"));
}

} // namespace
} // namespace dravon38::panel
