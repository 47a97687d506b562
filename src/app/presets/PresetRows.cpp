/*
 * Reads, finds, inserts and updates rows of PRESET_DEFS through prepared statements, with values
 * bound rather than written into the SQL. Rows read back keep their stored type as Variant, while
 * rows to be written come as CheckedRow with fixed types. The rowid ties the two together:
 * readRows and findRows deliver it, and updateRow needs it.
 */
#include "app/presets/PresetRows.h"

#include "platform/Conversions.h"

namespace dravon38::presets {

namespace {

// Binds parameters 1 to 8 in the order of Columns. Insert and update share it, so both statements
// must number their parameters this way, wherever these stand in the SQL.
void bindRow(sqlite::Statement& s, const CheckedRow& r)
{
    s.bindText(1, r.machine_type);
    s.bindText(2, r.var_name);
    s.bind(3, Variant(r.offset_or_bitno));
    s.bind(4, Variant(r.abs_min));
    s.bind(5, Variant(r.abs_max));
    s.bind(6, Variant(r.Min));
    s.bind(7, Variant(r.Max));
    s.bind(8, Variant(r.Pass));
}

} // namespace

std::vector<PresetRow> readRows(sqlite::Connection& c, const std::optional<std::string>& machine)
{
    std::string sql = "SELECT rowid, machine_type, var_name, offset_or_bitno, abs_min, abs_max, Min, Max, Pass"
                      " FROM PRESET_DEFS";
    if (machine)
        sql += " WHERE machine_type = ?1";
    sql += " ORDER BY rowid";
    sqlite::Statement s(c, sql);
    // Bound under the same condition that added ?1 to the text; without a machine the statement
    // has no parameter.
    if (machine)
        s.bindText(1, *machine);
    std::vector<PresetRow> rows;
    while (s.step()) {
        PresetRow r;
        r.id = s.columnInt64(0);
        // Result column 0 is the rowid, so entry i of Columns is result column i + 1.
        for (std::size_t i = 0; i < Columns.size(); ++i)
            r.values[i] = s.column(static_cast<int>(i) + 1);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<std::int64_t> findRows(sqlite::Connection& c, std::string_view machine, std::string_view name,
                                   std::int16_t offset)
{
    sqlite::Statement s(c, "SELECT rowid FROM PRESET_DEFS WHERE machine_type = ?1 AND var_name = ?2"
                           " AND offset_or_bitno = ?3 ORDER BY rowid");
    s.bindText(1, machine);
    s.bindText(2, name);
    s.bind(3, Variant(offset));
    std::vector<std::int64_t> ids;
    while (s.step())
        ids.push_back(s.columnInt64(0));
    return ids;
}

void insertRow(sqlite::Connection& c, const CheckedRow& r)
{
    sqlite::Statement s(c, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max,"
                           " Min, Max, Pass) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    bindRow(s, r);
    s.step();
}

void updateRow(sqlite::Connection& c, std::int64_t id, const CheckedRow& r)
{
    // Machine and name are part of the condition, not of the change: if row id holds another
    // machine or name, no row is updated, and the caller is not told.
    sqlite::Statement s(c, "UPDATE PRESET_DEFS SET offset_or_bitno = ?3, abs_min = ?4, abs_max = ?5, Min = ?6,"
                           " Max = ?7, Pass = ?8 WHERE rowid = ?9 AND machine_type = ?1 AND var_name = ?2");
    bindRow(s, r);
    s.bind(9, id);
    s.step();
}

std::string valueText(const Variant& v)
{
    if (v.isNull() || v.isEmpty())
        return {};
    // Raw bytes are shown by their size alone, 16 of them as "(16 bytes)".
    if (const auto* b = v.get<Bytes>()) {
        // Appended, not joined with operator+: GCC 12 at -O2 warns falsely (-Wrestrict) on "(" + std::string.
        std::string t(1, '(');
        return t.append(std::to_string(b->size())).append(" bytes)");
    }
    return convert::toText(v);
}

} // namespace dravon38::presets
