#include "platform/files/SafeFileWriter.h"

#include "platform/PlatformError.h"
#include "support/ProcessRun.h"
#include "support/SpecialFiles.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace dravon38;
using namespace dravon38::test;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The names in the folder besides those the test made.
std::vector<std::string> leftovers(const fs::path& folder, const std::vector<std::string>& made)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (std::find(made.begin(), made.end(), n) == made.end())
            names.push_back(n);
    }
    return names;
}

TEST(SafeFileWriter, WritesANewFileAndReplacesARegularOneKeepingItsPermissions)
{
    TempFolder folder;
    const fs::path file = folder.path() / "out.csv";
    writeFileSafely(file, "first\n");
    EXPECT_EQ(contents(file), "first\n");

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        SafeFileWriter w(file);
        w.stream() << "second\n" << std::string(200000, 'x');
        EXPECT_EQ(contents(file), "first\n") << "nothing is replaced before the commit";
        w.commit();
    }
    EXPECT_EQ(contents(file).substr(0, 7), "second\n");
    EXPECT_EQ(fs::file_size(file), 7u + 200000u);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(leftovers(folder.path(), {"out.csv"}), ::testing::IsEmpty());
}

TEST(SafeFileWriter, AWriterThatIsNotCommittedLeavesNothing)
{
    TempFolder folder;
    const fs::path file = folder.path() / "out.csv";
    folder.write("out.csv", "kept\n");
    {
        SafeFileWriter w(file);
        w.stream() << "dropped\n";
    }
    EXPECT_EQ(contents(file), "kept\n");
    EXPECT_THAT(leftovers(folder.path(), {"out.csv"}), ::testing::IsEmpty());
}

TEST(SafeFileWriter, ANameThatTurnsIntoSomethingElseWhileWritingIsNotReplaced)
{
    TempFolder folder;
    const fs::path file = folder.path() / "out.csv";
    SafeFileWriter w(file);
    w.stream() << "bytes\n";
    ASSERT_EQ(makeSpecial(Special::Fifo, file), "");
    EXPECT_THROW(w.commit(), PlatformError);
    EXPECT_TRUE(stillThere(Special::Fifo, file));
}

class SafeFileWriterRefuses : public ::testing::TestWithParam<Special> {};

TEST_P(SafeFileWriterRefuses, AnythingButARegularFileAndLeavesItAsItWas)
{
    TempFolder folder;
    const fs::path target = folder.path() / "target";
    if (const std::string why = makeSpecial(GetParam(), target); !why.empty())
        GTEST_SKIP() << why;
    const auto before = leftovers(folder.path(), {});
    try {
        SafeFileWriter w(target);
        w.stream() << "must not land\n";
        w.commit();
        ADD_FAILURE() << "written to a " << nameOf(GetParam());
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), errorNumber::PathNotFound);
        EXPECT_THAT(e.description(), HasSubstr("'" + target.string() + "'"));
        EXPECT_THAT(e.description(), HasSubstr("not a regular file"));
    }
    EXPECT_TRUE(stillThere(GetParam(), target));
    EXPECT_EQ(leftovers(folder.path(), {}), before) << "nothing made beside it";
    if (GetParam() == Special::LinkToFile) {
        EXPECT_EQ(contents(target.string() + ".target"), "the link's target\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SafeFileWriterRefuses,
                         ::testing::Values(Special::Device, Special::Fifo, Special::Folder, Special::LinkToFile,
                                           Special::DanglingLink),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(SafeFileWriter, AFolderThatCannotBeOpenedIsSaid)
{
    TempFolder folder;
    try {
        writeFileSafely(folder.path() / "missing" / "out.csv", "x");
        ADD_FAILURE() << "written below a missing folder";
    } catch (const PlatformError& e) {
        EXPECT_THAT(e.description(), HasSubstr("its folder cannot be opened"));
    }
}

} // namespace
