/*
 * Exercises the SQLite file that keeps trend samples: values and their states have to survive
 * closing and reopening, old rows have to go by age and by file size, and a foreign file has to be
 * refused unchanged in size. Tests of what the file holds append through one TrendFile and read
 * through a second one on the same path. Plain SQLite calls bypass TrendFile to try a bad row,
 * plant numbers out of range or build a foreign database.
 */
#include "platform/trend/TrendFile.h"

#include "support/TestPlatform.h"

using dravon38::test::TempFolder;

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

using namespace dravon38;
using namespace dravon38::trend;

namespace {

// One sample carries five different states, and the seed spreads the values: seed 7 gives
// diameters 7, 8, 9 and 10, arms of -7 and 7 splices. Swapped diameters, a lost sign or a lost
// state then break the comparison.
TrendSample sampleAt(std::int64_t t, std::int16_t seed)
{
    TrendSample s;
    s.timeMs = t;
    s.machineNr = 3;
    for (int b = 0; b < 4; ++b) {
        s.bobbin[static_cast<std::size_t>(b)].diameter = {static_cast<std::int16_t>(seed + b), ValueState::Good};
        s.bobbin[static_cast<std::size_t>(b)].arm = {static_cast<std::int16_t>(-seed), ValueState::Uncertain};
        s.bobbin[static_cast<std::size_t>(b)].minDiameter = {100, ValueState::Good};
        s.bobbin[static_cast<std::size_t>(b)].maxDiameter = {600, ValueState::Stale};
    }
    s.lamps = {31, ValueState::NeverReceived};
    s.splices = {seed, ValueState::Bad};
    return s;
}

class TrendFileTest : public testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so folder has to stay declared first: members are initialised in
    // declaration order.
    std::string path = (folder.path() / "Dravon38" / "Trend.db").string();
};

TEST_F(TrendFileTest, KeepsEveryValueWithItsState)
{
    {
        // The inner scope destroys this TrendFile before the next one opens, so what is read below
        // comes from the file.
        TrendFile f(path, {});
        f.append({{"WR1", sampleAt(1000, 7)}, {"WR2", sampleAt(1000, 9)}, {"WR1", sampleAt(1500, 8)}});
    }
    TrendFile f(path, {TrendFile::Mode::Read});
    EXPECT_EQ(f.machines(), (std::vector<std::string>{"WR1", "WR2"}));
    // Both machines were sampled with machineNr 3, so one number has to bring back two names.
    EXPECT_EQ(f.machinesNumbered(3), (std::vector<std::string>{"WR1", "WR2"}));
    EXPECT_TRUE(f.machinesNumbered(1).empty());
    const auto back = f.samples("WR1", 0, 2000);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], sampleAt(1000, 7));
    EXPECT_EQ(back[1], sampleAt(1500, 8));
    // 1000 lies before this range and 1500 inside it, which leaves one sample.
    EXPECT_EQ(f.samples("WR1", 1200, 2000).size(), 1u);
    EXPECT_THROW(f.append({{"WR1", sampleAt(2000, 1)}}), PlatformError);
}

