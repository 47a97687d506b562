#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dravon38 {

/// VB-shaped booleans: True is -1, False is 0. Members of the component keep
/// C++ bool; the 16-bit form appears only where a value crosses a variant.
inline constexpr std::int16_t VbTrue = -1;
inline constexpr std::int16_t VbFalse = 0;

/// No value at all, as a variable that was never written holds.
struct Empty {
    friend bool operator==(Empty, Empty) = default;
};
/// A value known to be missing, as a database column without one holds.
struct Null {
    friend bool operator==(Null, Null) = default;
};
using Bytes = std::vector<std::uint8_t>;

/// A value as it travels between the component and its outside world:
/// process variables, database columns, control properties.
class Variant {
public:
    /// The kinds of value it can hold.
    using Storage = std::variant<Empty, Null, bool, std::int16_t, std::int32_t, double, std::string, Bytes>;

    ///@{
    /// A value of each kind; without one, Empty.
    Variant() = default;
    Variant(Empty) {}
    Variant(Null v) : v_(v) {}
    Variant(bool v) : v_(v) {}
    Variant(std::int16_t v) : v_(v) {}
    Variant(std::int32_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(Bytes v) : v_(std::move(v)) {}
    ///@}

    /// The value as the std::variant that holds it.
    const Storage& storage() const noexcept { return v_; }
    ///@{
    /// Which kind it holds; numeric is a Boolean or any number.
    bool isEmpty() const noexcept { return std::holds_alternative<Empty>(v_); }
    bool isNull() const noexcept { return std::holds_alternative<Null>(v_); }
    bool isText() const noexcept { return std::holds_alternative<std::string>(v_); }
    bool isNumeric() const noexcept
    {
        return std::holds_alternative<std::int16_t>(v_) || std::holds_alternative<std::int32_t>(v_) ||
               std::holds_alternative<double>(v_) || std::holds_alternative<bool>(v_);
    }
    ///@}
    /// The value when it is a T, else null.
    template <class T> const T* get() const noexcept { return std::get_if<T>(&v_); }

    /// Same type and same value (no conversion): what "the field already shows
    /// this value" means for the refresh.
    friend bool operator==(const Variant&, const Variant&) = default;

private:
    Storage v_;
};

} // namespace dravon38
