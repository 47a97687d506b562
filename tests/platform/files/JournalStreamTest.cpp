/*
 * Tests that journalStreamIs says yes only when the variable holds a device and an inode, joined
 * by a colon, that both equal the given numbers. A null, empty or malformed text gives false.
 */
#include "platform/files/JournalStream.h"

#include <gtest/gtest.h>

namespace dravon38 {
namespace {

struct StreamCase {
    const char* name;
    const char* variable; // $JOURNAL_STREAM, null when unset
    bool journal;         // for device 2049 and inode 123456
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class JournalStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(JournalStream, IsStandardErrorOnlyWhenDeviceAndInodeAgree)
{
    EXPECT_EQ(journalStreamIs(GetParam().variable, 2049, 123456), GetParam().journal);
}

// "2049:123456x" starts with the matching pair and still fails, so the text has to be used up to
// its end. The 23 digits of TooLarge do not fit into 64 bits, which must count as no match.
INSTANTIATE_TEST_SUITE_P(
    Variables, JournalStream,
    ::testing::Values(StreamCase{"Same", "2049:123456", true}, StreamCase{"Unset", nullptr, false},
                      StreamCase{"Empty", "", false},
                      // Standard error was redirected after systemd set it.
                      StreamCase{"OtherInode", "2049:123457", false}, StreamCase{"OtherDevice", "2050:123456", false},
                      StreamCase{"NoColon", "2049123456", false}, StreamCase{"NoInode", "2049:", false},
                      StreamCase{"NoDevice", ":123456", false}, StreamCase{"TrailingText", "2049:123456x", false},
                      StreamCase{"Negative", "-2049:123456", false},
                      StreamCase{"TooLarge", "2049:99999999999999999999999", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38
