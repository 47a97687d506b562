#include "component/ScreenSignals.h"

#include <exception>

namespace dravon38 {

void SetpointWriteTap::record(const AuditEntry& entry)
{
    // The entry is kept whatever the telling does; a failure of either goes
    // to the recording procedure, which reports it.
    std::exception_ptr telling;
    if (entry.action == AuditAction::SetpointWrite && written_) {
        try {
            written_(entry);
        } catch (...) {
            telling = std::current_exception();
        }
    }
    trail_->record(entry);
    if (telling)
        std::rethrow_exception(telling);
}

LinkStatus LinkStateTap::link() const
{
    LinkStatus s = states_->link();
    if (s.up != up_ || (!s.up && s.problem != problem_)) {
        up_ = s.up;
        problem_ = s.problem;
        // Told once: a changed that throws is reported by the screen's step that asked.
        if (changed_)
            changed_(s);
    }
    return s;
}

} // namespace dravon38
