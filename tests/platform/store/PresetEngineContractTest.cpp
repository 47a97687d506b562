#include "StoreTestSupport.h"
#include "platform/PlatformError.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/sqlite/SqlitePresetEngine.h"
#include "platform/store/PgPresetEngine.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

// What a contract test needs of an engine: the engine, the name it opens,
// and another program's SQL on the same table (on both engines the same
// table name and column names work unquoted).
class Backend {
public:
    virtual ~Backend() = default;
    virtual PresetEngine& engine() = 0;
    virtual std::string name() = 0;
    virtual void sql(const std::string& s) = 0;
    // True when a numeric column can hold a text (SQLite's columns can; the server's typed ones refuse it).
    virtual bool textInNumbers() const = 0;
};

class SqliteBackend final : public Backend {
public:
    SqliteBackend() { sqlite::createPresetFile(path_); }
    PresetEngine& engine() override { return engine_; }
    std::string name() override { return path_; }
    void sql(const std::string& s) override
    {
        sqlite::Connection c(path_, 0ms);
        c.execute(s.c_str());
    }
    bool textInNumbers() const override { return true; }

private:
    test::TempFolder dir_;
    std::string path_ = (dir_.path() / "Dravon38.mdb").string();
    SqlitePresetEngine engine_{0ms};
};

class PgBackend final : public Backend {
public:
    explicit PgBackend(const std::string& db)
        : url_(test::freshStore(db)), engine_(test::settingsOf(url_), "P1", [] { return std::string("anna"); })
    {
    }
    PresetEngine& engine() override { return engine_; }
    std::string name() override { return "Dravon38\\Dravon38.mdb"; }
    void sql(const std::string& s) override
    {
        pg::Connection c(test::optionsOf(url_));
        c.execute(s);
    }
    bool textInNumbers() const override { return false; }
    const std::string& url() const { return url_; }

private:
    std::string url_;
    store::PgPresetEngine engine_;
};

struct EngineKind {
    const char* name;
    std::function<std::unique_ptr<Backend>(const std::string& db)> make;
};

void PrintTo(const EngineKind& k, std::ostream* os)
{
    *os << k.name;
}

// Three rows of machine M1, on each engine.
class EngineContractTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override
    {
        if (std::string(GetParam().name) == "Postgres" && !test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        std::string db = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : db)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        b = GetParam().make("t_" + db);
        b->sql("INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max, Min, Max, Pass)"
               " VALUES ('M1', 'a', 0, 0, 1000, 200, 800, 0), ('M1', 'b', 0, 0, 1000, 50, 300, 3),"
               " ('M1', 'c', 0, 0, 2000, 100, 1500, 5)");
    }
    std::vector<std::pair<std::string, Bytes>> zeilen(PresetDatabase& db)
    {
        std::vector<std::pair<std::string, Bytes>> z;
        auto rs = db.openRecordset();
        for (; !rs->atEnd(); rs->moveNext())
            z.emplace_back(*rs->field("var_name").get<std::string>(), rs->bookmark());
        return z;
    }
    std::unique_ptr<Backend> b;
};

TEST_P(EngineContractTest, RowsComeInStorageOrderWithNullsAsNull)
{
    b->sql("UPDATE PRESET_DEFS SET Max = NULL, abs_min = 2.5 WHERE var_name = 'b'");
    auto db = b->engine().open(b->name());
    auto rs = db->openRecordset();
    EXPECT_EQ(rs->field("var_name"), Variant("a"));
    EXPECT_EQ(rs->field("MAX"), Variant(800.0)) << "column names are matched in any letter case";
    EXPECT_EQ(rs->field("Pass"), Variant(std::int32_t{0}));
    EXPECT_EQ(rs->field("offset_or_bitno"), Variant(std::int32_t{0}));
    rs->moveNext();
    EXPECT_TRUE(rs->field("Max").isNull());
    EXPECT_EQ(rs->field("abs_min"), Variant(2.5));
    rs->moveNext();
    EXPECT_EQ(rs->field("var_name"), Variant("c"));
    rs->moveNext();
    EXPECT_TRUE(rs->atEnd());
    EXPECT_THROW(rs->moveNext(), PlatformError);
    EXPECT_THROW(rs->field("var_name"), PlatformError);
    try {
        db->openRecordset()->field("no_such_column");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::ColumnMissing);
    }
}

TEST_P(EngineContractTest, TextInANumericColumnIsDeliveredAsTextOrRefusedByTheTable)
{
    bool stored = true;
    try {
        b->sql("UPDATE PRESET_DEFS SET Min = 'abc' WHERE var_name = 'b'");
    } catch (const PlatformError&) {
        stored = false;
    }
    EXPECT_EQ(stored, b->textInNumbers()) << "the server's typed columns refuse a text at the door";
    auto db = b->engine().open(b->name());
    auto rs = db->openRecordset();
    rs->moveNext();
    EXPECT_EQ(rs->field("Min"), stored ? Variant("abc") : Variant(50.0));
}

