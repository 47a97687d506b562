/*
 * Checks how the recorder joins the history in memory with the trend file: recorded samples reach
 * both, an earlier file is loaded back after a restart, and a file that cannot be used leaves
 * recording in memory alone. Errors arrive through a report callback that collects their numbers.
 */
#include "platform/trend/TrendRecorder.h"

#include "support/TestPlatform.h"

using dravon38::test::TempFolder;

#include <gtest/gtest.h>

#include <mutex>

using namespace dravon38;
using namespace dravon38::trend;

namespace {

TrendSample at(std::int64_t t)
{
    TrendSample s;
    s.timeMs = t;
    s.bobbin[1].diameter = {static_cast<std::int16_t>(t / 100), ValueState::Good};
    return s;
}

// The sink captures this, so a Reports has to outlive the recorder it is given to; the tests
// declare it first. The lock allows reports to come from another thread.
struct Reports {
    std::mutex mutex;
    std::vector<std::int32_t> numbers;
    TrendRecorder::Report sink()
    {
        return [this](const PlatformError& e) {
            std::lock_guard lock(mutex);
            numbers.push_back(e.number());
        };
    }
};

TEST(TrendRecorderTest, ARestartedPanelHasTheHistoryBefore)
{
    TempFolder folder;
    const std::string path = (folder.path() / "Dravon38" / "Trend.db").string();
    Reports reports;
    {
        // No flush is called in this scope, so destroying the recorder has to get its pending
        // samples into the file.
        TrendRecorder recorder(std::make_shared<TrendHistory>(), {path, {}}, reports.sink());
        for (std::int64_t t = 1000; t <= 5000; t += 500)
            recorder.record("WR1", at(t));
    }
    auto history = std::make_shared<TrendHistory>();
    TrendRecorder again(history, {path, {}}, reports.sink());
    again.record("WR1", at(6000));
    again.flush();
    const auto all = history->between("WR1", INT64_MIN, INT64_MAX);
    // Nine samples from 1000 to 5000 in steps of 500, and the one at 6000.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), at(1000));
    EXPECT_EQ(all.back(), at(6000));
    EXPECT_TRUE(reports.numbers.empty());
    EXPECT_FALSE(again.memoryOnly());
}

TEST(TrendRecorderTest, FlushWritesWhatWasRecorded)
{
    TempFolder folder;
    const std::string path = (folder.path() / "Trend.db").string();
    Reports reports;
    // An hour is far longer than the test runs, so no wait of that length can have written the
    // rows the reader finds; flush has to do it.
    TrendRecorder recorder(std::make_shared<TrendHistory>(), {path, {}, std::chrono::hours(1), 20000}, reports.sink());
    recorder.record("WR1", at(1000));
    recorder.record("WR1", at(1500));
    recorder.flush();
    TrendFile reader(path, {TrendFile::Mode::Read});
    EXPECT_EQ(reader.samples("WR1", INT64_MIN, INT64_MAX).size(), 2u);
}

TEST(TrendRecorderTest, AFileThatCannotBeOpenedLeavesTheHistoryInMemory)
{
    TempFolder folder;
    folder.write("Trend.db", std::string(4096, 'x'));
    const std::string path = (folder.path() / "Trend.db").string();
    Reports reports;
    auto history = std::make_shared<TrendHistory>();
    TrendRecorder recorder(history, {path, {}}, reports.sink());
    recorder.record("WR1", at(1000));
    recorder.flush();
    recorder.record("WR1", at(1500));
    EXPECT_TRUE(recorder.memoryOnly());
    EXPECT_EQ(history->size("WR1"), 2u);
    // Two samples were recorded around a flush, yet the failure is reported once.
    EXPECT_EQ(reports.numbers, (std::vector<std::int32_t>{trendError::NotATrend}));
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
}

} // namespace
