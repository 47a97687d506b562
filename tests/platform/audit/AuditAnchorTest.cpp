/*
 * Checks how anchors of the audit trail, each an entry's number and hash, are found again in the
 * log. anchorText writes the words of an anchor, anchorOfLogLine reads them back from one
 * tab-separated line, and newestAnchor searches a log and its numbered older files with the same
 * kind of line. Refused lines such as the one with the short hash differ from a good one in a
 * single part, so the refusal has one cause.
 */
#include "platform/audit/AuditAnchor.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravon38;
using namespace dravon38::audit;

namespace {

const std::string Hash(64, 'c');
const std::string Trail = "Dravon38\\Audit.db";

// Six fields parted by tabs: time, procedure, number, description, source and a fixed last one.
// The anchor's words are in the description alone.
std::string line(const std::string& procedure, const std::string& number, const std::string& description,
                 const std::string& source = "AuditTrail")
{
    return "2024-05-01T12:00:00.000Z\t" + procedure + "\t" + number + "\t" + description + "\t" + source + "\tFalse";
}

struct LineCase {
    const char* name;
    std::string line;
    std::int64_t seq; // -1: no anchor of the trail
};

// gtest finds this through the type of its argument, so it must stay in the namespace of LineCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnchorLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(AnchorLine, IsReadOnlyWhenItIsOneOfTheTrails)
{
    const auto a = anchorOfLogLine(GetParam().line, Trail);
    if (GetParam().seq < 0) {
        EXPECT_FALSE(a.has_value());
        return;
    }
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->anchor.seq, GetParam().seq);
    EXPECT_EQ(a->time, "2024-05-01T12:00:00.000Z");
}

// An empty hash is right only with entry 0, the anchor of an empty trail; with entry 7 it is
// refused. A hash of 63 characters or in upper case is refused too.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnchorLine,
    ::testing::Values(
        LineCase{"AsThePanelWritesIt", line("AuditAnchor", "3105", anchorText(Trail, {1234, Hash})), 1234},
        LineCase{"WithALineEndOfCrLf", line("AuditAnchor", "3105", anchorText(Trail, {7, Hash})) + "\r", 7},
        LineCase{"OfAnEmptyTrail", line("AuditAnchor", "3105", anchorText(Trail, {0, ""})), 0},
        LineCase{"OfAnotherComponentsTrail", line("AuditAnchor", "3105", anchorText("Dravon38b\\Audit.db", {7, Hash})),
                 -1},
        LineCase{"AReportWithTheAnchorsWords", line("WerteLesen", "3105", anchorText(Trail, {7, Hash})), -1},
        LineCase{"AnotherNumber", line("AuditAnchor", "3104", anchorText(Trail, {7, Hash})), -1},
        LineCase{"AnotherSource", line("AuditAnchor", "3105", anchorText(Trail, {7, Hash}), "Dravon38"), -1},
        LineCase{"AShortHash", line("AuditAnchor", "3105", anchorText(Trail, {7, std::string(63, 'c')})), -1},
        LineCase{"AnUpperCaseHash", line("AuditAnchor", "3105", anchorText(Trail, {7, std::string(64, 'C')})), -1},
        LineCase{"AnEntryThatIsNoNumber",
                 line("AuditAnchor", "3105", "Anchor of the audit trail " + Trail + ": entry 7x, hash " + Hash), -1},
        LineCase{"AnEntryAndNoHash", line("AuditAnchor", "3105", anchorText(Trail, {7, ""})), -1},
        LineCase{"AFieldMore", line("AuditAnchor", "3105", anchorText(Trail, {7, Hash})) + "\tmore", -1},
        LineCase{"Empty", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewestAnchor, IsTheLastInTheNewestLogThatHoldsOne)
{
    test::TempFolder base;
    const auto anchor = [](std::int64_t seq) {
        return line("AuditAnchor", "3105", anchorText(Trail, {seq, Hash})) + "\n";
    };
    // A higher number is an older log, and .2 is missing. The newest log has no anchor, so the
    // search goes on to .1, where 30 is the last one although a garbled line follows it.
    base.write("Dravon38.log.3", anchor(1));
    base.write("Dravon38.log.1", anchor(20) + anchor(30) + "garbled\n");
    base.write("Dravon38.log", line("OpenIni", "53", "File not found", "Dravon38") + "\n");
    auto a = newestAnchor(base.path() / "Dravon38.log", Trail);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->anchor.seq, 30);
    EXPECT_EQ(a->where, (base.path() / "Dravon38.log.1").string());

    // A FIFO or a link in the log's place is not read (a FIFO would block).
    std::filesystem::remove(base.path() / "Dravon38.log.1");
    // The link leads to .3, which holds a good anchor. If it were followed, where would name .1;
    // instead the search must pass both the link and the missing .2.
    std::filesystem::create_symlink(base.path() / "Dravon38.log.3", base.path() / "Dravon38.log.1");
    a = newestAnchor(base.path() / "Dravon38.log", Trail);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->where, (base.path() / "Dravon38.log.3").string()) << "the link was followed";
    // The logs beside it hold anchors, but they belong to another log's name.
    EXPECT_FALSE(newestAnchor(base.path() / "Other.log", Trail).has_value());
}

} // namespace