TEST_P(EngineContractTest, BookmarkFindsTheSameRowAfterDeletesAndReopening)
{
    std::vector<std::pair<std::string, Bytes>> vorher;
    {
        auto db = b->engine().open(b->name());
        vorher = zeilen(*db);
    }
    ASSERT_EQ(vorher.size(), 3u);
    EXPECT_EQ(vorher[0].second.size(), 8u);
    b->sql("DELETE FROM PRESET_DEFS WHERE var_name = 'a'");
    // A new row never takes the number of a deleted one.
    b->sql("DELETE FROM PRESET_DEFS WHERE var_name = 'c'");
    b->sql("INSERT INTO PRESET_DEFS (machine_type, var_name) VALUES ('M1', 'new')");

    auto db = b->engine().open(b->name());
    auto rs = db->openRecordset();
    rs->moveToBookmark(vorher[1].second);
    EXPECT_EQ(rs->field("var_name"), Variant("b"));
    for (int gone : {0, 2}) {
        try {
            rs->moveToBookmark(vorher[static_cast<std::size_t>(gone)].second);
            ADD_FAILURE() << vorher[static_cast<std::size_t>(gone)].first;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), presetError::NoRow);
        }
        EXPECT_TRUE(rs->atEnd()) << "no row stays current after a failed move";
        EXPECT_THROW(rs->edit(), PlatformError);
    }
    EXPECT_THROW(rs->moveToBookmark(Bytes{1, 2, 3}), PlatformError);
}

TEST_P(EngineContractTest, UpdateWritesOnlyTheLimitColumnsAndKeepsOthers)
{
    b->sql("ALTER TABLE PRESET_DEFS ADD COLUMN remark TEXT");
    b->sql("UPDATE PRESET_DEFS SET remark = 'kept'");
    {
        auto db = b->engine().open(b->name());
        auto rs = db->openRecordset();
        rs->moveNext();
        const Bytes bm = rs->bookmark();
        EXPECT_THROW(rs->setField("Max", 1.0), PlatformError) << "setField before edit";
        rs->edit();
        EXPECT_THROW(rs->setField("machine_type", "X"), PlatformError);
        EXPECT_THROW(rs->setField("var_name", "X"), PlatformError);
        EXPECT_THROW(rs->setField("remark", "X"), PlatformError);
        rs->setField("max", 999.5);
        rs->setField("Pass", std::int16_t{4});
        rs->update();
        EXPECT_EQ(rs->field("Max"), Variant(999.5));
        EXPECT_THROW(rs->update(), PlatformError) << "update without edit";
        rs->moveToBookmark(bm);
        EXPECT_EQ(rs->field("Max"), Variant(999.5));
    }
    auto db = b->engine().open(b->name());
    auto rs = db->openRecordset();
    rs->moveNext();
    EXPECT_EQ(rs->field("Max"), Variant(999.5));
    EXPECT_EQ(rs->field("Pass"), Variant(std::int32_t{4}));
    EXPECT_EQ(rs->field("Min"), Variant(50.0));
    EXPECT_EQ(rs->field("machine_type"), Variant("M1"));
    EXPECT_EQ(rs->field("remark"), Variant("kept"));
}

TEST_P(EngineContractTest, UpdateOfARowDeletedMeanwhileFails)
{
    auto db = b->engine().open(b->name());
    auto rs = db->openRecordset();
    rs->edit();
    rs->setField("Max", 1.0);
    b->sql("DELETE FROM PRESET_DEFS WHERE var_name = 'a'");
    try {
        rs->update();
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::NoRow);
    }
}

TEST_P(EngineContractTest, UncommittedTransactionIsRolledBackWhenClosed)
{
    {
        auto db = b->engine().open(b->name());
        db->beginTransaction();
        auto rs = db->openRecordset();
        rs->edit();
        rs->setField("Max", 1.0);
        rs->update();
        db->close();
    }
    auto db = b->engine().open(b->name());
    EXPECT_EQ(db->openRecordset()->field("Max"), Variant(800.0));
    db->beginTransaction();
    auto rs = db->openRecordset();
    rs->edit();
    rs->setField("Max", 2.0);
    rs->update();
    db->commitTransaction();
    db.reset();
    EXPECT_EQ(b->engine().open(b->name())->openRecordset()->field("Max"), Variant(2.0));
}

TEST_P(EngineContractTest, EmptyNameIsRefused)
{
    try {
        b->engine().open("");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::FileMissing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EngineContractTest,
    ::testing::Values(EngineKind{"Sqlite", [](const std::string&) { return std::make_unique<SqliteBackend>(); }},
                      EngineKind{"Postgres", [](const std::string& db) { return std::make_unique<PgBackend>(db); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
