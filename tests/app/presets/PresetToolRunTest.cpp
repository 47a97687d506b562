// dravon38-presets as a process: an import reads regular files of at most
// 16 MB, refused at once otherwise, and never waits on a FIFO.
#include "support/ProcessRun.h"
#include "support/SpecialFiles.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace dravon38::test;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const std::string Tool = DRAVON38_PRESETS_TOOL;

struct Refused {
    const char* name;
    // Makes the import's file at path; empty when made, else why the case is skipped.
    std::string (*make)(const fs::path& path);
    const char* says;
};

void PrintTo(const Refused& c, std::ostream* os)
{
    *os << c.name;
}

class PresetImportRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(PresetImportRefuses, AtOnceWithStatusOneAndTheReason)
{
    TempFolder work;
    const fs::path db = work.path() / "p.mdb";
    ASSERT_EQ(runProgram(Tool, {"create", db.string()}, work.path()).status, 0);
    const fs::path csv = work.path() / "in.csv";
    if (const std::string why = GetParam().make(csv); !why.empty())
        GTEST_SKIP() << why;

    const auto start = std::chrono::steady_clock::now();
    // A tool that hung on the file would be killed after 20 s and its status be -1.
    const ProcessRun r = runProgram(Tool, {"import", db.string(), csv.string()}, work.path(), 20);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cannot read '" + csv.string() + "': "));
    EXPECT_THAT(r.err, HasSubstr(GetParam().says));
    EXPECT_LT(took.count(), 5000) << "refused only after " << took.count() << " ms";
    std::cout << GetParam().name << ": refused after " << took.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PresetImportRefuses,
    ::testing::Values(Refused{"Fifo", [](const fs::path& p) { return makeSpecial(Special::Fifo, p); },
                              "it is a FIFO, not a regular file"},
                      // What /dev/zero is, made in the test's folder: it would never end.
                      Refused{
                          "EndlessDevice",
                          [](const fs::path& p) -> std::string {
                              if (::geteuid() != 0)
                                  return "a device node can only be made by root (mknod); the tests run as root in CI";
                              return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? "" : "mknod failed";
                          },
                          "it is a device, not a regular file"},
                      Refused{"Folder", [](const fs::path& p) { return makeSpecial(Special::Folder, p); },
                              "it is a folder, not a regular file"},
                      // 50 MB (sparse: made at once, and refused before a byte of it is read).
                      Refused{"FiftyMegabytes",
                              [](const fs::path& p) -> std::string {
                                  std::FILE* f = std::fopen(p.c_str(), "w");
                                  if (!f)
                                      return "no file made";
                                  std::fclose(f);
                                  fs::resize_file(p, 50u << 20);
                                  return "";
                              },
                              "it has 50 MB; an import reads 16 MB at most"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PresetImport, HelpStatesTheLimit)
{
    TempFolder work;
    const ProcessRun r = runProgram(Tool, {"help"}, work.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("at most 16 MB"));
}

} // namespace