TEST_F(TrendFileTest, TableIsStrict)
{
    {
        TrendFile f(path, {});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // 'noon' has no integer form. A STRICT table rejects it in an integer column, while an
    // ordinary SQLite table would keep the text among the numbers.
    const int rc =
        sqlite3_exec(db, "INSERT INTO samples VALUES ('WR1', 1, 'noon', 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0)",
                     nullptr, nullptr, &error);
    // sqlite3_exec allocates the message, so the caller frees it; a null pointer is harmless here.
    sqlite3_free(error);
    sqlite3_close(db);
    EXPECT_NE(rc, SQLITE_OK);
}

TEST_F(TrendFileTest, ForgetsWhatIsOlderThanTheSpan)
{
    // The span is 10 s. With the newest WR1 sample at 10,001 the cut falls at 1, so the sample at
    // 0 misses it by one millisecond.
    TrendFile f(path, {TrendFile::Mode::Record, 64ull << 20, 10'000});
    f.append({{"WR1", sampleAt(0, 1)}, {"WR2", sampleAt(0, 1)}});
    f.append({{"WR1", sampleAt(10'001, 2)}});
    // The query stops at 5000 to leave the new sample out of the answer.
    EXPECT_TRUE(f.samples("WR1", INT64_MIN, 5000).empty());
    // Another machine's history reaches back from its own newest sample.
    EXPECT_EQ(f.samples("WR2", INT64_MIN, INT64_MAX).size(), 1u);
}

TEST_F(TrendFileTest, StaysWithinItsLimitOldestFirstOut)
{
    // 200 batches of 50 make 10,000 samples, so 256 KiB leaves about 26 bytes for each; the test
    // counts on this being too little to keep them all.
    constexpr std::uint64_t Limit = 256 * 1024;
    TrendFile f(path, {TrendFile::Mode::Record, Limit, HistorySpanMs});
    std::int64_t t = 0;
    for (int batch = 0; batch < 200; ++batch) {
        std::vector<MachineSample> samples;
        for (int i = 0; i < 50; ++i, t += 500)
            samples.emplace_back("WR1", sampleAt(t, static_cast<std::int16_t>(i)));
        f.append(samples);
    }
    EXPECT_LE(f.usedBytes(), Limit);
    EXPECT_LE(std::filesystem::file_size(path), Limit);
    const auto kept = f.samples("WR1", INT64_MIN, INT64_MAX);
    ASSERT_FALSE(kept.empty());
    // t has already moved one step past the last sample: 5,000,000 against 4,999,500.
    EXPECT_EQ(kept.back().timeMs, t - 500);
    EXPECT_GT(kept.front().timeMs, 0);
}

TEST_F(TrendFileTest, IsReadWhileItIsWritten)
{
    TrendFile writer(path, {});
    writer.append({{"WR1", sampleAt(1000, 1)}});
    // Opened between the two appends, so it must also see rows written after its own opening.
    TrendFile reader(path, {TrendFile::Mode::Read});
    writer.append({{"WR1", sampleAt(1500, 2)}});
    EXPECT_EQ(reader.samples("WR1", INT64_MIN, INT64_MAX).size(), 2u);
}

TEST_F(TrendFileTest, StoredNumberOutside16BitsIsNotTakenAsGood)
{
    {
        TrendFile f(path, {});
        f.append({{"WR1", sampleAt(1000, 7)}});
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // 70000 does not fit 16 bits, and a bare cast would turn it into the believable 4464. The -1
    // sets every bit of the packed states.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE samples SET d1 = 70000, states = -1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    TrendFile f(path, {TrendFile::Mode::Read});
    const auto back = f.samples("WR1", INT64_MIN, INT64_MAX);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].bobbin[0].diameter.state, ValueState::Bad);
    EXPECT_EQ(back[0].splices.state, ValueState::Bad); // 7 is no state
}

// One case: make puts something, or nothing, at the path, and opening that path in mode has to
// fail with number.
struct RefusedFile {
    std::string name;
    std::function<void(const std::string& path)> make;
    TrendFile::Mode mode;
    std::int32_t number;
};

class TrendFileRefusalTest : public testing::TestWithParam<RefusedFile> {};

TEST_P(TrendFileRefusalTest, RefusesAndLeavesTheFileAsItWas)
{
    TempFolder folder;
    const std::string path = (folder.path() / "Trend.db").string();
    GetParam().make(path);
    // A missing path and a folder both count as 0, because file_size is meant for regular files
    // and throws when nothing is there.
    const auto sizeOf = [&] { return std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path) : 0; };
    const auto before = sizeOf();
    try {
        TrendFile f(path, {GetParam().mode});
        // FAIL returns from the test, so the size comparison at the end is reached only through
        // the handler.
        FAIL() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), GetParam().number) << e.description();
        EXPECT_NE(e.description().find(path), std::string::npos) << e.description();
    }
    EXPECT_EQ(sizeOf(), before);
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // TrendFile opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
}

void otherDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE presets (x INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The last lambda makes each case name part of a test name, so the names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, TrendFileRefusalTest,
    testing::Values(RefusedFile{"MissingWhenRead", [](const std::string&) {}, TrendFile::Mode::Read,
                                trendError::CannotOpen},
                    RefusedFile{"TextFile", [](const std::string& p) { writeBytes(p, std::string(4096, 'x')); },
                                TrendFile::Mode::Record, trendError::NotATrend},
                    RefusedFile{"AnotherDatabase", otherDatabase, TrendFile::Mode::Record, trendError::NotATrend},
                    RefusedFile{"AnotherDatabaseRead", otherDatabase, TrendFile::Mode::Read, trendError::NotATrend},
                    RefusedFile{"AFolder", [](const std::string& p) { std::filesystem::create_directory(p); },
                                TrendFile::Mode::Record, trendError::CannotOpen}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return info.param.name; });

TEST(TrendStatesTest, PackAndUnpackAreInverse)
{
    TrendSample s = sampleAt(0, 3);
    // sampleAt gives Stale here. A different state in the last bobbin shows when a field is
    // unpacked from the wrong place.
    s.bobbin[3].maxDiameter.state = ValueState::NeverReceived;
    TrendSample back = sampleAt(0, 3);
    // Overwrites the states that back shares with s, so the final equality has to come from the
    // packed word.
    unpackStates(0, back);
    EXPECT_NE(back, s);
    unpackStates(packStates(s), back);
    EXPECT_EQ(back, s);
}

} // namespace
