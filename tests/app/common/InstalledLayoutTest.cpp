/*
 * Checks where an installation's folders are looked for. Table rows give placeFor a prefix and a
 * folder and compare the resulting path, while a single test builds a scratch prefix and asks
 * installedFolders for the data, configuration and state folders belonging to a program path below
 * it.
 */
#include "app/common/InstalledLayout.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dravon38::tools {
namespace {

namespace fs = std::filesystem;

// Where GNU's folders that may lie outside the prefix go, by prefix.
struct PlaceCase {
    const char* name;
    const char* prefix;
    const char* dir;
    const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of raw bytes, so it has to stay beside PlaceCase.
void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class GnuPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(GnuPlace, IsWhereGnuInstallDirsPutsIt)
{
    EXPECT_EQ(placeFor(GetParam().prefix, GetParam().dir), fs::path(GetParam().expected));
}

// An /opt prefix moves behind the folder, so etc for /opt/line3 is /etc/opt/line3, whereas
// /usr/local keeps etc below itself.
INSTANTIATE_TEST_SUITE_P(Prefixes, GnuPlace,
                         ::testing::Values(PlaceCase{"UsrKeepsEtcAtTheRoot", "/usr", "etc", "/etc"},
                                           PlaceCase{"UsrKeepsVarAtTheRoot", "/usr/", "var", "/var"},
                                           PlaceCase{"Root", "/", "etc", "/etc"},
                                           PlaceCase{"Opt", "/opt/line3", "etc", "/etc/opt/line3"},
                                           PlaceCase{"Local", "/usr/local", "etc", "/usr/local/etc"},
                                           PlaceCase{"Staging", "/tmp/stage", "var", "/tmp/stage/var"},
                                           PlaceCase{"AbsoluteWins", "/tmp/stage", "/etc", "/etc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstalledFolders, AreFoundBelowThePrefixTheProgramLiesIn)
{
    test::TempFolder prefix;
    const fs::path program = prefix.path() / "bin" / "dravon38-panel";
    InstallDirs dirs;
    EXPECT_FALSE(installedFolders(program, dirs)) << "nothing installed yet";
    // Creating share/dravon38 alone turns the answer from none to found; etc and var/lib are
    // expected below although the test never creates them.
    fs::create_directories(prefix.path() / "share" / "dravon38");
    const auto folders = installedFolders(program, dirs);
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->data, prefix.path() / "share/dravon38");
    EXPECT_EQ(folders->config, prefix.path() / "etc/dravon38");
    EXPECT_EQ(folders->state, prefix.path() / "var/lib/dravon38");
    // As debhelper configures a package: configuration and state at the root.
    dirs.sysconfdir = "/etc";
    dirs.localstatedir = "/var";
    EXPECT_EQ(installedFolders(program, dirs),
              (FileBaseFolders{"/etc/dravon38", "/var/lib/dravon38", prefix.path() / "share/dravon38"}));
    EXPECT_FALSE(installedFolders({}, dirs)) << "program unknown";
}

} // namespace
} // namespace dravon38::tools
