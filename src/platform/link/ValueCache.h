#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravon38 {

// The latest value, state and arrival time of every variable a machine link
// has received. The link's thread writes; any other thread (the screen's
// refresh, a tool) reads without ever waiting for the network.
//
// The rules that keep it right:
// - Who writes: the link's one thread (take, refuse, linkUp, linkDown), and
//   observe() before that thread starts. Who reads: any thread, at any time.
// - One mutex guards the map of names, every value and arrival time, and the
//   link's status. The writer holds it while it changes an entry or the
//   status; a reader while it copies a value, an entry or the status. Never
//   while the network is waited for, never while the observer runs.
// - Each state is one atomic word (the machine's quality, whether a value is
//   held, the epoch it arrived in), beside the cache's epoch and whether the
//   link is up. The writer changes them under the mutex, after the value they
//   describe; state() reads them without it. So the value read after a state
//   is the one that state describes or a newer one, never an older one; and
//   entry(), under the mutex, gives the state and the value of one message.
// - A value counts as Good (or the machine's Uncertain or Bad) only while the
//   link is up and it was received in the epoch the link came up in. A link
//   going down starts a new epoch: everything received before counts Stale,
//   keeping its last value, until it is received again. Nothing per value
//   changes when the link goes down; the epoch alone decides.
// - A name nothing has arrived for is NeverReceived; a name only refused
//   messages arrived for is Bad and has no value.
// - At most maxNames names are held: a message for a further name is dropped
//   and its call returns false; the names held keep taking their values.
//   Names are never removed, so an entry, once found, stays where it is.
// - The observer is called on the writing thread after the mutex is released,
//   once per change and in the order of the changes (the writer's calls are
//   serialised among themselves); it may read the cache, it must not write to it.
// - The refresh asks the same 33 names, held in the same strings, twice a
//   second for a state and a value: a memo per thread finds an entry again by
//   where its name lies without hashing the name or taking the mutex (the
//   name is compared all the same). A state costs no lock, a value one. With
//   a look-up and the mutex for every state and every value, the unchanged
//   refresh on a link cost half as much again as on the in-memory store.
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
    std::size_t size() const noexcept;

private:
    // The last message for one name.
    struct Slot {
        std::atomic<std::uint64_t> state{0}; // see stateWord(); written under mutex_, read without
        Variant value;                       // guarded by mutex_
        Clock::time_point arrival{};         // guarded by mutex_
    };
    // Lets find() take a string_view without building a std::string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Its nodes never move, so an entry found under mutex_ may be kept by
    // address; its key never changes, so it may be compared without mutex_.
    using Slots = std::unordered_map<std::string, Slot, NameHash, std::equal_to<>>;
    using Named = Slots::value_type;

    const Named* lookup(std::string_view name) const;
    const Named* find(std::string_view name) const; // takes mutex_ held
    Slot* findOrAdd(std::string_view name);         // takes mutex_ held
    ValueState stateOf(std::uint64_t word) const noexcept;
    void changed(std::string_view name) const;

    const std::uint64_t id_; // tells this cache's entries in the per-thread memo from another's
    const std::size_t maxNames_;

    mutable std::mutex mutex_;
    Slots slots_;     // guarded by mutex_
    LinkStatus link_; // guarded by mutex_
    // Written under mutex_, read without: one more at each loss of the link;
    // whether it is up (link_.up says the same).
    std::atomic<std::uint32_t> epoch_{1};
    std::atomic<bool> up_{false};

    // Set by observe() before the link's thread starts, then only called on it.
    std::function<void(std::string_view)> observer_;
};

} // namespace dravon38
