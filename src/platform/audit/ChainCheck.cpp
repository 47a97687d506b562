/*
 * Checks a chain of entries in a single pass, holding only the previous entry's number and hash,
 * the first entry's start and the checkpoints' anchors. entry() is called in ascending order and
 * only notes problems; finish() must come last, because a checkpoint that justifies the start is
 * read after the first entry.
 */
#include "platform/audit/ChainCheck.h"

#include "platform/AuditTrail.h"

namespace dravon38::audit {

void ChainCheck::broken(std::int64_t seq, std::string problem)
{
    if (!v_.holds)
        return;
    v_.holds = false;
    v_.brokenSeq = seq;
    v_.problem = std::move(problem);
}

void ChainCheck::later(std::int64_t seq, std::string problem)
{
    if (!firstProblem_.empty())
        return;
    firstProblem_ = std::move(problem);
    firstProblemSeq_ = seq;
}

void ChainCheck::entry(const AuditRecord& r, std::string_view rowProblem)
{
    ++v_.entries;
    const std::string name = "entry " + std::to_string(r.seq);
    if (!rowProblem.empty()) {
        later(r.seq, name + ": " + std::string(rowProblem));
    } else if (chainHash(r) != r.hash) {
        later(r.seq, name + ": its content does not match its hash (it was changed)");
    } else if (firstSeq_ && r.seq != lastSeq_ + 1) {
        // With 4 read last, entry 8 reports "entries 5 to 7" and entry 6 just "entries 5".
        later(r.seq, name + ": entries " + std::to_string(lastSeq_ + 1) +
                         (r.seq - 1 > lastSeq_ + 1 ? " to " + std::to_string(r.seq - 1) : std::string()) +
                         " before it are missing");
    } else if (firstSeq_ && r.prevHash != lastHash_) {
        later(r.seq, name + ": it does not follow entry " + std::to_string(lastSeq_) +
                         " (the entry before it was changed or replaced)");
    }
    if (r.action == actionName(AuditAction::Checkpoint) && r.anchorSeq)
        anchors_[*r.anchorSeq] = r.anchorHash;
    if (!firstSeq_) {
        firstSeq_ = r.seq;
        firstPrev_ = r.prevHash;
    }
    // These advance even after a problem, so the next entry is compared with the stored values of
    // this one.
    lastSeq_ = r.seq;
    lastHash_ = r.hash;
}

void ChainCheck::finish()
{
    if (firstSeq_) {
        // An unpruned trail starts at 1 with the genesis hash; otherwise a checkpoint must name
        // both this first number and its prev_hash.
        const bool fromStart = *firstSeq_ == 1 && firstPrev_ == GenesisHash;
        const auto anchor = anchors_.find(*firstSeq_);
        const bool pruned = anchor != anchors_.end() && anchor->second == firstPrev_;
        if (!fromStart && !pruned)
            broken(*firstSeq_, "entry " + std::to_string(*firstSeq_) +
                                   ": the entries before it are missing and no checkpoint records their removal");
    }
    // broken() ignores this when the start has already failed.
    if (!firstProblem_.empty())
        broken(firstProblemSeq_, firstProblem_);
    v_.headSeq = lastSeq_;
    v_.headHash = lastHash_;
}

} // namespace dravon38::audit
