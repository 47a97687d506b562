/*
 * Turns audit enum values into the names kept in the stored trail, and turns the exception of a
 * failed write into an outcome with a reason. The two name functions are plain lookups without
 * state. For a failure, writeOutcomeOf rethrows the exception to learn its type, and both ways of
 * reporting a refused, unanswered or unsent write meet in fromReason, so they give the same entry.
 * The trail that keeps nothing hands out a reader whose list is empty.
 */
#include "platform/AuditTrail.h"

#include "platform/PlatformError.h"

#include <dravon38/WriteOutcome.h>

namespace dravon38 {

// Returns views of string literals, so a result stays valid for the whole run and nothing is
// allocated.
std::string_view actionName(AuditAction a) noexcept
{
    switch (a) {
    case AuditAction::SetpointWrite:
        return "setpoint-write";
    case AuditAction::SetpointDiscard:
        return "setpoint-discard";
    case AuditAction::LimitEdit:
        return "limit-edit";
    case AuditAction::PresetsReload:
        return "presets-reload";
    case AuditAction::PresetsWriteBack:
        return "presets-write-back";
    case AuditAction::PressRefused:
        return "press-refused";
    case AuditAction::Gap:
        return "gap";
    case AuditAction::Checkpoint:
        return "checkpoint";
    case AuditAction::Login:
        return "login";
    case AuditAction::Logout:
        return "logout";
    case AuditAction::Signature:
        return "signature";
    case AuditAction::AccountAdd:
        return "account-add";
    case AuditAction::AccountLevel:
        return "account-level";
    case AuditAction::AccountPin:
        return "account-pin";
    case AuditAction::AccountBadge:
        return "account-badge";
    case AuditAction::AccountDisable:
        return "account-disable";
    case AuditAction::AccountEnable:
        return "account-enable";
    case AuditAction::AccountUnlock:
        return "account-unlock";
    case AuditAction::AccountRemove:
        return "account-remove";
    }
    // Reached only by a value outside the enumerators. Without a default label in the switch, a
    // compiler can warn when a new action has no name here.
    return "unknown";
}

std::string_view outcomeName(AuditOutcome o) noexcept
{
    switch (o) {
    case AuditOutcome::Written:
        return "written";
    case AuditOutcome::Refused:
        return "refused";
    case AuditOutcome::Failed:
        return "failed";
    case AuditOutcome::LinkDown:
        return "link-down";
    case AuditOutcome::Discarded:
        return "discarded";
    case AuditOutcome::Stored:
        return "stored";
    case AuditOutcome::Read:
        return "read";
    case AuditOutcome::Lost:
        return "lost";
    case AuditOutcome::Pruned:
        return "pruned";
    case AuditOutcome::Accepted:
        return "accepted";
    case AuditOutcome::Locked:
        return "locked";
    case AuditOutcome::Cancelled:
        return "cancelled";
    case AuditOutcome::Done:
        return "done";
    }
    return "unknown";
}

namespace {

// An empty text gets a fixed phrase for a refusal or a missing link, so those entries still say
// why.
WriteOutcome fromReason(WriteFailed::Reason reason, const std::string& text)
{
    switch (reason) {
    case WriteFailed::Reason::Refused:
        return {AuditOutcome::Refused, text.empty() ? "refused by the machine" : text};
    case WriteFailed::Reason::Timeout:
        // A timeout has no outcome of its own: it is Failed, and only this fixed reason tells it
        // from other failures. The text passed in is dropped, so a description "x" still gives "no
        // answer".
        return {AuditOutcome::Failed, "no answer"};
    case WriteFailed::Reason::LinkDown:
        return {AuditOutcome::LinkDown, text.empty() ? "link down" : text};
    }
    return {AuditOutcome::Failed, text};
}

// Finds nothing, as a trail that keeps nothing holds nothing.
class NothingRecorded final : public AuditReader {
public:
    std::vector<RecordedAuditEntry> recentChanges(std::string_view, std::size_t) override { return {}; }
};

} // namespace

std::unique_ptr<AuditReader> NoAuditTrail::reader() const
{
    // Each call makes a new reader that the caller owns; it holds nothing of the trail and may
    // outlive it.
    return std::make_unique<NothingRecorded>();
}

WriteOutcome writeOutcomeOf(std::exception_ptr failure) noexcept
{
    // The empty braces take the defaults of WriteOutcome: Written, with no reason.
    if (!failure)
        return {};
    // The outer try is needed because an exception thrown inside a handler is not caught by the
    // handlers beside it, and one leaving this noexcept function would end the program.
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const WriteFailed& e) {
            return fromReason(e.reason(), e.what());
        } catch (const PlatformError& e) {
            // The same three cases as error numbers, for a service that reports them that way.
            switch (e.number()) {
            case errorNumber::WriteRefused:
                return fromReason(WriteFailed::Reason::Refused, e.description());
            case errorNumber::WriteTimeout:
                return fromReason(WriteFailed::Reason::Timeout, e.description());
            case errorNumber::WriteLinkDown:
                return fromReason(WriteFailed::Reason::LinkDown, e.description());
            default:
                return {AuditOutcome::Failed, e.description()};
            }
        } catch (const std::exception& e) {
            // Handlers are tried in order, so this general one must stay behind those that can
            // tell the reason.
            return {AuditOutcome::Failed, e.what()};
        } catch (...) {
            return {AuditOutcome::Failed, "unknown failure"};
        }
    } catch (...) {
        // Copying a text can fail for want of memory; the outcome still stands.
        return {AuditOutcome::Failed, {}};
    }
}

} // namespace dravon38
