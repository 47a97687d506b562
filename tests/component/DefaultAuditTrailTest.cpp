/*
 * Checks what the default audit trail does on a temporary file base: the retention limits it takes
 * from an ini file, the database it writes in the component's folder and the anchor it leaves in
 * the error log. The parameterised cases call auditRetention directly, while the other tests
 * record entries through defaultAuditTrail and then open the same Audit.db read-only with
 * audit::AuditFile. The trail lives in an inner block, because the file and the log are examined
 * only after its destructor has run.
 */
#include "component/DefaultAuditTrail.h"

#include "platform/audit/AuditAnchor.h"
#include "platform/audit/AuditFile.h"
#include "platform/files/FileBasePathService.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;

struct RetentionCase {
    const char* name;
    const char* ini; // nullptr: no file
    // Expected day limit, where 0 means off; a missing, negative or non-numeric entry gives 0 as
    // well.
    std::int64_t days;
    // Expected size limit in bytes, though the ini entry counts megabytes of 1024 * 1024: 256
    // becomes 268435456.
    std::int64_t bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RetentionCase; a failing case is then printed by its name.
void PrintTo(const RetentionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetentionSetting : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(RetentionSetting, IsReadFromAuditIni)
{
    const RetentionCase& c = GetParam();
    test::TempFolder base;
    // With a null ini no file is written, and the path given to auditRetention leads to nothing.
    if (c.ini)
        base.write("Parameter/Audit.ini", c.ini);
    const audit::Retention r = auditRetention(base.path() / "Parameter" / "Audit.ini");
    EXPECT_EQ(r.days, c.days);
    EXPECT_EQ(r.maxBytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RetentionSetting,
    ::testing::Values(RetentionCase{"NoFileKeepsEverything", nullptr, 0, 0},
                      RetentionCase{"Both", "[Audit]\r\nRetentionDays=1095\r\nRetentionMegabytes=256\r\n", 1095,
                                    256LL * 1024 * 1024},
                      RetentionCase{"DaysOnly", "[audit]\nretentiondays = 30\n", 30, 0},
                      RetentionCase{"NegativeCountsAsOff", "[Audit]\nRetentionDays=-5\nRetentionMegabytes=-1\n", 0, 0},
                      RetentionCase{"NotANumberIsOff", "[Audit]\nRetentionDays=forever\n", 0, 0},
                      RetentionCase{"OtherSectionIsNotRead", "[Link]\nRetentionDays=9\n", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultAuditTrail, LiesInTheComponentsFolderFoundByThePathService)
{
    test::TempFolder base;
    base.write("dravon38/Dravon38.ini", "");
    FileBasePathService paths(base.path(), -1);
    {
        auto trail = defaultAuditTrail(paths, "Dravon38", "line3-left");
        AuditEntry e;
        e.machine = "WR1";
        trail->record(e);
        // The trail's own reader finds what was just recorded.
        const auto read = trail->reader()->recentChanges("WR1", 10);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].panel, "line3-left");
    }
    // The folder's name is matched without regard to letter case, as every file of the screen.
    const auto file = base.path() / "dravon38" / "Audit.db";
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto rows = audit::AuditFile(file.string(), audit::AuditFile::Mode::Read, 1s).read({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].record.panel, "line3-left");
    EXPECT_EQ(rows[0].record.host, localHostName());
}

TEST(DefaultAuditTrail, AnchorsItsHeadInTheErrorLogAtTheStartAndTheStop)
{
    test::TempFolder base;
    base.write("Dravon38/Dravon38.ini", "");
    FileBasePathService paths(base.path(), -1);
    const auto log = base.path() / "Dravon38.log";
    {
        auto trail = defaultAuditTrail(paths, "Dravon38", "line3-left", log);
        AuditEntry e;
        e.machine = "WR1";
        trail->record(e);
        trail->record(e);
    }
    const auto rows =
        audit::AuditFile((base.path() / "Dravon38" / "Audit.db").string(), audit::AuditFile::Mode::Read, 1s).read({});
    ASSERT_EQ(rows.size(), 2u);
    const auto anchor = audit::newestAnchor(log, "Dravon38\\Audit.db");
    ASSERT_TRUE(anchor.has_value()) << "no anchor in the log";
    // The newest anchor has to be the one from the stop: it covers both entries, so it carries
    // sequence number 2 and the hash of the second row. An anchor made at the start, before any
    // entry, could not.
    EXPECT_EQ(anchor->anchor.seq, 2);
    EXPECT_EQ(anchor->anchor.hash, rows[1].record.hash);
}

} // namespace
} // namespace dravon38
