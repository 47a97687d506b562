#include "platform/store/StoreSchema.h"

#include "platform/PlatformError.h"

namespace dravon38::store {

namespace {

constexpr const char* Source = "PlantStore";

// Version 1: the preset rows (a row version and who changed it last, for the
// refusal of a save that would overwrite another panel's), the trail of every
// panel (each panel's entries a chain of their own, chain + seq: the panel's id,
// or its host name when it has none), and the
// announcement of every change of a preset row.
constexpr const char* Version1 = R"sql(
CREATE TABLE preset_defs (
    id              bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    machine_type    text,
    var_name        text,
    offset_or_bitno smallint,
    abs_min         double precision,
    abs_max         double precision,
    min             double precision,
    max             double precision,
    pass            smallint,
    row_version     bigint NOT NULL DEFAULT 1,
    changed_panel   text,
    changed_by      text,
    changed_at      timestamptz
);
CREATE INDEX preset_defs_machine ON preset_defs (machine_type, var_name, offset_or_bitno);

CREATE TABLE audit_entries (
    chain            text NOT NULL,
    seq              bigint NOT NULL,
    panel            text NOT NULL,
    form_version     smallint NOT NULL DEFAULT 1,
    time             text NOT NULL,
    host             text NOT NULL,
    machine_nr       bigint NOT NULL,
    machine          text NOT NULL,
    level            bigint NOT NULL,
    action           text NOT NULL,
    field            bigint NOT NULL,
    caption          text NOT NULL,
    footer_key       bigint NOT NULL,
    variable         text NOT NULL,
    old_value        text NOT NULL,
    new_value        text NOT NULL,
    outcome          text NOT NULL,
    reason           text NOT NULL,
    count            bigint,
    operator_name    text NOT NULL DEFAULT '',
    operator_display text NOT NULL DEFAULT '',
    signed_by        text NOT NULL DEFAULT '',
    anchor_seq       bigint,
    anchor_hash      text NOT NULL,
    prev_hash        text NOT NULL,
    hash             text NOT NULL,
    stored_at        timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (chain, seq)
);

-- Every change of a row moves its version on, whoever makes it (a panel, a
-- tool, an administrator's psql), so that no panel overwrites it unseen.
CREATE FUNCTION preset_defs_next_version() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.row_version := OLD.row_version + 1;
    RETURN NEW;
END $$;
CREATE TRIGGER preset_defs_versioned BEFORE UPDATE ON preset_defs
    FOR EACH ROW EXECUTE FUNCTION preset_defs_next_version();

CREATE FUNCTION preset_defs_announce() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('dravon38_presets', coalesce(NEW.machine_type, ''));
    RETURN NULL;
END $$;
CREATE TRIGGER preset_defs_changed AFTER INSERT OR UPDATE ON preset_defs
    FOR EACH ROW EXECUTE FUNCTION preset_defs_announce();
)sql";

// Version 2: one set of operator accounts for the plant. The wrong-PIN
// counters are the store's, counted in one step (countWrongPin), so that a
// try on another panel never resets them.
constexpr const char* Version2 = R"sql(
CREATE TABLE accounts (
    name_key         text PRIMARY KEY,
    name             text NOT NULL,
    display_name     text NOT NULL,
    level            smallint NOT NULL CHECK (level BETWEEN 0 AND 9),
    badge            text UNIQUE,
    enabled          boolean NOT NULL,
    must_change_pin  boolean NOT NULL,
    pin_algorithm    text NOT NULL,
    pin_version      bigint NOT NULL CHECK (pin_version BETWEEN 0 AND 4294967295),
    pin_time_cost    bigint NOT NULL CHECK (pin_time_cost BETWEEN 0 AND 4294967295),
    pin_memory_kib   bigint NOT NULL CHECK (pin_memory_kib BETWEEN 0 AND 4294967295),
    pin_lanes        bigint NOT NULL CHECK (pin_lanes BETWEEN 0 AND 4294967295),
    pin_salt         bytea NOT NULL,
    pin_hash         bytea NOT NULL,
    failures         integer NOT NULL DEFAULT 0,
    first_failure_ms bigint NOT NULL DEFAULT 0,
    locks            integer NOT NULL DEFAULT 0,
    locked_until_ms  bigint NOT NULL DEFAULT 0
);
)sql";

// The rights, granted again on every init (granting twice changes nothing).
// A panel reads and updates the limits of existing rows, adds trail entries
// and reads them; it never adds or deletes a preset row, never changes or
// deletes an entry of the trail, and never touches the schema (it owns
// nothing). The tools add preset rows besides (import).
constexpr const char* Grants = R"sql(
REVOKE ALL ON preset_defs, audit_entries, dravon38_schema FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO dravon38_panel, dravon38_tool;
GRANT SELECT ON dravon38_schema TO dravon38_panel, dravon38_tool;
GRANT SELECT ON preset_defs TO dravon38_panel, dravon38_tool;
GRANT UPDATE (offset_or_bitno, abs_min, abs_max, min, max, pass, changed_panel, changed_by, changed_at)
    ON preset_defs TO dravon38_panel, dravon38_tool;
GRANT INSERT (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass, changed_panel, changed_by,
    changed_at) ON preset_defs TO dravon38_tool;
GRANT SELECT, INSERT ON audit_entries TO dravon38_panel, dravon38_tool;
REVOKE ALL ON accounts FROM PUBLIC;
GRANT SELECT ON accounts TO dravon38_panel;
GRANT UPDATE (failures, first_failure_ms, locks, locked_until_ms, pin_algorithm, pin_version, pin_time_cost,
    pin_memory_kib, pin_lanes, pin_salt, pin_hash, must_change_pin) ON accounts TO dravon38_panel;
GRANT SELECT, INSERT, UPDATE, DELETE ON accounts TO dravon38_tool;
)sql";

