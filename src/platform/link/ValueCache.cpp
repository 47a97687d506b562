#include "platform/link/ValueCache.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace dravon38 {

namespace {

// A fast hash for names of some dozens of bytes that mostly share a long
// prefix: eight bytes at a time, multiplied and rotated, the length mixed in.
std::uint64_t hashName(std::string_view s) noexcept
{
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * K;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (std::rotl(h, 5) ^ w) * K;
    }
    if (i < s.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (std::rotl(h, 5) ^ w) * K;
    }
    return h ^ (h >> 29);
}

// The state word of a slot: bits 0-7 the machine's quality, bit 8 a value is
// held, bits 32-63 the epoch of the last message.
constexpr std::uint64_t HasValue = 1u << 8;

constexpr std::uint64_t word(ValueState quality, bool hasValue, std::uint32_t epoch)
{
    return static_cast<std::uint64_t>(quality) | (hasValue ? HasValue : 0) | (static_cast<std::uint64_t>(epoch) << 32);
}

std::size_t tableSize(std::size_t maxNames)
{
    return std::bit_ceil(std::max<std::size_t>(16, 2 * maxNames));
}

} // namespace

struct ValueCache::Slot {
    Slot(std::string_view n, std::uint64_t h) : name(n), hash(h) {}

    const std::string name;
    const std::uint64_t hash;
    std::atomic<std::uint64_t> state{0};

    // Guards value and arrival: held by the writer while it assigns and by a
    // reader while it copies, nothing else.
    mutable std::atomic_flag busy;
    Variant value;
    Clock::time_point arrival;

    void lock() const noexcept
    {
        while (busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() const noexcept { busy.clear(std::memory_order_release); }
};

ValueCache::ValueCache(std::size_t maxNames)
    : maxNames_(maxNames), mask_(tableSize(maxNames) - 1),
      table_(std::make_unique<std::atomic<Slot*>[]>(tableSize(maxNames)))
{
    link_.up = false;
    link_.downSince = Clock::now();
    link_.reason = "not connected yet";
}

ValueCache::~ValueCache() = default;

const ValueCache::Slot* ValueCache::find(std::string_view name, std::uint64_t hash) const noexcept
{
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot* s = table_[i].load(std::memory_order_acquire);
        if (!s)
            return nullptr;
        if (s->hash == hash && s->name == name)
            return s;
    }
}

ValueCache::Slot* ValueCache::findOrAdd(std::string_view name)
{
    const std::uint64_t hash = hashName(name);
    std::size_t i = hash & mask_;
    for (;; i = (i + 1) & mask_) {
        Slot* s = table_[i].load(std::memory_order_relaxed);
        if (!s)
            break;
        if (s->hash == hash && s->name == name)
            return s;
    }
    // The table is twice the names it may hold, so a free place is always found.
    if (count_.load(std::memory_order_relaxed) >= maxNames_)
        return nullptr;
    Slot* s = &slots_.emplace_back(name, hash);
    table_[i].store(s, std::memory_order_release);
    count_.fetch_add(1, std::memory_order_release);
    return s;
}

bool ValueCache::take(std::string_view name, Variant value, ValueState quality, Clock::time_point arrival)
{
    {
        const std::lock_guard<std::mutex> writing(writer_);
        Slot* s = findOrAdd(name);
        if (!s)
            return false;
        s->lock();
        s->value = std::move(value);
        s->arrival = arrival;
        s->unlock();
        s->state.store(word(quality, true, epoch_.load(std::memory_order_relaxed)), std::memory_order_release);
    }
    changed(name);
    return true;
}

bool ValueCache::refuse(std::string_view name, Clock::time_point arrival)
{
    {
        const std::lock_guard<std::mutex> writing(writer_);
        Slot* s = findOrAdd(name);
        if (!s)
            return false;
        s->lock();
        s->arrival = arrival;
        s->unlock();
        const bool hasValue = (s->state.load(std::memory_order_relaxed) & HasValue) != 0;
        s->state.store(word(ValueState::Bad, hasValue, epoch_.load(std::memory_order_relaxed)),
                       std::memory_order_release);
    }
    changed(name);
    return true;
}

void ValueCache::linkUp()
{
    {
        const std::lock_guard<std::mutex> writing(writer_);
        if (up_.load(std::memory_order_relaxed))
            return;
        {
            const std::lock_guard<std::mutex> l(linkMutex_);
            link_ = LinkStatus{};
        }
        up_.store(true, std::memory_order_release);
    }
    changed({});
}

void ValueCache::linkDown(std::string reason, Clock::time_point since)
{
    {
        const std::lock_guard<std::mutex> writing(writer_);
        const bool wasUp = up_.load(std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> l(linkMutex_);
            if (wasUp)
                link_.downSince = since;
            link_.up = false;
            link_.reason = std::move(reason);
        }
        if (wasUp) {
            // What was received up to now is of the old epoch, hence Stale.
            epoch_.fetch_add(1, std::memory_order_release);
            up_.store(false, std::memory_order_release);
        }
    }
    changed({});
}

void ValueCache::observe(std::function<void(std::string_view name)> observer)
{
    const std::lock_guard<std::mutex> writing(writer_);
    observer_ = std::move(observer);
}

void ValueCache::changed(std::string_view name) const
{
    if (observer_)
        observer_(name);
}

ValueState ValueCache::stateOf(const Slot& s) const noexcept
{
    const std::uint64_t w = s.state.load(std::memory_order_acquire);
    const auto quality = static_cast<ValueState>(w & 0xFF);
    if ((w & HasValue) == 0)
        return quality == ValueState::Bad ? ValueState::Bad : ValueState::NeverReceived;
    if (!up_.load(std::memory_order_acquire) ||
        static_cast<std::uint32_t>(w >> 32) != epoch_.load(std::memory_order_acquire))
        return ValueState::Stale;
    return quality;
}

ValueState ValueCache::state(std::string_view name) const noexcept
{
    const Slot* s = find(name, hashName(name));
    return s ? stateOf(*s) : ValueState::NeverReceived;
}

bool ValueCache::read(std::string_view name, Variant& out) const
{
    const Slot* s = find(name, hashName(name));
    if (!s || (s->state.load(std::memory_order_acquire) & HasValue) == 0)
        return false;
    s->lock();
    try {
        out = s->value;
    } catch (...) {
        s->unlock();
        throw;
    }
    s->unlock();
    return true;
}

std::optional<ValueCache::Entry> ValueCache::entry(std::string_view name) const
{
    const Slot* s = find(name, hashName(name));
    if (!s)
        return std::nullopt;
    Entry e;
    e.state = stateOf(*s);
    e.hasValue = (s->state.load(std::memory_order_acquire) & HasValue) != 0;
    s->lock();
    try {
        e.value = s->value;
        e.arrival = s->arrival;
    } catch (...) {
        s->unlock();
        throw;
    }
    s->unlock();
    return e;
}

LinkStatus ValueCache::link() const
{
    const std::lock_guard<std::mutex> l(linkMutex_);
    return link_;
}

std::vector<std::string> ValueCache::names() const
{
    std::vector<std::string> all;
    {
        const std::lock_guard<std::mutex> writing(writer_);
        all.reserve(slots_.size());
        for (const Slot& s : slots_)
            all.push_back(s.name);
    }
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace dravon38
