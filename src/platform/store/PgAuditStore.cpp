/*
 * Copies audit records into one table of the plant store and reads them back, on a connection lent
 * by the caller and with no state kept in between. One column list serves both the insert and the
 * select, and the reader takes rows apart by position, so list, insert values and reader must
 * change together. Writing runs in one transaction that skips entries already there. Reading walks
 * the table in pages by chain and seq and hands over one record at a time; checking a chain is
 * that same walk with a chain checker at its end.
 */
#include "platform/store/PgAuditStore.h"

#include "platform/AuditTrail.h"
#include "platform/PlatformError.h"
#include "platform/audit/ChainCheck.h"

namespace dravon38::store {

namespace {

// The 26 names match $1 to $26 of the insert and positions 0 to 25 in recordOf, which leaves out
// position 0 because the chain is derived from panel and host.
constexpr const char* Columns =
    "chain, seq, panel, form_version, time, host, machine_nr, machine, level, action, field, caption, footer_key,"
    " variable, old_value, new_value, outcome, reason, count, operator_name, operator_display, signed_by,"
    " anchor_seq, anchor_hash, prev_hash, hash";

// An absent number goes as NULL, not as 0, so that recordOf can give back the same record that was
// stored.
pg::Param optionalNumber(const std::optional<std::int64_t>& v)
{
    return v ? pg::Param{std::to_string(*v)} : pg::Param{};
}

audit::AuditRecord recordOf(const pg::Result& r, int i)
{
    audit::AuditRecord a;
    a.seq = r.int64(i, 1);
    a.panel = r.text(i, 2);
    a.formVersion = r.int64(i, 3);
    a.time = r.text(i, 4);
    a.host = r.text(i, 5);
    a.machineNr = r.int64(i, 6);
    a.machine = r.text(i, 7);
    a.level = r.int64(i, 8);
    a.action = r.text(i, 9);
    a.field = r.int64(i, 10);
    a.caption = r.text(i, 11);
    a.footerKey = r.int64(i, 12);
    a.variable = r.text(i, 13);
    a.oldValue = r.text(i, 14);
    a.newValue = r.text(i, 15);
    a.outcome = r.text(i, 16);
    a.reason = r.text(i, 17);
    // int64 throws on a NULL, so the column is tested first and count stays unset.
    if (!r.isNull(i, 18))
        a.count = r.int64(i, 18);
    a.operatorName = r.text(i, 19);
    a.operatorDisplay = r.text(i, 20);
    a.signedBy = r.text(i, 21);
    if (!r.isNull(i, 22))
        a.anchorSeq = r.int64(i, 22);
    a.anchorHash = r.text(i, 23);
    a.prevHash = r.text(i, 24);
    a.hash = r.text(i, 25);
    return a;
}

} // namespace

std::string chainOf(const audit::AuditRecord& r)
{
    return r.panel.empty() ? r.host : r.panel;
}

std::int64_t storedHead(pg::Connection& c, const std::string& chain)
{
    // max over no rows is NULL, which int64 would refuse; coalesce turns it into 0.
    const pg::Result r = c.exec("SELECT coalesce(max(seq), 0) FROM audit_entries WHERE chain = $1", {chain});
    return r.int64(0, 0);
}

std::int64_t storeEntries(pg::Connection& c, const std::vector<audit::AuditRecord>& records)
{
    if (records.empty())
        return 0;
    std::int64_t added = 0;
    c.begin();
    try {
        for (const audit::AuditRecord& a : records) {
            // An entry skipped by ON CONFLICT counts as 0 affected rows: of 5 records with 3
            // already stored, added ends at 2.
            const pg::Result r = c.exec(
                std::string("INSERT INTO audit_entries (") + Columns +
                    ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19,"
                    " $20, $21, $22, $23, $24, $25, $26) ON CONFLICT (chain, seq) DO NOTHING",
                {chainOf(a),
                 std::to_string(a.seq),
                 a.panel,
                 std::to_string(a.formVersion),
                 a.time,
                 a.host,
                 std::to_string(a.machineNr),
                 a.machine,
                 std::to_string(a.level),
                 a.action,
                 std::to_string(a.field),
                 a.caption,
                 std::to_string(a.footerKey),
                 a.variable,
                 a.oldValue,
                 a.newValue,
                 a.outcome,
                 a.reason,
                 optionalNumber(a.count),
                 a.operatorName,
                 a.operatorDisplay,
                 a.signedBy,
                 optionalNumber(a.anchorSeq),
                 a.anchorHash,
                 a.prevHash,
                 a.hash});
            added += r.affected();
        }
        c.commit();
    } catch (...) {
        // One failed insert undoes the whole batch. rollback keeps its own PlatformError to
        // itself, so the caller sees the first failure.
        c.rollback();
        throw;
    }
    return added;
}

std::vector<std::string> storedChains(pg::Connection& c)
{
    const pg::Result r = c.exec("SELECT DISTINCT chain FROM audit_entries ORDER BY chain");
    std::vector<std::string> chains;
    for (int i = 0; i < r.rows(); ++i)
        chains.push_back(r.text(i, 0));
    return chains;
}

void forEachStored(pg::Connection& c, const std::optional<std::string>& chain,
                   const std::function<void(const audit::AuditRecord&)>& entry)
{
    // In pages by chain and seq, so that a store of any size is read in little memory.
    constexpr int Page = 2000;
    std::string lastChain;
    std::int64_t lastSeq = -1;
    for (;;) {
        // The pair is compared by chain first and by seq only within the same chain. After a page
        // ending at ('A', 2000) the next one goes on with seq 2001 of A, or with the chain after
        // it.
        const pg::Result r = c.exec(std::string("SELECT ") + Columns +
                                        " FROM audit_entries WHERE ($1::text IS NULL OR chain = $1::text)"
                                        " AND (chain, seq) > ($2::text, $3::bigint) ORDER BY chain, seq LIMIT " +
                                        std::to_string(Page),
                                    {chain ? pg::Param{*chain} : pg::Param{}, lastChain, std::to_string(lastSeq)});
        for (int i = 0; i < r.rows(); ++i)
            entry(recordOf(r, i));
        // A short page is the last one. With exactly 4000 entries a third query runs and finds
        // none.
        if (r.rows() < Page)
            return;
        lastChain = r.text(r.rows() - 1, 0);
        lastSeq = r.int64(r.rows() - 1, 1);
    }
}

audit::Verification verifyChain(pg::Connection& c, const std::string& chain)
{
    audit::Verification v;
    audit::ChainCheck check(v);
    forEachStored(c, chain, [&](const audit::AuditRecord& r) {
        // An entry of an unknown form version is still handed to the check, with the reason as
        // text, so it is not silently left out of the chain.
        check.entry(r, audit::knownFormVersion(r.formVersion)
                           ? std::string()
                           : "form version " + std::to_string(r.formVersion) + " is not known");
    });
    check.finish();
    return v;
}

} // namespace dravon38::store
