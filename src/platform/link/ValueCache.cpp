#include "platform/link/ValueCache.h"

#include <algorithm>
#include <array>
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

// Whether a and b hold the same n bytes: word by word inline, cheaper than a
// call for names of some dozens of bytes, where the memo's check is most of a read.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept
{
    if (n < 8)
        return std::memcmp(a, b, n) == 0;
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    std::uint64_t x, y; // the last eight, overlapping the words before when n is no multiple of 8
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return (differ | (x ^ y)) == 0;
}

// The state word of a slot: bits 0-7 the machine's quality, bit 8 a value is
// held, bits 32-63 the epoch of the last message.
constexpr std::uint64_t HasValue = 1u << 8;

constexpr std::uint64_t stateWord(ValueState quality, bool hasValue, std::uint32_t epoch)
{
    return static_cast<std::uint64_t>(quality) | (hasValue ? HasValue : 0) | (static_cast<std::uint64_t>(epoch) << 32);
}

std::size_t tableSize(std::size_t maxNames)
{
    return std::bit_ceil(std::max<std::size_t>(16, 2 * maxNames));
}

std::uint64_t nextCacheId() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Which alternative a slot's value word holds; Other: only the variant holds it.
enum class Kind : std::uint8_t { None, Empty, Null, Boolean, Int16, Int32, Double, Other };

std::pair<Kind, std::uint64_t> wordOf(const Variant& v) noexcept
{
    if (v.isEmpty())
        return {Kind::Empty, 0};
    if (v.isNull())
        return {Kind::Null, 0};
    if (const bool* b = v.get<bool>())
        return {Kind::Boolean, *b ? 1u : 0u};
    if (const std::int16_t* i = v.get<std::int16_t>())
        return {Kind::Int16, static_cast<std::uint16_t>(*i)};
    if (const std::int32_t* l = v.get<std::int32_t>())
        return {Kind::Int32, static_cast<std::uint32_t>(*l)};
    if (const double* d = v.get<double>())
        return {Kind::Double, std::bit_cast<std::uint64_t>(*d)};
    return {Kind::Other, 0};
}

Variant variantOf(Kind k, std::uint64_t w) noexcept
{
    switch (k) {
    case Kind::Null:
        return Variant(Null{});
    case Kind::Boolean:
        return Variant(w != 0);
    case Kind::Int16:
        return Variant(static_cast<std::int16_t>(static_cast<std::uint16_t>(w)));
    case Kind::Int32:
        return Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(w)));
    case Kind::Double:
        return Variant(std::bit_cast<double>(w));
    default:
        return Variant{};
    }
}

} // namespace

struct ValueCache::Slot {
    Slot(std::string_view n, std::uint64_t h) : name(n), hash(h) {}

    const std::string name;
    const std::uint64_t hash;
    std::atomic<std::uint64_t> state{0};

    // A number in one word with its kind, under a sequence count: odd while
    // the writer changes them, so a reader that sees it change reads again.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<Kind> kind{Kind::None};
    std::atomic<std::uint64_t> word{0};

    // Guards value and arrival: held by the writer while it assigns and by a
    // reader while it copies, nothing else.
    mutable std::atomic_flag busy;
    Variant value;
    Clock::time_point arrival;

    void publish(Kind k, std::uint64_t w) noexcept
    {
        const std::uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        kind.store(k, std::memory_order_relaxed);
        word.store(w, std::memory_order_relaxed);
        sequence.store(s + 2, std::memory_order_release);
    }
    std::pair<Kind, std::uint64_t> number() const noexcept
    {
        for (;;) {
            const std::uint32_t s = sequence.load(std::memory_order_acquire);
            if ((s & 1) == 0) {
                const Kind k = kind.load(std::memory_order_relaxed);
                const std::uint64_t w = word.load(std::memory_order_relaxed);
                std::atomic_thread_fence(std::memory_order_acquire);
                if (sequence.load(std::memory_order_relaxed) == s)
                    return {k, w};
            }
            std::this_thread::yield();
        }
    }

    void lock() const noexcept
    {
        while (busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() const noexcept { busy.clear(std::memory_order_release); }
};

ValueCache::ValueCache(std::size_t maxNames)
    : id_(nextCacheId()), maxNames_(maxNames), mask_(tableSize(maxNames) - 1),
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

const ValueCache::Slot* ValueCache::lookup(std::string_view name) const noexcept
{
    // A refresh asks for the same names, held in the same strings, tick after
    // tick: where a name lies finds its slot again. The content is compared
    // all the same, since a string may hold another name at the same place.
    struct Memo {
        std::uint64_t cache = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        const Slot* slot = nullptr;
    };
    // Two places per line of the memo, the one used last first, so that two
    // names that fall on the same line do not push each other out every tick.
    thread_local std::array<std::array<Memo, 2>, 128> memo{};
    const auto at = reinterpret_cast<std::uintptr_t>(name.data());
    std::array<Memo, 2>& line = memo[((at >> 3) * 0x9E3779B97F4A7C15ull) >> 57];
    const auto holds = [&](const Memo& m) {
        return m.cache == id_ && m.data == name.data() && m.size == name.size() &&
               sameBytes(m.slot->name.data(), name.data(), name.size());
    };
    if (holds(line[0]))
        return line[0].slot;
    if (holds(line[1])) {
        std::swap(line[0], line[1]);
        return line[0].slot;
    }
    const Slot* s = find(name, hashName(name));
    if (s) {
        line[1] = line[0];
        line[0] = Memo{id_, name.data(), name.size(), s};
    }
    return s;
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
        const auto [kind, number] = wordOf(value);
        s->lock();
        s->value = std::move(value);
        s->arrival = arrival;
        s->unlock();
        s->publish(kind, number);
        s->state.store(stateWord(quality, true, epoch_.load(std::memory_order_relaxed)), std::memory_order_release);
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
        s->state.store(stateWord(ValueState::Bad, hasValue, epoch_.load(std::memory_order_relaxed)),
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

void ValueCache::linkDown(LinkProblem problem, std::string reason, Clock::time_point since)
{
    {
        const std::lock_guard<std::mutex> writing(writer_);
        const bool wasUp = up_.load(std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> l(linkMutex_);
            if (wasUp)
                link_.downSince = since;
            link_.up = false;
            link_.problem = problem;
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
    const Slot* s = lookup(name);
    return s ? stateOf(*s) : ValueState::NeverReceived;
}

Variant ValueCache::value(std::string_view name, bool& found) const
{
    found = false;
    const Slot* s = lookup(name);
    if (!s)
        return Variant{};
    const auto [kind, number] = s->number();
    if (kind == Kind::None)
        return Variant{};
    found = true;
    if (kind != Kind::Other)
        return variantOf(kind, number);
    s->lock();
    try {
        Variant v = s->value;
        s->unlock();
        return v;
    } catch (...) {
        s->unlock();
        throw;
    }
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
    const Slot* s = lookup(name);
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
