#pragma once

#include "platform/PlatformError.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace dravon38 {

// A fixed array with VB bounds (Lo To Hi). An index outside the bounds fails
// with error 9 like the original arrays, so a bad index from outside input is
// reported by the guarded step instead of touching memory.
template <class T, int Lo, int Hi> class VbArray {
    static_assert(Lo <= Hi);

public:
    static constexpr int lower = Lo;
    static constexpr int upper = Hi;

    T& operator()(int i) { return items_[slot(i)]; }
    const T& operator()(int i) const { return items_[slot(i)]; }

    void fill(const T& v) { items_.fill(v); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    static std::size_t slot(int i)
    {
        if (i < Lo || i > Hi)
            throw PlatformError(errorNumber::SubscriptOutOfRange, "Subscript out of range");
        return static_cast<std::size_t>(i - Lo);
    }
    std::array<T, Hi - Lo + 1> items_{};
};

// A control array with sparse indexes (Sollwert 1, 2, 3, 11, ... 72). Asking
// for an index that holds no control fails with error 340.
template <class C, int Hi> class ControlArray {
public:
    C& operator()(int i) const
    {
        if (i < 0 || i > Hi || !items_[static_cast<std::size_t>(i)])
            throw PlatformError(errorNumber::ControlArrayElementMissing,
                                "Control array element '" + std::to_string(i) + "' doesn't exist");
        return *items_[static_cast<std::size_t>(i)];
    }
    bool has(int i) const noexcept { return i >= 0 && i <= Hi && items_[static_cast<std::size_t>(i)]; }
    void set(int i, std::unique_ptr<C> c) { items_.at(static_cast<std::size_t>(i)) = std::move(c); }
    C* raw(int i) const noexcept { return has(i) ? items_[static_cast<std::size_t>(i)].get() : nullptr; }

private:
    std::array<std::unique_ptr<C>, Hi + 1> items_{};
};

} // namespace dravon38
