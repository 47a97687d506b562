#pragma once

#include "platform/audit/AuditFile.h"
#include "platform/audit/AuditRecord.h"
#include "platform/store/PgConnection.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The audit trail of every panel on the plant store: one table, each panel's
// entries a chain of their own (chain = the panel's id, or its host name when
// it has none; seq its own numbers), stored exactly as the panel's own trail
// holds them, so that each chain verifies alone with the file's canonical
// form and hashes. The panel keeps writing its own trail file; a forwarder
// copies what the store lacks, in order and idempotently (an entry already
// there is left as it is), so an outage loses and doubles nothing.
namespace dravon38::store {

// The chain a record belongs to.
std::string chainOf(const audit::AuditRecord& r);

// The last seq of the chain on the store; 0 when it has none.
std::int64_t storedHead(pg::Connection& c, const std::string& chain);

// Inserts the records of one chain in one transaction; those already there
// (same chain and seq) are left as they are. Returns how many were new.
std::int64_t storeEntries(pg::Connection& c, const std::vector<audit::AuditRecord>& records);

// The chains on the store, by name.
std::vector<std::string> storedChains(pg::Connection& c);

// Every entry, or those of one chain, by chain and seq.
void forEachStored(pg::Connection& c, const std::optional<std::string>& chain,
                   const std::function<void(const audit::AuditRecord&)>& entry);

// The chain's entries as verify of the file checks them: each hash over its
// canonical form, the numbers without a hole, each entry following the one
// before, the first one the chain's first or a checkpoint's anchor.
audit::Verification verifyChain(pg::Connection& c, const std::string& chain);

} // namespace dravon38::store
