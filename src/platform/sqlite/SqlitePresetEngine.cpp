#include "platform/sqlite/SqlitePresetEngine.h"

#include "platform/PlatformError.h"
#include "platform/sqlite/SqliteFile.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace dravon38 {

namespace {

constexpr const char* Quelle = "PresetEngine";
constexpr const char* Auswahl = "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS ORDER BY PRESET_DEFS.rowid";
constexpr const char* AuswahlEinerZeile =
    "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS WHERE PRESET_DEFS.rowid = ?1";

// The columns a write-back may set; machine_type, var_name and the row's
// identity are never written. Only these names ever reach the SQL text.
constexpr std::array<std::string_view, 6> Schreibbar = {"abs_max", "abs_min", "offset_or_bitno", "Max", "Min", "Pass"};

bool gleich(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return klein(x) == klein(y);
    });
}

struct Zeile {
    std::int64_t id = 0;
    std::vector<Variant> werte;
};

Zeile leseZeile(const sqlite::Statement& s)
{
    Zeile z;
    z.id = s.columnInt64(0);
    const int n = s.columnCount();
    z.werte.reserve(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    for (int i = 1; i < n; ++i)
        z.werte.push_back(s.column(i));
    return z;
}

class SqliteRecordset final : public PresetRecordset {
public:
    explicit SqliteRecordset(std::shared_ptr<sqlite::Connection> c) : c_(std::move(c))
    {
        sqlite::Statement s(verbindung(), Auswahl);
        for (int i = 1; i < s.columnCount(); ++i)
            spalten_.push_back(s.columnName(i));
        while (s.step())
            zeilen_.push_back(leseZeile(s));
        if (!zeilen_.empty())
            aktuell_ = zeilen_.front();
        naechste_ = 1;
    }

    bool atEnd() const override { return !aktuell_; }

    void moveNext() override
    {
        if (!aktuell_)
            keinDatensatz();
        bearbeitet_ = false;
        aktuell_.reset();
        if (naechste_ < zeilen_.size())
            aktuell_ = zeilen_[naechste_];
        ++naechste_;
    }

    Variant field(std::string_view column) const override { return zeile().werte[spalte(column)]; }

    Bytes bookmark() const override { return sqlite::bookmarkOf(zeile().id); }

    void moveToBookmark(const Bytes& bookmark) override
    {
        aktuell_.reset();
        bearbeitet_ = false;
        const std::int64_t id = sqlite::rowidOf(bookmark);
        if (!einzeln_)
            einzeln_.emplace(verbindung(), AuswahlEinerZeile);
        einzeln_->reset();
        einzeln_->bind(1, id);
        if (!einzeln_->step())
            throw PlatformError(presetfehler::KeinDatensatz,
                                "Preset database '" + c_->path() + "': row " + std::to_string(id) +
                                    " of PRESET_DEFS no longer exists (deleted since it was read)",
                                Quelle);
        aktuell_ = leseZeile(*einzeln_);
        einzeln_->reset();
        naechste_ = static_cast<std::size_t>(std::ranges::upper_bound(zeilen_, id, {}, &Zeile::id) - zeilen_.begin());
    }

    void edit() override
    {
        zeile();
        neu_.fill(std::nullopt);
        bearbeitet_ = true;
    }

    void setField(std::string_view column, const Variant& value) override
    {
        if (!bearbeitet_)
            ungueltig("a column is set without editing the row");
        const auto it = std::ranges::find_if(Schreibbar, [&](std::string_view s) { return gleich(s, column); });
        if (it == Schreibbar.end())
            throw PlatformError(presetfehler::SpalteFehlt,
                                "Column '" + std::string(column) + "' of PRESET_DEFS is never written", Quelle);
        spalte(column);
        neu_[static_cast<std::size_t>(it - Schreibbar.begin())] = value;
    }

    void update() override
    {
        if (!bearbeitet_)
            ungueltig("a row is updated without editing it");
        bearbeitet_ = false;
        const Zeile& z = zeile();
        if (c_->transactionLost())
            throw PlatformError(presetfehler::SchreibenFehlgeschlagen,
                                "Preset database '" + c_->path() +
                                    "': the save was rolled back by the database; no row is written",
                                Quelle);
        unsigned maske = 0;
        for (std::size_t i = 0; i < neu_.size(); ++i)
            if (neu_[i])
                maske |= 1u << i;
        if (maske == 0)
            return;
        sqlite::Statement& s = aenderung(maske);
        s.reset();
        int n = 0;
        for (const auto& v : neu_)
            if (v)
                s.bind(++n, *v);
        s.bind(++n, z.id);
        s.step();
        s.reset();
        if (c_->changes() != 1)
            throw PlatformError(presetfehler::KeinDatensatz,
                                "Preset database '" + c_->path() + "': row " + std::to_string(z.id) +
                                    " of PRESET_DEFS no longer exists; it is not written",
                                Quelle);
        for (std::size_t i = 0; i < neu_.size(); ++i)
            if (neu_[i])
                aktuell_->werte[spalte(Schreibbar[i])] = *neu_[i];
    }

private:
    sqlite::Connection& verbindung() const
    {
        if (!c_->isOpen())
            ungueltig("the file is closed");
        return *c_;
    }

    const Zeile& zeile() const
    {
        if (!aktuell_)
            keinDatensatz();
        return *aktuell_;
    }

    std::size_t spalte(std::string_view name) const
    {
        for (std::size_t i = 0; i < spalten_.size(); ++i)
            if (gleich(spalten_[i], name))
                return i;
        throw PlatformError(
            presetfehler::SpalteFehlt,
            "Preset database '" + c_->path() + "': PRESET_DEFS has no column '" + std::string(name) + "'", Quelle);
    }

    sqlite::Statement& aenderung(unsigned maske)
    {
        auto it = aenderungen_.find(maske);
        if (it == aenderungen_.end()) {
            std::string sql = "UPDATE PRESET_DEFS SET ";
            int n = 0;
            for (std::size_t i = 0; i < Schreibbar.size(); ++i)
                if (maske & (1u << i)) {
                    if (n > 0)
                        sql += ", ";
                    sql.append("\"").append(Schreibbar[i]).append("\" = ?").append(std::to_string(++n));
                }
            sql += " WHERE rowid = ?" + std::to_string(n + 1);
            it = aenderungen_.emplace(maske, sqlite::Statement(verbindung(), sql)).first;
        }
        return it->second;
    }

    [[noreturn]] void keinDatensatz() const
    {
        throw PlatformError(presetfehler::KeinDatensatz, "No current row in PRESET_DEFS", Quelle);
    }

    [[noreturn]] void ungueltig(const std::string& was) const
    {
        throw PlatformError(presetfehler::Ungueltig, "Preset database '" + c_->path() + "': " + was, Quelle);
    }

    std::shared_ptr<sqlite::Connection> c_;
    std::vector<std::string> spalten_;
    std::vector<Zeile> zeilen_;
    std::optional<Zeile> aktuell_;
    std::size_t naechste_ = 0;
    bool bearbeitet_ = false;
    std::array<std::optional<Variant>, Schreibbar.size()> neu_;
    std::optional<sqlite::Statement> einzeln_;
    std::map<unsigned, sqlite::Statement> aenderungen_;
};

class SqliteDatabase final : public PresetDatabase {
public:
    explicit SqliteDatabase(std::shared_ptr<sqlite::Connection> c) : c_(std::move(c)) {}
    ~SqliteDatabase() override { c_->close(); }

    std::unique_ptr<PresetRecordset> openRecordset() override { return std::make_unique<SqliteRecordset>(c_); }
    void beginTransaction() override { c_->begin(); }
    void commitTransaction() override { c_->commit(); }
    void close() override { c_->close(); }

private:
    std::shared_ptr<sqlite::Connection> c_;
};

} // namespace

std::unique_ptr<PresetDatabase> SqlitePresetEngine::open(const std::string& fullPath)
{
    return std::make_unique<SqliteDatabase>(std::make_shared<sqlite::Connection>(fullPath, wartezeit_));
}

std::unique_ptr<PresetEngine> makeSqlitePresetEngine()
{
    return std::make_unique<SqlitePresetEngine>();
}

} // namespace dravon38
