#pragma once

#include <dravon38/ValueState.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace dravon38 {

class Dravon38;

// The writes of one confirmation that did not take effect, and the one
// message that tells the operator which fields failed and why. Every failed
// write of a confirmation goes into one list, so the operator sees one box.
class WriteFailures {
public:
    struct Failure {
        int k = 0; // the setpoint field; 0 for the change signal
        // Why, when the variable service said so; nothing for a plain failure.
        std::optional<WriteFailed::Reason> reason;
        std::string text; // the machine's or the service's own words
    };

    // Records the failure of the write of field k (0: the change signal);
    // failure is what the write threw. Never throws.
    void add(int k, std::exception_ptr failure) noexcept;
    // The write of field k (0: the change signal) surely did not take effect
    // (refused, unanswered, not sent): its mark and entered value stay, so
    // nothing the operator entered is lost. A plain failure does not count.
    bool keepsMark(int k) const noexcept;
    // Some write surely did not take effect, so the entry waits for OK or ESC again.
    bool keepsAny() const noexcept;
    bool empty() const noexcept { return failures_.empty(); }
    const std::vector<Failure>& all() const noexcept { return failures_; }

private:
    std::vector<Failure> failures_;
};

// The operator's message for the failures, in the screen's language: a
// heading, one line per field (bobbin, caption, reason) and, when marks stay,
// what the operator can do next.
std::string writeFailureMessage(Dravon38& c, const WriteFailures& failures);

// The operator's message when OK finds the link to the machine down.
std::string linkDownMessage(Dravon38& c);

} // namespace dravon38
