#include "StoreTestSupport.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

using namespace dravon38;

namespace {

struct RoleCase {
    const char* name;
    const char* role; // the group role the login role is granted
    const char* sql;
    bool allowed;
};

void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << c.name;
}

// One store, one login role per group role, each with its password (as a panel logs in).
class StoreRoles : public ::testing::TestWithParam<RoleCase> {
protected:
    static void SetUpTestSuite()
    {
        if (!test::PostgresServer::available())
            return;
        url_ = test::freshStore("roles");
        const std::string db = "roles";
        for (const char* group : {store::PanelRole, store::ToolRole}) {
            const std::string login = std::string(group) + "_login";
            files_[group] = test::sharedServer().loginRole(login, "pw-" + login, group);
        }
        test::sharedServer().psql(
            "INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass) "
            "VALUES ('M1', 'a', 0, 0, 1000, 200, 800, 0);"
            "INSERT INTO audit_entries (chain, panel, seq, time, host, machine_nr, machine, level, action, field, "
            "caption, "
            "footer_key, variable, old_value, new_value, outcome, reason, anchor_hash, prev_hash, hash) VALUES "
            "('A', 'A', 1, 't', 'h', 1, 'M1', 5, 'setpoint-write', 1, '', 10, 'v', '1', '2', 'written', '', '', '0', "
            "'x')",
            db);
    }
    static inline std::string url_;
    static inline std::map<std::string, std::filesystem::path> files_;
};

TEST_P(StoreRoles, MayDoWhatItsRoleGrantsAndNothingElse)
{
    if (!test::PostgresServer::available())
        GTEST_SKIP() << "PostgreSQL 15 is not installed";
    const RoleCase& c = GetParam();
    const std::string login = std::string(c.role) + "_login";
    auto settings = test::settingsOf(test::sharedServer().url(login, "roles"), files_.at(c.role).string());
    pg::Connection conn(store::connectOptions(settings));
    conn.begin();
    try {
        conn.execute(c.sql);
        EXPECT_TRUE(c.allowed) << c.sql << " went through";
    } catch (const PlatformError& e) {
        EXPECT_FALSE(c.allowed) << e.description();
        // A right not granted, or a change only the schema's owner may make.
        EXPECT_TRUE(e.description().find("permission denied") != std::string::npos ||
                    e.description().find("must be owner") != std::string::npos)
            << e.description();
    }
    conn.rollback();
}

constexpr const char* Panel = store::PanelRole;
constexpr const char* Tool = store::ToolRole;

INSTANTIATE_TEST_SUITE_P(
    Rights, StoreRoles,
    ::testing::Values(
        RoleCase{"PanelReadsPresets", Panel, "SELECT * FROM preset_defs", true},
        RoleCase{"PanelUpdatesLimits", Panel, "UPDATE preset_defs SET max = 700, pass = 2, min = 100", true},
        RoleCase{"PanelSetsNoRowVersion", Panel, "UPDATE preset_defs SET row_version = 1", false},
        RoleCase{"PanelRenamesNoRow", Panel, "UPDATE preset_defs SET var_name = 'x'", false},
        RoleCase{"PanelAddsNoPresetRow", Panel, "INSERT INTO preset_defs (machine_type) VALUES ('M1')", false},
        RoleCase{"PanelDeletesNoPresetRow", Panel, "DELETE FROM preset_defs", false},
        RoleCase{"PanelAddsAuditEntries", Panel,
                 "INSERT INTO audit_entries (chain, panel, seq, time, host, machine_nr, machine, level, action, field, "
                 "caption, footer_key, variable, old_value, new_value, outcome, reason, anchor_hash, prev_hash, hash) "
                 "VALUES ('A', 'A', 2, 't', 'h', 1, 'M1', 5, 'x', 1, '', 10, 'v', '1', '2', 'w', '', '', 'x', 'y')",
                 true},
        RoleCase{"PanelReadsAudit", Panel, "SELECT * FROM audit_entries", true},
        RoleCase{"PanelDeletesNoAuditEntry", Panel, "DELETE FROM audit_entries", false},
        RoleCase{"PanelChangesNoAuditEntry", Panel, "UPDATE audit_entries SET reason = 'x'", false},
        RoleCase{"PanelTruncatesNoAudit", Panel, "TRUNCATE audit_entries", false},
        RoleCase{"PanelAltersNoTable", Panel, "ALTER TABLE preset_defs ADD COLUMN x text", false},
        RoleCase{"PanelDropsNoTable", Panel, "DROP TABLE audit_entries", false},
        RoleCase{"PanelCreatesNoTable", Panel, "CREATE TABLE public.x (a int)", false},
        RoleCase{"PanelDropsNoTrigger", Panel, "DROP TRIGGER preset_defs_versioned ON preset_defs", false},
        RoleCase{"PanelChangesNoSchemaVersion", Panel, "UPDATE dravon38_schema SET version = 9", false},
        RoleCase{"PanelReadsAccounts", Panel, "SELECT name, pin_hash FROM accounts", true},
        RoleCase{"PanelCountsWrongPins", Panel,
                 "UPDATE accounts SET failures = failures + 1, locked_until_ms = 1 WHERE name_key = 'x'", true},
        RoleCase{"PanelRaisesNoLevel", Panel, "UPDATE accounts SET level = 9", false},
        RoleCase{"PanelAddsNoAccount", Panel,
                 "INSERT INTO accounts (name_key, name, display_name, level, enabled, must_change_pin, pin_algorithm,"
                 " pin_version, pin_time_cost, pin_memory_kib, pin_lanes, pin_salt, pin_hash) VALUES ('x', 'x', '',"
                 " 9, true, false, 'a', 1, 1, 1, 1, '', '')",
                 false},
        RoleCase{"PanelDeletesNoAccount", Panel, "DELETE FROM accounts", false},
        RoleCase{"ToolDeletesAccounts", Tool, "DELETE FROM accounts", true},
        RoleCase{"ToolAddsPresetRows", Tool,
                 "INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass) "
                 "VALUES ('M2', 'b', 0, 0, 1, 0, 1, 0)",
                 true},
        RoleCase{"ToolDeletesNoAuditEntry", Tool, "DELETE FROM audit_entries", false},
        RoleCase{"ToolAltersNoTable", Tool, "ALTER TABLE audit_entries DROP COLUMN hash", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
