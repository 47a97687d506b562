#pragma once

#include "platform/store/PgConnection.h"

#include <string>
#include <vector>

// The plant store's tables, their version and the rights of the roles that use
// them. The schema belongs to the role that runs init (the owner); panels and
// tools get their rights through two group roles init makes, which log in no
// one: the site's administrator makes each panel's login role and grants it
// the group (GRANT dravon38_panel TO panel_a), so that no password of a
// panel ever passes through our tool or its logs.
namespace dravon38::store {

// The version this build reads and writes.
inline constexpr int SchemaVersion = 2;

// Group roles: what a panel may do, and what the commissioning tools may do besides.
inline constexpr const char* PanelRole = "dravon38_panel";
inline constexpr const char* ToolRole = "dravon38_tool";

// The channel every change of a preset row is announced on; its payload is the machine designation.
inline constexpr const char* PresetChannel = "dravon38_presets";

// What init did, one line each ("created table preset_defs", "schema at version 1").
struct SchemaReport {
    int from = 0; // the version found; 0: none
    int to = 0;
    std::vector<std::string> steps;
};

// Creates the schema or brings it up to SchemaVersion, in one transaction,
// and makes the group roles with their rights when they are missing. Runs as
// the owner (a role that may create tables and roles). Throws
// pg::storeError::Schema when the store is of a newer version than this build.
SchemaReport initSchema(pg::Connection& c);

// The version of the schema in the store; 0 when it has none of ours.
int schemaVersion(pg::Connection& c);

// Throws pg::storeError::Schema unless the store's schema is the one this build reads.
void requireSchema(pg::Connection& c);

} // namespace dravon38::store
