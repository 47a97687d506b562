/*
 * Supplies two stateless defaults, each a single shared object built on first call: a waiter that
 * blocks the calling thread, and value states that report Good for every name.
 */
#include <dravon38/ValueState.h>

#include <thread>

namespace dravon38 {

namespace {

class BlockingWriteWaiter final : public WriteWaiter {
public:
    void waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) override
    {
        // done is asked before the clock, so a condition already met returns at once even past the
        // deadline.
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

class AlwaysGoodValueStates final : public ValueStates {
public:
    ValueState state(std::string_view) const override { return ValueState::Good; }
    LinkStatus link() const override { return {}; }
};

} // namespace

WriteWaiter& blockingWriteWaiter()
{
    static BlockingWriteWaiter waiter;
    return waiter;
}

ValueStates& alwaysGoodValueStates()
{
    static AlwaysGoodValueStates states;
    return states;
}

} // namespace dravon38
