#include "platform/audit/SqliteAuditTrail.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dravon38;
using namespace dravon38::audit;
using namespace std::chrono_literals;
using ::testing::AnyOf;
using ::testing::HasSubstr;

namespace {

// The number goes into the new value, by which the tests recognise an entry after reading it back.
AuditEntry entry(int i)
{
    AuditEntry e;
    e.machineNr = 2;
    e.machine = "WR2";
    e.level = 4;
    e.field = 21;
    e.variable = "Ch1.WR2_T_dravon38<.mWR2_bobine2_durchmax>";
    e.oldValue = "100";
    e.newValue = std::to_string(i);
    return e;
}

// A clock the test sets; the store reads it from two threads.
struct TestClock {
    // 2023-11-14T22:13:20Z in milliseconds, the time the tests expect on the first entry.
    std::atomic<std::int64_t> ms{1700000000000};
    std::chrono::system_clock::time_point operator()() const
    {
        return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(ms.load());
    }
};

std::vector<StoredRow> rows(const std::filesystem::path& file)
{
    return AuditFile(file.string(), AuditFile::Mode::Read, 1s).read({});
}

// Waits for a condition of the store's thread, at most a few seconds.
template <class F> bool eventually(F&& f)
{
    // The sleeps add up to at least five seconds before it gives up; a condition that holds at
    // once costs no wait.
    for (int i = 0; i < 5000; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Must outlive the trail made from its settings, because those refer to its clock. The tests
// declare it first, so it is destroyed last.
struct Store {
    test::TempFolder base;
    std::filesystem::path file = base.path() / "Dravon38" / "Audit.db";
    TestClock clock;
    AuditStoreSettings settings()
    {
        AuditStoreSettings s;
        s.path = file.string();
        s.host = "panel-pc";
        s.panel = "line3-left";
        // By reference, so that moving the clock in the test moves it for the store; the atomic
        // inside could not be copied anyway.
        s.clock = std::ref(clock);
        s.retryFirst = 5ms;
        s.retryMax = 10ms;
        return s;
    }
};

std::int64_t countOf(const std::filesystem::path& file)
{
    // Until a writer has made the file, reading it throws; that counts as no entries, so the
    // function can be polled from the start.
    try {
        return static_cast<std::int64_t>(rows(file).size());
    } catch (const PlatformError&) {
        return 0;
    }
}

std::string integrity(const std::filesystem::path& file)
{
    // SQLite answers with the single row "ok" for a sound file and otherwise with a row per
    // problem. If the file cannot be opened the result stays empty, which does not pass for "ok"
    // either.
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(SqliteAuditTrail, EntriesAreStampedAndCommitted)
{
    Store s;
    SqliteAuditTrail trail(s.settings());
    trail.record(entry(1));
    // The first entry must keep 20.000 even if it is written after this step, so the time has to
    // be taken in record and not at the write.
    s.clock.ms += 1234;
    trail.record(entry(2));
    ASSERT_TRUE(trail.flush(5s));
    EXPECT_EQ(trail.committed(), 2u);

    const auto r = rows(s.file);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].record.time, "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(r[1].record.time, "2023-11-14T22:13:21.234Z");
    EXPECT_EQ(r[0].record.host, "panel-pc");
    EXPECT_EQ(r[0].record.panel, "line3-left");
    EXPECT_EQ(r[1].record.machine, "WR2");
    EXPECT_EQ(r[1].record.newValue, "2");
    EXPECT_EQ(r[1].record.action, "setpoint-write");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(s.file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

TEST(SqliteAuditTrail, AnUnwritableFileIsReportedOnceAndTheGapIsRecordedWhenItWritesAgain)
{
    Store s;
    // Where the trail's folder should be lies a file: nothing can be written below it.
    std::filesystem::create_directories(s.base.path());
    std::ofstream(s.base.path() / "Dravon38") << "in the way";
    AuditStoreSettings settings = s.settings();
    // Six entries are recorded but three can be held: 1 to 3 are kept, 4 to 6 are lost and
    // counted.
    settings.maxPending = 3;
    SqliteAuditTrail trail(settings);

    trail.record(entry(1));
    // The failure happens on the store's thread. Waiting for it here makes the first record in the
    // loop the one that throws; its entry, number 2, is still held.
    ASSERT_TRUE(eventually([&] { return trail.failing(); }));
    int thrown = 0;
    for (int i = 2; i <= 6; ++i) {
        s.clock.ms += 1000;
        try {
            trail.record(entry(i));
        } catch (const PlatformError& e) {
            ++thrown;
            EXPECT_THAT(e.description(), HasSubstr("Audit.db"));
        }
    }
    EXPECT_EQ(thrown, 1) << "the failure is said once, not at every entry";
    EXPECT_FALSE(trail.flush(20ms)) << "held entries are not written yet";

    // Moved before the obstacle goes, since the store may write as soon as the path is free. Five
    // seconds from the loop and sixty here turn 22:13:20 into 22:14:25, the end of the gap.
    s.clock.ms += 60000;
    std::filesystem::remove(s.base.path() / "Dravon38");
    ASSERT_TRUE(trail.flush(5s));
    EXPECT_FALSE(trail.failing());

    const auto r = rows(s.file);
    ASSERT_EQ(r.size(), 4u);
    // The gap entry is written ahead of the held ones, although its time is later than theirs.
    const AuditRecord& gap = r[0].record;
    EXPECT_EQ(gap.action, "gap");
    EXPECT_EQ(gap.outcome, "lost");
    EXPECT_EQ(gap.oldValue, "2023-11-14T22:13:20.000Z") << "from the first entry it could not write";
    EXPECT_EQ(gap.newValue, gap.time);
    EXPECT_EQ(gap.newValue, "2023-11-14T22:14:25.000Z");
    EXPECT_EQ(gap.count, 3) << "three were held, three could not be";
    EXPECT_FALSE(gap.reason.empty());
    EXPECT_EQ(r[1].record.newValue, "1");
    EXPECT_EQ(r[3].record.newValue, "3");
    EXPECT_EQ(trail.lost(), 3u);
    EXPECT_TRUE(AuditFile(s.file.string(), AuditFile::Mode::Read, 1s).verify().holds);

    // Writing works again: the next failure would be said again, and nothing is thrown now.
    EXPECT_NO_THROW(trail.record(entry(7)));
    EXPECT_TRUE(trail.flush(5s));
}

TEST(SqliteAuditTrail, ANameThePathServiceRefusedIsReportedOnce)
{
    AuditStoreSettings settings;
    // With a path problem set, making the trail does not throw; the text surfaces at the first
    // record after the store has noticed the failure.
    settings.pathProblem = "Path '..\\Audit.db' refused: it leads out of the file base";
    settings.retryFirst = 5ms;
    settings.retryMax = 5ms;
    SqliteAuditTrail trail(settings);
    trail.record(entry(1));
    ASSERT_TRUE(eventually([&] { return trail.failing(); }));
    try {
        trail.record(entry(2));
        ADD_FAILURE() << "the failure was not said";
    } catch (const PlatformError& e) {
        EXPECT_THAT(e.description(), HasSubstr("leads out of the file base"));
    }
    EXPECT_NO_THROW(trail.record(entry(3)));
}

TEST(SqliteAuditTrail, RetentionPrunesWithACheckpointAndTheChainHolds)
{
    Store s;
    {
        // The inner block ends this store before the second one opens the same file.
        SqliteAuditTrail old(s.settings());
        for (int i = 0; i < 5; ++i)
            old.record(entry(i));
        ASSERT_TRUE(old.flush(5s));
    }
    // Ten days later a panel that keeps a week starts and records one entry.
    s.clock.ms += 10LL * 24 * 3600 * 1000;
    AuditStoreSettings settings = s.settings();
    settings.retention.days = 7;
    SqliteAuditTrail trail(settings);
    trail.record(entry(99));
    ASSERT_TRUE(trail.flush(5s));

    // The checkpoint follows entry 99, so pruning came after the write, and flush returned only
    // when both were in the file.
    const auto r = rows(s.file);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].record.newValue, "99");
    EXPECT_EQ(r[1].record.action, "checkpoint");
    EXPECT_EQ(r[1].record.count, 5);
    EXPECT_TRUE(AuditFile(s.file.string(), AuditFile::Mode::Read, 1s).verify().holds);
}

// ---- the file alone, the anchor, a file cut short ----------------------------

// Entries of a copy of the trail's file alone, without its log: what a backup
// that copies Audit.db holds, and what is left when the log is deleted.
std::int64_t countOfFileAlone(const std::filesystem::path& file)
{
    test::TempFolder copy;
    std::filesystem::copy_file(file, copy.path() / "Audit.db");
    return countOf(copy.path() / "Audit.db");
}

TEST(SqliteAuditTrail, EveryCommittedBurstIsInTheFileItselfNotOnlyInItsLog)
{
    Store s;
    AuditStoreSettings settings = s.settings();
    settings.checkpointEvery = 0ms; // the second the panel waits at most, taken as none
    SqliteAuditTrail trail(settings);
    for (int burst = 1; burst <= 3; ++burst) {
        for (int i = 0; i < 300; ++i)
            trail.record(entry(i));
        ASSERT_TRUE(trail.flush(5s));
        EXPECT_EQ(countOfFileAlone(s.file), 300 * burst) << "burst " << burst;
    }
}

// Anchors as the store hands them out.
struct Anchors {
    std::mutex mutex;
    std::vector<AuditAnchor> seen;
    std::function<void(const AuditAnchor&)> sink()
    {
        return [this](const AuditAnchor& a) {
            std::lock_guard lock(mutex);
            seen.push_back(a);
        };
    }
    std::vector<std::int64_t> seqs()
    {
        std::lock_guard lock(mutex);
        std::vector<std::int64_t> n;
        for (const auto& a : seen)
            n.push_back(a.seq);
        return n;
    }
};

TEST(SqliteAuditTrail, AnchorsGoOutAtTheStartEveryNEntriesAndAtTheStopWithTheEntrysHash)
{
    Store s;
    Anchors anchors;
    AuditStoreSettings settings = s.settings();
    settings.anchorEvery = 10;
    settings.anchorSinks.push_back(anchors.sink());
    {
        SqliteAuditTrail trail(settings);
        for (int i = 1; i <= 25; ++i) {
            trail.record(entry(i));
            ASSERT_TRUE(trail.flush(5s));
        }
    }
    ASSERT_EQ(anchors.seqs(), (std::vector<std::int64_t>{0, 10, 20, 25}));
    const auto r = rows(s.file);
    ASSERT_EQ(r.size(), 25u);
    EXPECT_EQ(anchors.seen[0].hash, "") << "an empty trail has no hash to anchor";
    EXPECT_EQ(anchors.seen[1].hash, r[9].record.hash);
    EXPECT_EQ(anchors.seen[3].hash, r[24].record.hash);

    // A store that starts on a trail anchors its head at once, before any entry.
    anchors.seen.clear();
    SqliteAuditTrail next(settings);
    ASSERT_TRUE(eventually([&] { return !anchors.seqs().empty(); }));
    ASSERT_EQ(anchors.seqs(), (std::vector<std::int64_t>{25}));
    EXPECT_EQ(anchors.seen[0].hash, r[24].record.hash);
}

// How much is cut off the trail's file while the store writes it.
struct Cut {
    const char* name;
    std::uintmax_t (*keep)(std::uintmax_t size); // the bytes left
};

void PrintTo(const Cut& c, std::ostream* os)
{
    *os << c.name;
}

class ACutWhileItIsWritten : public ::testing::TestWithParam<Cut> {};

TEST_P(ACutWhileItIsWritten, IsNoticedSaidOnceAndTheGapRecordedWhenItCanWriteAgain)
{
    Store s;
    AuditStoreSettings settings = s.settings();
    settings.checkpointEvery = 0ms;
    SqliteAuditTrail trail(settings);
    for (int i = 0; i < 200; ++i)
        trail.record(entry(i));
    ASSERT_TRUE(trail.flush(5s));
    ASSERT_FALSE(trail.failing());

    std::filesystem::resize_file(s.file, GetParam().keep(std::filesystem::file_size(s.file)));
    int thrown = 0;
    std::string said;
    for (int i = 200; i < 260; ++i) {
        s.clock.ms += 100;
        try {
            trail.record(entry(i));
        } catch (const PlatformError& e) {
            ++thrown;
            said = e.description();
        }
        // Held entries are not written while it fails: no use waiting for them.
        if (!trail.failing())
            trail.flush(20ms);
    }
    EXPECT_TRUE(trail.failing()) << "the writer did not notice";
    EXPECT_EQ(thrown, 1) << "said once, not at every entry";
    EXPECT_THAT(said, AnyOf(HasSubstr("was cut short"), HasSubstr("the file is damaged")));
    EXPECT_THAT(said, HasSubstr("Audit.db"));
    EXPECT_FALSE(trail.flush(50ms)) << "it wrote on into the cut file";

    // Someone takes the damaged file away (its log first): the trail writes again, the gap first.
    for (const char* suffix : {"-wal", "-shm", ""})
        std::filesystem::remove(s.file.string() + suffix);
    ASSERT_TRUE(trail.flush(5s));
    EXPECT_FALSE(trail.failing());
    const auto r = rows(s.file);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].record.action, "gap");
    EXPECT_THAT(r[0].record.reason, AnyOf(HasSubstr("was cut short"), HasSubstr("the file is damaged")));
    EXPECT_TRUE(AuditFile(s.file.string(), AuditFile::Mode::Read, 1s).verify().holds);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ACutWhileItIsWritten,
                         ::testing::Values(Cut{"TwoKilobytes", [](std::uintmax_t size) { return size - 2048; }},
                                           // Whole pages: the file still looks like an SQLite file, only smaller.
                                           Cut{"HalfItsPages",
                                               [](std::uintmax_t size) { return size / 4096 / 2 * 4096; }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a full disk --------------------------------------------------------------

// The child fills its "disk": it may not write files beyond a few pages, so
// the trail fails as on a full disk; then the limit is lifted, as when space
// is freed. Exit status 0 when everything went as it should, else the step that did not.
int fillTheDisk(const std::filesystem::path& file)
{
    // Writing past the size limit raises this signal, which would end the process. Ignored, the
    // write fails with an error instead, as it does on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    AuditStoreSettings s;
    s.path = file.string();
    s.retryFirst = 5ms;
    s.retryMax = 5ms;
    SqliteAuditTrail trail(s);
    // Written before the limit is set, so that the file exists and its size can be measured below.
    trail.record(entry(0));
    if (!trail.flush(5s))
        return 10;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard one stays, or the process could not raise the limit
    // again later. The limit holds for each file by itself, SQLite's write-ahead log included.
    const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(file) + 8192), limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    int thrown = 0;
    for (int i = 1; i <= 400; ++i) {
        try {
            trail.record(entry(i));
        } catch (const PlatformError&) {
            ++thrown;
        }
        // The short waits give the store's thread time to hit the limit while entries are still
        // coming in, so that a later record can report it.
        if (i % 20 == 0)
            trail.flush(50ms);
    }
    if (!trail.failing())
        return 11;
    if (thrown != 1)
        return 12;
    setrlimit(RLIMIT_FSIZE, &limit);
    if (!trail.flush(10s))
        return 13;
    return 0;
}

TEST(SqliteAuditTrail, AFullDiskIsReportedOnceAndTheGapRecordedWhenThereIsRoomAgain)
{
    test::TempFolder base;
    const auto file = base.path() / "Dravon38" / "Audit.db";
    // The size limit and the ignored signal apply to a whole process, so they are confined to a
    // child. It leaves through _exit, which skips the exit handlers inherited from the test
    // program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(fillTheDisk(file));
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped at step " << WEXITSTATUS(status);

    const auto r = rows(file);
    // Searched for, not taken by position: some of the 400 entries may have been written before
    // the limit was reached.
    const auto gap = std::find_if(r.begin(), r.end(), [](const StoredRow& x) { return x.record.action == "gap"; });
    ASSERT_NE(gap, r.end());
    EXPECT_EQ(gap->record.count, 0) << "every entry was held and written afterwards";
    EXPECT_THAT(gap->record.reason, HasSubstr("Audit.db")) << "the gap says which file could not be written";
    EXPECT_EQ(r.size(), 402u); // the first entry, the gap, the 400 held
    EXPECT_TRUE(AuditFile(file.string(), AuditFile::Mode::Read, 1s).verify().holds);
    EXPECT_EQ(integrity(file), "ok");
}

// ---- kill -9 in the middle of a burst ---------------------------------------

// What the child writer and the parent share across the fork.
struct ChildWriter {
    std::atomic<std::uint64_t> confirmed{0}; // entries the child's store has committed
    std::atomic<bool> stop{false};           // the parent asks the child to finish its burst
    std::atomic<bool> idle{false};           // the child's store has written everything and waits
};

TEST(SqliteAuditTrail, KilledDuringABurstTheFileIsWholeAndItsChainHolds)
{
    test::TempFolder base;
    const auto file = base.path() / "Dravon38" / "Audit.db";
    void* shared = mmap(nullptr, sizeof(ChildWriter), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::int64_t before = 0;
    for (int round = 0; round < 6; ++round) {
        // Rounds 0 and 3: the store in a burst, its log deleted in the middle;
        // 1 and 4: one entry per transaction; 2 and 5: the store, its log
        // deleted once it has written everything, as a careless cleaner would.
        const int kind = round % 3;
        auto* child = new (shared) ChildWriter;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            AuditStoreSettings s;
            s.path = file.string();
            s.host = "child";
            s.checkpointEvery = 0ms; // the second the panel waits at most, taken as none
            if (kind != 1) {
                SqliteAuditTrail trail(s);
                for (int i = 0; !child->stop; ++i) {
                    try {
                        trail.record(entry(i));
                    } catch (const PlatformError&) {
                        // The deleted log is said once; the entries are kept all the same.
                    }
                    if (i % 64 == 0) {
                        child->confirmed = trail.committed();
                        std::this_thread::yield();
                    }
                }
                trail.flush(5s);
                child->confirmed = trail.committed();
                child->idle = true;
                for (;;)
                    pause();
            }
            AuditFile f(file.string(), AuditFile::Mode::Append, 5s);
            for (int i = 0;; ++i) {
                std::vector<AuditRecord> one{
                    recordOf(entry(i), utcText(std::chrono::system_clock::now()), "child", "")};
                f.append(one);
            }
        }
        // Killed at a different moment each round, once some entries have landed.
        const std::int64_t target = before + 20 + 37 * round;
        if (kind == 0) {
            ASSERT_TRUE(eventually([&] { return child->confirmed >= 200; })) << "round " << round;
            std::filesystem::remove(file.string() + "-wal");
            const std::uint64_t atDeletion = child->confirmed;
            ASSERT_TRUE(eventually([&] { return child->confirmed >= atDeletion + 300; })) << "round " << round;
        } else if (kind == 1) {
            ASSERT_TRUE(eventually([&] { return countOf(file) >= target; })) << "round " << round;
        } else {
            ASSERT_TRUE(eventually([&] { return child->confirmed >= 900; })) << "round " << round;
            child->stop = true;
            ASSERT_TRUE(eventually([&] { return child->idle.load(); })) << "round " << round;
            std::filesystem::remove(file.string() + "-wal");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        const auto confirmed = static_cast<std::int64_t>(child->confirmed.load());
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_EQ(integrity(file), "ok") << "round " << round;
        const Verification v = AuditFile(file.string(), AuditFile::Mode::Read, 1s).verify();
        EXPECT_TRUE(v.holds) << "round " << round << ": " << v.problem;
        const std::int64_t now = countOf(file);
        EXPECT_GE(now, kind == 1 ? target : before + confirmed) << "round " << round << ": a committed entry was lost";
        if (kind == 2) {
            EXPECT_GE(countOfFileAlone(file), before + confirmed)
                << "round " << round << ": the file alone misses confirmed entries";
        }
        before = now;
    }
    munmap(shared, sizeof(ChildWriter));
}

} // namespace
