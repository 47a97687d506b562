#pragma once

#include <dravon38/Export.h>
#include <dravon38/Variant.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dravon38 {

class VariablenDienst;

/// What a variable service throws for a write that did not take effect, so
/// that the screen (and the audit trail) can tell the operator why. Any other
/// exception from a write is a plain failed write.
class DRAVON38_EXPORT WriteFailed : public std::runtime_error {
public:
    /// Why the write did not take effect.
    enum class Reason : std::uint8_t {
        Refused,  ///< the machine answered and refused; what() is its reason
        Timeout,  ///< no answer within the write timeout
        LinkDown, ///< not sent: the link or the machine is down
    };
    /// A write that failed for reason; text says why (the machine's own words when it refused).
    WriteFailed(Reason reason, const std::string& text) : std::runtime_error(text), reason_(reason) {}
    /// Why it failed.
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

/// One write on its way to the machine. The variable service that sends it
/// makes it (VariablenDienst::startWrite) and settles it once, from any
/// thread, when the answer comes; the writer waits for that through a
/// WriteWaiter, which learns of the end through whenSettled (no polling), and
/// then takes the outcome with result(). Both sides share it.
class DRAVON38_EXPORT PendingWrite {
public:
    /// How the write stands.
    enum class Outcome : std::uint8_t {
        Waiting,   ///< no answer yet
        Accepted,  ///< the machine took the value
        Refused,   ///< the machine answered no; reason() says why
        Lost,      ///< not sent after all, or the link went down before an answer came; reason() says how
        Abandoned, ///< the writer gave up waiting; an answer after that settles nothing
    };

    /// A write of variable `name` whose writer waits at most `timeout` from now
    /// for the answer (at most a day; a negative timeout is none).
    PendingWrite(std::string_view name, std::chrono::milliseconds timeout);
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;
    ~PendingWrite();

    /// A write already taken, for a service that writes at once.
    static std::shared_ptr<PendingWrite> accepted(std::string_view name);

    /// The variable written, for messages.
    const std::string& name() const noexcept { return name_; }
    /// When the writer stops waiting for the answer.
    std::chrono::steady_clock::time_point deadline() const noexcept { return deadline_; }
    ///@{
    /// Waiting until settled; any thread.
    Outcome outcome() const noexcept { return outcome_.load(std::memory_order_acquire); }
    bool settled() const noexcept { return outcome() != Outcome::Waiting; }
    ///@}
    /// The machine's reason or the link's; meaningful once settled.
    std::string reason() const;

    /// Any thread; the first call wins, later ones (a late or repeated answer) are ignored. It calls
    /// what whenSettled was given, on this thread, before it returns.
    void settle(Outcome outcome, std::string reason = {});
    /// Called once when settled: on the settling thread, or here at once if settled already; short, never
    /// throwing, never settling. Null drops it; once this returns, one replaced or dropped never runs again.
    void whenSettled(std::function<void()> onSettled);

    /// The writer's end, once it waited: settles Abandoned if still unanswered; returns if the machine took
    /// the value, else throws WriteFailed (Refused with the machine's reason, Lost as LinkDown, else Timeout).
    void result();

private:
    std::string name_;
    std::chrono::milliseconds timeout_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<Outcome> outcome_{Outcome::Waiting};
    mutable std::mutex stateMutex_; // the reason, and which settle came first
    std::string reason_;
    std::mutex callbackMutex_; // held while onSettled_ changes or runs
    std::function<void()> onSettled_;
};

/// How the writer of a variable waits for the answer to its write. The screen
/// waits its own way (its event loop runs, it keeps painting, operator input
/// to it is dropped, its refresh does not re-enter); blockingWriteWaiter()
/// blocks the calling thread.
class DRAVON38_EXPORT WriteWaiter {
public:
    WriteWaiter() = default;
    WriteWaiter(const WriteWaiter&) = delete;
    WriteWaiter& operator=(const WriteWaiter&) = delete;
    virtual ~WriteWaiter() = default;

    /// Returns once write is settled (at once if it is already) or its deadline has passed, whichever
    /// comes first; it leaves nothing of its own set on the write (whenSettled) when it returns.
    virtual void wait(PendingWrite& write) = 0;
};

/// A waiter that blocks the calling thread on a condition variable until the
/// write's end is told or its deadline passes; for tools and tests without a
/// screen. Lives for the process.
DRAVON38_EXPORT WriteWaiter& blockingWriteWaiter();

/// One write as a writer makes it: starts it on service, waits for the answer
/// through waiter and ends it (PendingWrite::result()). Returns once the
/// machine took the value; throws what the service threw, or WriteFailed.
DRAVON38_EXPORT void writeAndWait(VariablenDienst& service, std::string_view name, const Variant& value,
                                  WriteWaiter& waiter);

} // namespace dravon38
