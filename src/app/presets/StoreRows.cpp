/*
 * Reads and writes preset rows in the PostgreSQL table preset_defs over the caller's connection.
 * No function here begins a transaction, so grouping several calls is up to the caller. Both
 * writes build on rowParams, whose order fixes the placeholders $1 to $8.
 */
#include "app/presets/StoreRows.h"

namespace dravon38::presets {

namespace {

// Further parameters are appended behind these eight, so a new entry here shifts $9 and $10 in the
// statements below.
std::vector<pg::Param> rowParams(const CheckedRow& r)
{
    return {r.machine_type,
            r.var_name,
            pg::param(Variant(r.offset_or_bitno)),
            pg::param(Variant(r.abs_min)),
            pg::param(Variant(r.abs_max)),
            pg::param(Variant(r.Min)),
            pg::param(Variant(r.Max)),
            pg::param(Variant(r.Pass))};
}

} // namespace

std::vector<PresetRow> readRows(pg::Connection& c, const std::optional<std::string>& machine)
{
    std::string sql = "SELECT id, machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass"
                      " FROM preset_defs";
    std::vector<pg::Param> params;
    if (machine) {
        sql += " WHERE machine_type = $1";
        params.push_back(*machine);
    }
    sql += " ORDER BY id";
    const pg::Result r = c.exec(sql, params);
    std::vector<PresetRow> rows;
    rows.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        PresetRow row;
        row.id = r.int64(i, 0);
        // Result column 0 is the id, so entry k of Columns is column k + 1: Pass, with k = 7,
        // comes from column 8. The SELECT must keep the order of Columns.
        for (std::size_t k = 0; k < Columns.size(); ++k)
            row.values[k] = r.value(i, static_cast<int>(k) + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::int64_t> findRows(pg::Connection& c, std::string_view machine, std::string_view name,
                                   std::int16_t offset)
{
    const pg::Result r = c.exec("SELECT id FROM preset_defs WHERE machine_type = $1 AND var_name = $2"
                                " AND offset_or_bitno = $3 ORDER BY id",
                                {std::string(machine), std::string(name), pg::param(Variant(offset))});
    std::vector<std::int64_t> ids;
    for (int i = 0; i < r.rows(); ++i)
        ids.push_back(r.int64(i, 0));
    return ids;
}

void insertRow(pg::Connection& c, const CheckedRow& r, const std::string& tool)
{
    auto p = rowParams(r);
    p.push_back(tool);
    // In PostgreSQL now() is the start of the transaction, so rows written by one import share the
    // same changed_at.
    c.exec("INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass,"
           " changed_panel, changed_by, changed_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, '', $9, now())",
           p);
}

void updateRow(pg::Connection& c, std::int64_t id, const CheckedRow& r, const std::string& tool)
{
    auto p = rowParams(r);
    p.push_back(std::to_string(id));
    p.push_back(tool);
    // Here $9 is the id and $10 the tool. Machine and name are conditions, so a row that no longer
    // carries them is left alone.
    c.exec("UPDATE preset_defs SET offset_or_bitno = $3, abs_min = $4, abs_max = $5, min = $6, max = $7, pass = $8,"
           " changed_panel = '', changed_by = $10, changed_at = now()"
           " WHERE id = $9 AND machine_type = $1 AND var_name = $2",
           p);
}

} // namespace dravon38::presets
