/*
 * Checks the trend history held in memory, which add feeds with live samples and prepend with
 * loaded ones, and which between reads back. The samples of a machine stay in rising time order,
 * and its newest one decides how far back they reach.
 */
#include "platform/trend/TrendHistory.h"

#include <gtest/gtest.h>

using namespace dravon38;
using namespace dravon38::trend;

namespace {

TrendSample at(std::int64_t t, std::int16_t diameter = 1000)
{
    TrendSample s;
    s.timeMs = t;
    s.bobbin[0].diameter = {diameter, ValueState::Good};
    return s;
}

TEST(TrendHistoryTest, KeepsEightHoursBeforeTheNewestSample)
{
    TrendHistory h;
    h.add("WR1", at(0));
    h.add("WR1", at(1000));
    // The cut falls one span before this sample, at 500, so the sample at 0 goes and the one at
    // 1000 stays.
    h.add("WR1", at(HistorySpanMs + 500));
    const auto kept = h.between("WR1", INT64_MIN, INT64_MAX);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.front().timeMs, 1000);
}

TEST(TrendHistoryTest, DropsASampleNotNewerThanTheLast)
{
    TrendHistory h;
    EXPECT_TRUE(h.add("WR1", at(2000)));
    EXPECT_FALSE(h.add("WR1", at(2000)));
    EXPECT_FALSE(h.add("WR1", at(1000)));
    // Order is kept per machine: 1000 is too old for WR1 but is the first sample of WR2.
    EXPECT_TRUE(h.add("WR2", at(1000)));
    EXPECT_EQ(h.size("WR1"), 1u);
    EXPECT_EQ(h.machines(), (std::vector<std::string>{"WR1", "WR2"}));
}

TEST(TrendHistoryTest, BetweenIncludesBothEnds)
{
    TrendHistory h;
    for (std::int64_t t = 0; t <= 5000; t += 500)
        h.add("WR1", at(t));
    const auto range = h.between("WR1", 1000, 2000);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range.front().timeMs, 1000);
    EXPECT_EQ(range.back().timeMs, 2000);
    EXPECT_TRUE(h.between("WR1", 3000, 2000).empty());
    EXPECT_TRUE(h.between("WR9", 0, 5000).empty());
}

TEST(TrendHistoryTest, LoadedSamplesGoInFrontOnlyWhereOlder)
{
    TrendHistory h;
    h.add("WR1", at(5000, 1));
    // Only 1000 and 4000 lie before the sample already held. At 5000 the held diameter 1 wins over
    // the loaded 4.
    h.prepend("WR1", {at(1000, 2), at(4000, 3), at(5000, 4), at(6000, 5)});
    const auto all = h.between("WR1", INT64_MIN, INT64_MAX);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].timeMs, 1000);
    EXPECT_EQ(all[1].timeMs, 4000);
    EXPECT_EQ(all[2].bobbin[0].diameter.value, 1);
}

} // namespace
