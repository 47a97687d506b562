/*
 * Keeps the last message per name in a map whose nodes stay put, and works out at each read
 * whether its value still counts. take() and refuse() fill a slot under the mutex and stamp its
 * state word with the current epoch; linkDown() raises the epoch, so stateOf() finds older stamps
 * Stale without touching the slots. Readers of one name get its entry through lookup(), then read
 * the state word alone or lock to copy the rest.
 */
#include "platform/link/ValueCache.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dravon38 {

namespace {

// A slot's state word: bits 0-7 the machine's quality, bit 8 a value is held,
// bits 32-63 the epoch of the last message.
constexpr std::uint64_t HasValue = 1u << 8;

// The parts do not overlap: epoch 2 with a held value gives 0x200000100 plus the quality in the
// low byte.
constexpr std::uint64_t stateWord(ValueState quality, bool hasValue, std::uint32_t epoch)
{
    return static_cast<std::uint64_t>(quality) | (hasValue ? HasValue : 0) | (static_cast<std::uint64_t>(epoch) << 32);
}

std::uint64_t nextCacheId() noexcept
{
    // The first id handed out is 1, so the zero in an empty Memo matches no cache. Each cache gets
    // a new id, so memo entries of a destroyed one do not match another built at the same address.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

ValueCache::ValueCache(std::size_t maxNames) : id_(nextCacheId()), maxNames_(maxNames)
{
    link_.up = false;
    link_.downSince = Clock::now();
    link_.reason = "not connected yet";
}

ValueCache::~ValueCache() = default;

const ValueCache::Named* ValueCache::find(std::string_view name) const
{
    const auto it = slots_.find(name);
    return it == slots_.end() ? nullptr : &*it;
}

// Tries the calling thread's memo first and takes the mutex only on a miss, so the caller must not
// hold it. A name not found is not remembered, since it may arrive later.
const ValueCache::Named* ValueCache::lookup(std::string_view name) const
{
    // Where a name lies finds its entry again; the content is compared all
    // the same, since a string may hold another name at the same place.
    struct Memo {
        std::uint64_t cache = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        const Named* entry = nullptr;
    };
    // Two places per line, the one used last first, so that two names that
    // fall on the same line do not push each other out every tick.
    thread_local std::array<std::array<Memo, 2>, 128> memo{};
    const auto at = reinterpret_cast<std::uintptr_t>(name.data());
    // Shifting the 64-bit product right by 57 leaves 7 bits, 0 to 127, so the index fits the 128
    // lines.
    std::array<Memo, 2>& line = memo[((at >> 3) * 0x9E3779B97F4A7C15ull) >> 57];
    const auto holds = [&](const Memo& m) {
        // The id is compared first: entry may be followed only when it belongs to this living
        // cache. The equal sizes keep memcmp() within both names.
        return m.cache == id_ && m.data == name.data() && m.size == name.size() &&
               std::memcmp(m.entry->first.data(), name.data(), name.size()) == 0;
    };
    if (holds(line[0]))
        return line[0].entry;
    if (holds(line[1])) {
        std::swap(line[0], line[1]);
        return line[0].entry;
    }
    const Named* found = nullptr;
    {
        const std::lock_guard<std::mutex> l(mutex_);
        found = find(name);
    }
    if (found) {
        line[1] = line[0];
        line[0] = Memo{id_, name.data(), name.size(), found};
    }
    return found;
}

ValueCache::Slot* ValueCache::findOrAdd(std::string_view name)
{
    const auto it = slots_.find(name);
    if (it != slots_.end())
        return &it->second;
    // Only a new name meets the limit: with maxNames_ 2 and two names held, a third gets nullptr
    // while those two keep updating.
    if (slots_.size() >= maxNames_)
        return nullptr;
    return &slots_.try_emplace(std::string(name)).first->second;
}

bool ValueCache::take(std::string_view name, Variant value, ValueState quality, Clock::time_point arrival)
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        Slot* s = findOrAdd(name);
        if (!s)
            return false;
        s->value = std::move(value);
        s->arrival = arrival;
        // After the value: a reader that sees this state finds this value or a newer one.
        s->state.store(stateWord(quality, true, epoch_.load(std::memory_order_relaxed)), std::memory_order_release);
    }
    // Outside the block, because the mutex is not recursive: an observer that reads the cache
    // would deadlock under it.
    changed(name);
    return true;
}

