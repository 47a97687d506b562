#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// The latest value, state and arrival time of every variable a machine link
// has received. The link's thread writes; any other thread (the screen's
// refresh, a tool) reads without ever waiting for the network.
//
// Reads are cheap enough for the 500 ms refresh to do 33 of them and ask 33
// states besides, at less than the in-memory store costs: names are only ever
// added, so the index is searched without a lock, and a memo per thread finds
// again the names a refresh asks for tick after tick without hashing them; a
// state is one atomic word; a number is copied without a lock under a
// sequence count, and any other value under a lock of its own held only while
// it is assigned or copied. Staleness costs nothing per value: a link going
// down starts a new epoch, and a value counts again only once it is received
// in the epoch the link came up in.
class ValueCache {
public:
    using Clock = std::chrono::system_clock;

    // Holds at most maxNames names; what arrives for further names is refused
    // (a broker that floods the prefix with topics must not eat the panel's memory).
    explicit ValueCache(std::size_t maxNames = 8192);
    ValueCache(const ValueCache&) = delete;
    ValueCache& operator=(const ValueCache&) = delete;
    ~ValueCache();

    // ---- The link's side; calls are serialised among themselves.

    // Takes a value received for name with the machine's quality (Good,
    // Uncertain or Bad). False when the name is new and the cache is full.
    bool take(std::string_view name, Variant value, ValueState quality, Clock::time_point arrival = Clock::now());
    // A message for name that could not be taken: the last value (if any)
    // stays, the state turns Bad. False when the name is new and the cache is full.
    bool refuse(std::string_view name, Clock::time_point arrival = Clock::now());
    // Connected to the broker and the machine online: what is received from
    // now on is good again; what was received before stays Stale until it comes again.
    void linkUp();
    // The broker or the machine went away: every value turns Stale, keeping
    // its last value. Only the first call of a down period sets `since`.
    void linkDown(LinkProblem problem, std::string reason, Clock::time_point since = Clock::now());
    // The same, the problem unknown: the connection is lost.
    void linkDown(std::string reason, Clock::time_point since = Clock::now())
    {
        linkDown(LinkProblem::Lost, std::move(reason), since);
    }
    // Called on the writing thread after each change: the variable's name, or
    // an empty name when the link's status changed. It must not write to the
    // cache. Set before the link starts.
    void observe(std::function<void(std::string_view name)> observer);

    // ---- Readers, from any thread.

    // NeverReceived for a name nothing has arrived for.
    ValueState state(std::string_view name) const noexcept;
    // Copies the last value into out; false (out untouched) when no value was taken for name.
    bool read(std::string_view name, Variant& out) const;
    // The last value, made in place (the refresh's path); found false, and
    // Empty, when no value was taken for name.
    Variant value(std::string_view name, bool& found) const;

    struct Entry {
        Variant value; // Empty when only refused messages arrived
        bool hasValue = false;
        ValueState state = ValueState::NeverReceived;
        Clock::time_point arrival; // of the last message, taken or refused
    };
    // Everything about one name; nullopt when nothing arrived for it.
    std::optional<Entry> entry(std::string_view name) const;

    LinkStatus link() const;
    bool up() const noexcept { return up_.load(std::memory_order_acquire); }
    // Every name something has arrived for, sorted.
    std::vector<std::string> names() const;
    std::size_t size() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    struct Slot;
    const Slot* lookup(std::string_view name) const noexcept;
    const Slot* find(std::string_view name, std::uint64_t hash) const noexcept;
    Slot* findOrAdd(std::string_view name);
    ValueState stateOf(const Slot& s) const noexcept;
    void changed(std::string_view name) const;

    const std::uint64_t id_; // tells this cache's entries in the per-thread memo from another's
    const std::size_t maxNames_;
    const std::size_t mask_;
    std::unique_ptr<std::atomic<Slot*>[]> table_;
    std::deque<Slot> slots_; // stable addresses; grows only under writer_

    mutable std::mutex writer_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint32_t> epoch_{1};
    std::atomic<bool> up_{false};
    mutable std::mutex linkMutex_;
    LinkStatus link_;
    std::function<void(std::string_view)> observer_;
};

} // namespace dravon38