bool roleExists(pg::Connection& c, const char* role)
{
    return c.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {std::string(role)}).rows() > 0;
}

} // namespace

int schemaVersion(pg::Connection& c)
{
    const pg::Result t = c.exec("SELECT to_regclass('dravon38_schema') IS NOT NULL");
    if (t.rows() != 1 || t.text(0, 0) != "t")
        return 0;
    const pg::Result v = c.exec("SELECT max(version) FROM dravon38_schema");
    return v.rows() == 1 && !v.isNull(0, 0) ? static_cast<int>(v.int64(0, 0)) : 0;
}

void requireSchema(pg::Connection& c)
{
    const int v = schemaVersion(c);
    if (v != SchemaVersion)
        throw PlatformError(pg::storeError::Schema,
                            "Plant store " + c.options().describe() + ": the schema is at version " +
                                std::to_string(v) + ", this panel reads version " + std::to_string(SchemaVersion) +
                                (v < SchemaVersion ? " (run dravon38-presets --store URL init)" : ""),
                            Source);
}

SchemaReport initSchema(pg::Connection& c)
{
    SchemaReport r;
    c.begin();
    try {
        // Two inits at once must not both create the tables.
        c.execute("SELECT pg_advisory_xact_lock(38381)");
        r.from = schemaVersion(c);
        if (r.from > SchemaVersion)
            throw PlatformError(pg::storeError::Schema,
                                "Plant store " + c.options().describe() + ": the schema is at version " +
                                    std::to_string(r.from) + ", newer than this tool's " +
                                    std::to_string(SchemaVersion) + "; nothing is changed",
                                Source);
        if (r.from == 0) {
            c.execute("CREATE TABLE dravon38_schema (version integer PRIMARY KEY, "
                      "applied_at timestamptz NOT NULL DEFAULT now())");
            c.execute(Version1);
            c.exec("INSERT INTO dravon38_schema (version) VALUES ($1)", {std::to_string(1)});
            r.steps.emplace_back("created the tables preset_defs and audit_entries (schema version 1)");
        }
        if (r.from < 2) {
            c.execute(Version2);
            c.exec("INSERT INTO dravon38_schema (version) VALUES ($1)", {std::to_string(2)});
            r.steps.emplace_back("created the table accounts (schema version 2)");
        }
        for (const char* role : {PanelRole, ToolRole}) {
            if (roleExists(c, role))
                continue;
            // Group roles log in no one; the identifiers are our constants, never a value.
            c.execute(std::string("CREATE ROLE ") + role + " NOLOGIN");
            r.steps.push_back(std::string("created the group role ") + role);
        }
        c.execute(Grants);
        r.steps.emplace_back("granted dravon38_panel and dravon38_tool their rights");
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
    r.to = SchemaVersion;
    return r;
}

} // namespace dravon38::store
