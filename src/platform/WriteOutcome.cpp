#include <dravon38/VariablenDienst.h>
#include <dravon38/WriteOutcome.h>

#include <algorithm>
#include <condition_variable>

namespace dravon38 {

namespace {

// The longest a writer waits: far beyond any machine's answer, and far from
// the clock's end, so that the deadline never overflows.
constexpr std::chrono::milliseconds LongestTimeout = std::chrono::hours(24);

// "2 s", "0.3 s": the timeout as the operator's messages give it.
std::string seconds(std::chrono::milliseconds d)
{
    const auto tenths = d.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// Blocks on a condition variable that the write's end wakes.
class BlockingWriteWaiter final : public WriteWaiter {
public:
    void wait(PendingWrite& write) override
    {
        struct Wake {
            std::mutex mutex;
            std::condition_variable cv;
            bool settled = false;
        } wake;
        // The write holds its callback lock while this runs, and the wait
        // below drops the callback under the same lock before `wake` goes.
        write.whenSettled([&wake] {
            {
                const std::lock_guard<std::mutex> l(wake.mutex);
                wake.settled = true;
            }
            wake.cv.notify_one();
        });
        {
            std::unique_lock<std::mutex> l(wake.mutex);
            wake.cv.wait_until(l, write.deadline(), [&wake] { return wake.settled; });
        }
        write.whenSettled({});
    }
};

} // namespace

PendingWrite::PendingWrite(std::string_view name, std::chrono::milliseconds timeout)
    : name_(name), timeout_(std::clamp(timeout, std::chrono::milliseconds(0), LongestTimeout)),
      deadline_(std::chrono::steady_clock::now() + timeout_)
{
}

PendingWrite::~PendingWrite() = default;

std::shared_ptr<PendingWrite> PendingWrite::accepted(std::string_view name)
{
    auto write = std::make_shared<PendingWrite>(name, std::chrono::milliseconds(0));
    write->settle(Outcome::Accepted);
    return write;
}

std::string PendingWrite::reason() const
{
    const std::lock_guard<std::mutex> l(stateMutex_);
    return reason_;
}

void PendingWrite::settle(Outcome outcome, std::string reason)
{
    {
        const std::lock_guard<std::mutex> l(stateMutex_);
        if (outcome_.load(std::memory_order_relaxed) != Outcome::Waiting || outcome == Outcome::Waiting)
            return;
        reason_ = std::move(reason);
        outcome_.store(outcome, std::memory_order_release);
    }
    // Under its own lock, so that a writer dropping the callback waits until
    // it has run and never sees it run later; the lock of the state is free,
    // so the callback may ask the outcome and the reason.
    const std::lock_guard<std::mutex> l(callbackMutex_);
    if (onSettled_) {
        const std::function<void()> call = std::move(onSettled_);
        onSettled_ = nullptr;
        call();
    }
}

void PendingWrite::whenSettled(std::function<void()> onSettled)
{
    const std::lock_guard<std::mutex> l(callbackMutex_);
    // settle() stores the outcome before it takes this lock: either it finds
    // the callback stored here, or the callback sees the outcome here.
    if (onSettled && settled()) {
        onSettled_ = nullptr;
        onSettled();
        return;
    }
    onSettled_ = std::move(onSettled);
}

void PendingWrite::result()
{
    settle(Outcome::Abandoned);
    switch (outcome()) {
    case Outcome::Accepted:
        return;
    case Outcome::Refused:
        throw WriteFailed(WriteFailed::Reason::Refused, reason());
    case Outcome::Lost:
        throw WriteFailed(WriteFailed::Reason::LinkDown, reason());
    default:
        throw WriteFailed(WriteFailed::Reason::Timeout, "No answer from the machine within " + seconds(timeout_) +
                                                            " to the write of '" + name_ + "'");
    }
}

WriteWaiter& blockingWriteWaiter()
{
    static BlockingWriteWaiter waiter;
    return waiter;
}

void writeAndWait(VariablenDienst& service, std::string_view name, const Variant& value, WriteWaiter& waiter)
{
    const std::shared_ptr<PendingWrite> write = service.startWrite(name, value);
    // A service that gives no write back has written at once.
    if (!write)
        return;
    waiter.wait(*write);
    write->result();
}

} // namespace dravon38