bool ValueCache::refuse(std::string_view name, Clock::time_point arrival)
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        Slot* s = findOrAdd(name);
        if (!s)
            return false;
        s->arrival = arrival;
        // The old bit is carried over, so a value held before stays readable though the state
        // turns Bad.
        const bool hasValue = (s->state.load(std::memory_order_relaxed) & HasValue) != 0;
        s->state.store(stateWord(ValueState::Bad, hasValue, epoch_.load(std::memory_order_relaxed)),
                       std::memory_order_release);
    }
    changed(name);
    return true;
}

void ValueCache::linkUp()
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        // A repeated call changes nothing and does not call the observer.
        if (up_.load(std::memory_order_relaxed))
            return;
        link_ = LinkStatus{};
        up_.store(true, std::memory_order_release);
    }
    changed({});
}

void ValueCache::linkDown(LinkProblem problem, std::string reason, Clock::time_point since)
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        // Further calls while down replace problem and reason but keep the epoch and downSince. A
        // link that was never up stays at epoch 1.
        if (up_.load(std::memory_order_relaxed)) {
            // What was received up to now is of the old epoch, hence Stale.
            epoch_.fetch_add(1, std::memory_order_release);
            // The epoch is raised before a later linkUp() can set up_, so a reader that sees the
            // link up again also sees the new epoch and does not take an old value for a fresh
            // one.
            up_.store(false, std::memory_order_release);
            link_.downSince = since;
        }
        link_.up = false;
        link_.problem = problem;
        link_.reason = std::move(reason);
    }
    changed({});
}

void ValueCache::observe(std::function<void(std::string_view name)> observer)
{
    observer_ = std::move(observer);
}

void ValueCache::changed(std::string_view name) const
{
    if (observer_)
        observer_(name);
}

ValueState ValueCache::stateOf(std::uint64_t w) const noexcept
{
    const auto quality = static_cast<ValueState>(w & 0xFF);
    // Checked before the link: a name with only refused messages stays Bad while the link is down.
    if ((w & HasValue) == 0)
        return quality == ValueState::Bad ? ValueState::Bad : ValueState::NeverReceived;
    // A value stamped 1 is Stale once a loss makes the epoch 2, and stays so after linkUp() until
    // a new message stamps it 2.
    if (!up_.load(std::memory_order_acquire) ||
        static_cast<std::uint32_t>(w >> 32) != epoch_.load(std::memory_order_acquire))
        return ValueState::Stale;
    return quality;
}

ValueState ValueCache::state(std::string_view name) const noexcept
{
    const Named* e = lookup(name);
    return e ? stateOf(e->second.state.load(std::memory_order_acquire)) : ValueState::NeverReceived;
}

Variant ValueCache::value(std::string_view name, bool& found) const
{
    found = false;
    const Named* e = lookup(name);
    if (!e)
        return Variant{};
    // Held over both reads, so the flag and the value belong to the same message.
    const std::lock_guard<std::mutex> l(mutex_);
    found = (e->second.state.load(std::memory_order_relaxed) & HasValue) != 0;
    return found ? e->second.value : Variant{};
}

bool ValueCache::read(std::string_view name, Variant& out) const
{
    bool found = false;
    Variant v = value(name, found);
    if (found)
        out = std::move(v);
    return found;
}

std::optional<ValueCache::Entry> ValueCache::entry(std::string_view name) const
{
    const Named* e = lookup(name);
    if (!e)
        return std::nullopt;
    const std::lock_guard<std::mutex> l(mutex_);
    const Slot& s = e->second;
    // Relaxed is enough here, as the mutex already orders this read against the writer.
    const std::uint64_t w = s.state.load(std::memory_order_relaxed);
    return Entry{s.value, (w & HasValue) != 0, stateOf(w), s.arrival};
}

LinkStatus ValueCache::link() const
{
    const std::lock_guard<std::mutex> l(mutex_);
    return link_;
}

std::vector<std::string> ValueCache::names() const
{
    std::vector<std::string> all;
    {
        const std::lock_guard<std::mutex> l(mutex_);
        all.reserve(slots_.size());
        for (const auto& [name, slot] : slots_)
            all.push_back(name);
    }
    // Sorted on the copy after unlocking, so the writer is not held up meanwhile.
    std::sort(all.begin(), all.end());
    return all;
}

std::size_t ValueCache::size() const noexcept
{
    const std::lock_guard<std::mutex> l(mutex_);
    return slots_.size();
}

} // namespace dravon38
