#pragma once

#include "platform/audit/AuditFile.h"
#include "platform/audit/AuditRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dravon38::audit {

// The checks of one chain of entries read in the order of their numbers,
// wherever they are kept (a trail's file, a plant store's table): each
// entry's hash over its content, no gap before it, its link to the entry
// before; and, once all are read, its start: the first entry, or the first
// after a checkpoint that records the removal of those before it. What is
// found goes into the verification given; only the first problem is told,
// and one of the start before any of a later entry.
class ChainCheck {
public:
    explicit ChainCheck(Verification& v) : v_(v) {}

    // A problem that is the verdict once nothing was said before it.
    void broken(std::int64_t seq, std::string problem);
    // A problem of an entry (or of reading), told after the start is judged.
    void later(std::int64_t seq, std::string problem);
    // The next entry; rowProblem: what its reader found wrong with it already.
    void entry(const AuditRecord& r, std::string_view rowProblem = {});
    // Judges the start and tells the first later problem; then the head.
    void finish();

    std::int64_t lastSeq() const noexcept { return lastSeq_; }
    const std::string& lastHash() const noexcept { return lastHash_; }

private:
    Verification& v_;
    std::optional<std::int64_t> firstSeq_;
    std::string firstPrev_;
    std::int64_t lastSeq_ = 0;
    std::string lastHash_;
    std::map<std::int64_t, std::string> anchors_; // anchor_seq -> anchor_hash of the checkpoints
    std::string firstProblem_;                    // a problem of a later entry, found before the first is judged
    std::int64_t firstProblemSeq_ = 0;
};

} // namespace dravon38::audit
