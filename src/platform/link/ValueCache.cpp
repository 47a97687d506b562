#include "platform/link/ValueCache.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravon38 {

namespace {

// A fast hash for names of some dozens of bytes that mostly share a long
// prefix: eight bytes at a time, multiplied and rotated, the length mixed in;
// the last eight bytes overlap the words before, so no call copies a tail.
std::size_t hashName(std::string_view s) noexcept
{
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * K;
    const auto mix = [&](std::uint64_t w) { h = (std::rotl(h, 5) ^ w) * K; };
    const std::size_t n = s.size();
    if (n < 8) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n; ++i)
            w = w << 8 | static_cast<unsigned char>(s[i]);
        mix(w);
    } else {
        std::uint64_t w;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, s.data() + i, 8);
            mix(w);
        }
        std::memcpy(&w, s.data() + n - 8, 8);
        mix(w);
    }
    // The index takes the low bits: fold the high ones, where the multiplications carried every byte, into them.
    h ^= h >> 32;
    h *= K;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

constexpr std::size_t FirstIndexSize = 64;

} // namespace

ValueCache::ValueCache(std::size_t maxNames) : maxNames_(maxNames)
{
    link_.up = false;
    link_.downSince = Clock::now();
    link_.reason = "not connected yet";
}

ValueCache::~ValueCache() = default;

const ValueCache::Slot* ValueCache::find(std::string_view name) const noexcept
{
    if (index_.empty())
        return nullptr;
    const std::size_t hash = hashName(name);
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask; index_[i] != 0; i = (i + 1) & mask) {
        const Slot& s = slots_[index_[i] - 1];
        if (s.hash == hash && s.name == name)
            return &s;
    }
    return nullptr;
}

ValueCache::Slot* ValueCache::findOrAdd(std::string_view name)
{
    if (const Slot* s = find(name))
        return const_cast<Slot*>(s);
    if (slots_.size() >= maxNames_)
        return nullptr;
    // At most half full, so that a search ends soon at a free place.
    if (2 * (slots_.size() + 1) > index_.size()) {
        index_.assign(std::max(FirstIndexSize, 2 * index_.size()), 0);
        for (std::size_t k = 0; k < slots_.size(); ++k)
            place(k);
    }
    Slot& s = slots_.emplace_back();
    s.name = std::string(name);
    s.hash = hashName(name);
    place(slots_.size() - 1);
    return &s;
}

void ValueCache::place(std::size_t slot)
{
    const std::size_t mask = index_.size() - 1;
    std::size_t i = slots_[slot].hash & mask;
    while (index_[i] != 0)
        i = (i + 1) & mask;
    index_[i] = static_cast<std::uint32_t>(slot + 1);
}

ValueState ValueCache::stateOf(const Slot& s) const noexcept
{
    if (!s.hasValue)
        return s.quality == ValueState::Bad ? ValueState::Bad : ValueState::NeverReceived;
    if (!link_.up || s.epoch != epoch_)
        return ValueState::Stale;
    return s.quality;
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
        s->epoch = epoch_;
        s->quality = quality;
        s->hasValue = true;
    }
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
        s->epoch = epoch_;
        s->quality = ValueState::Bad;
    }
    changed(name);
    return true;
}

void ValueCache::linkUp()
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        if (link_.up)
            return;
        link_ = LinkStatus{};
    }
    changed({});
}

void ValueCache::linkDown(LinkProblem problem, std::string reason, Clock::time_point since)
{
    {
        const std::lock_guard<std::mutex> l(mutex_);
        if (link_.up) {
            // What was received up to now is of the old epoch, hence Stale.
            ++epoch_;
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

ValueState ValueCache::state(std::string_view name) const noexcept
{
    const std::lock_guard<std::mutex> l(mutex_);
    const Slot* s = find(name);
    return s ? stateOf(*s) : ValueState::NeverReceived;
}

Variant ValueCache::value(std::string_view name, bool& found) const
{
    const std::lock_guard<std::mutex> l(mutex_);
    const Slot* s = find(name);
    found = s && s->hasValue;
    return found ? s->value : Variant{};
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
    const std::lock_guard<std::mutex> l(mutex_);
    const Slot* s = find(name);
    if (!s)
        return std::nullopt;
    return Entry{s->value, s->hasValue, stateOf(*s), s->arrival};
}

LinkStatus ValueCache::link() const
{
    const std::lock_guard<std::mutex> l(mutex_);
    return link_;
}

bool ValueCache::up() const noexcept
{
    const std::lock_guard<std::mutex> l(mutex_);
    return link_.up;
}

std::vector<std::string> ValueCache::names() const
{
    std::vector<std::string> all;
    {
        const std::lock_guard<std::mutex> l(mutex_);
        all.reserve(slots_.size());
        for (const Slot& s : slots_)
            all.push_back(s.name);
    }
    std::sort(all.begin(), all.end());
    return all;
}

std::size_t ValueCache::size() const noexcept
{
    const std::lock_guard<std::mutex> l(mutex_);
    return slots_.size();
}

} // namespace dravon38
