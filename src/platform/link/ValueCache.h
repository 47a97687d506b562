#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// How it stays right with one writer and many readers:
// - Who writes: the link's one thread (take, refuse, linkUp, linkDown), and
//   observe() before that thread starts. Who reads: any thread, at any time.
// - One mutex guards everything that changes: the map of names to their last
//   message, the epoch, whether the link is up and its status. It is held only
//   while one entry or the status is looked up, assigned or copied, never
//   while the network is waited for and never while the observer runs, so a
//   reader waits at most for one assignment or one copy.
// - A value counts as Good (or the machine's Uncertain or Bad) only while the
//   link is up and the value was received in the epoch the link came up in; a
//   link going down starts a new epoch, so everything received before counts
//   Stale, keeping its last value, until it is received again. Nothing per
//   value changes when the link goes down: the epoch alone decides.
// - A name nothing has arrived for is NeverReceived; a name only refused
//   messages arrived for is Bad and has no value.
// - At most maxNames names are held: a message for a further name is dropped
//   and its call returns false; the names held keep taking their values.
// - The observer is called on the writing thread after the lock is released,
//   once per change and in the order of the changes (the writer's calls are
//   serialised among themselves); so it may read the cache, but it must not write to it.
// - A read answers from one look under the lock: state and value of one entry() belong together.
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
    bool up() const noexcept;
    // Every name something has arrived for, sorted.
    std::vector<std::string> names() const;
    std::size_t size() const noexcept;

private:
    // The last message for one name.
    struct Slot {
        std::string name;
        std::size_t hash = 0;
        Variant value;
        Clock::time_point arrival{};
        std::uint32_t epoch = 0; // the epoch it arrived in
        ValueState quality = ValueState::Bad;
        bool hasValue = false;
    };

    // These take mutex_ held.
    Slot* findOrAdd(std::string_view name);
    const Slot* find(std::string_view name) const noexcept;
    void place(std::size_t slot);
    ValueState stateOf(const Slot& s) const noexcept;

    void changed(std::string_view name) const;

    const std::size_t maxNames_;

    mutable std::mutex mutex_;
    // Guarded by mutex_: the names in the order they came, and an open
    // addressing index over them (slot number + 1, 0 free; a power of two in
    // size, at most half full). A refresh looks every name up twice, for its
    // state and its value: a standard map's general hash and division by a
    // prime made a look-up half as dear again as this index.
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> index_;
    std::uint32_t epoch_ = 1; // guarded by mutex_; one more at each loss of the link
    LinkStatus link_;         // guarded by mutex_; link_.up tells whether the link is up

    // Set by observe() before the link's thread starts, then only called on it.
    std::function<void(std::string_view)> observer_;
};

} // namespace dravon38
