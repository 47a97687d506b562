#include "platform/store/PgAuditStore.h"

#include "platform/AuditTrail.h"
#include "platform/PlatformError.h"

#include <map>

namespace dravon38::store {

namespace {

constexpr const char* Columns =
    "chain, seq, panel, form_version, time, host, machine_nr, machine, level, action, field, caption, footer_key,"
    " variable, old_value, new_value, outcome, reason, count, operator_name, operator_display, signed_by,"
    " anchor_seq, anchor_hash, prev_hash, hash";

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
        const pg::Result r = c.exec(std::string("SELECT ") + Columns +
                                        " FROM audit_entries WHERE ($1::text IS NULL OR chain = $1::text)"
                                        " AND (chain, seq) > ($2::text, $3::bigint) ORDER BY chain, seq LIMIT " +
                                        std::to_string(Page),
                                    {chain ? pg::Param{*chain} : pg::Param{}, lastChain, std::to_string(lastSeq)});
        for (int i = 0; i < r.rows(); ++i)
            entry(recordOf(r, i));
        if (r.rows() < Page)
            return;
        lastChain = r.text(r.rows() - 1, 0);
        lastSeq = r.int64(r.rows() - 1, 1);
    }
}

audit::Verification verifyChain(pg::Connection& c, const std::string& chain)
{
    audit::Verification v;
    auto broken = [&](std::int64_t seq, std::string problem) {
        if (v.holds) {
            v.holds = false;
            v.brokenSeq = seq;
            v.problem = std::move(problem);
        }
    };
    std::optional<std::int64_t> firstSeq;
    std::string firstPrev, lastHash;
    std::int64_t lastSeq = 0;
    std::map<std::int64_t, std::string> anchors;
    std::string firstProblem;
    std::int64_t firstProblemSeq = 0;
    auto later = [&](std::int64_t seq, std::string problem) {
        if (firstProblem.empty()) {
            firstProblem = std::move(problem);
            firstProblemSeq = seq;
        }
    };
    forEachStored(c, chain, [&](const audit::AuditRecord& r) {
        ++v.entries;
        const std::string name = "entry " + std::to_string(r.seq);
        if (!audit::knownFormVersion(r.formVersion))
            later(r.seq, name + ": form version " + std::to_string(r.formVersion) + " is not known");
        else if (audit::chainHash(r) != r.hash)
            later(r.seq, name + ": its content does not match its hash (it was changed)");
        else if (firstSeq && r.seq != lastSeq + 1)
            later(r.seq, name + ": entries " + std::to_string(lastSeq + 1) +
                             (r.seq - 1 > lastSeq + 1 ? " to " + std::to_string(r.seq - 1) : std::string()) +
                             " before it are missing");
        else if (firstSeq && r.prevHash != lastHash)
            later(r.seq, name + ": it does not follow entry " + std::to_string(lastSeq) +
                             " (the entry before it was changed or replaced)");
        if (r.action == actionName(AuditAction::Checkpoint) && r.anchorSeq)
            anchors[*r.anchorSeq] = r.anchorHash;
        if (!firstSeq) {
            firstSeq = r.seq;
            firstPrev = r.prevHash;
        }
        lastSeq = r.seq;
        lastHash = r.hash;
    });
    if (firstSeq) {
        const bool fromStart = *firstSeq == 1 && firstPrev == audit::GenesisHash;
        const auto anchor = anchors.find(*firstSeq);
        const bool pruned = anchor != anchors.end() && anchor->second == firstPrev;
        if (!fromStart && !pruned)
            broken(*firstSeq, "entry " + std::to_string(*firstSeq) +
                                  ": the entries before it are missing and no checkpoint records their removal");
    }
    if (!firstProblem.empty())
        broken(firstProblemSeq, firstProblem);
    v.headSeq = lastSeq;
    v.headHash = lastHash;
    return v;
}

} // namespace dravon38::store
