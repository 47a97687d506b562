/*
 * Records one change on the audit trail that drops its entries and checks that its reader exists
 * but finds nothing.
 */
#include "platform/AuditTrail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dravon38 {
namespace {

TEST(NoAuditTrail, KeepsNothingAndHasNothingRecordedYet)
{
    NoAuditTrail none;
    AuditEntry e;
    e.machine = "WR1";
    none.record(e);
    const auto reader = none.reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_THAT(reader->recentChanges("WR1", 100), ::testing::IsEmpty());
}

} // namespace
} // namespace dravon38
