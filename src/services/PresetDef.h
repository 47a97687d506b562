#pragma once

#include <dravon38/Variant.h>

#include <cstdint>
#include <string>

namespace dravon38 {

// The fields of a preset record, to say which of them a row could not give.
enum class PresetColumn : std::uint8_t { Lesezeichen, var_name, offset_or_bitno, abs_min, abs_max, Min, Max, Pass };

// Which fields of a record could not be read from its row (a Null, a text in a
// number column, a number out of range). Such a field keeps the content it had
// before, which may come from another row: it is never written back over the
// row's own content, a record whose var_name was not read is found under no
// name, and a Pass that was not read locks the field below the limit-editing
// level.
class UnreadColumns {
public:
    bool operator[](PresetColumn c) const noexcept { return (bits_ & bit(c)) != 0; }
    void set(PresetColumn c, bool unread) noexcept
    {
        bits_ = static_cast<std::uint8_t>(unread ? bits_ | bit(c) : bits_ & ~bit(c));
    }

    friend bool operator==(const UnreadColumns&, const UnreadColumns&) = default;

private:
    static constexpr unsigned bit(PresetColumn c) noexcept { return 1u << static_cast<unsigned>(c); }
    std::uint8_t bits_ = 0;
};
static_assert(static_cast<unsigned>(PresetColumn::Pass) < 8, "every column has a bit");

// One row of the preset table in memory: limits and access level of a setpoint.
struct PresetDef {
    Variant Lesezeichen; // bookmark of the row, taken when it was read
    std::string var_name;
    std::int16_t offset_or_bitno = 0;
    double abs_min = 0;
    double abs_max = 0;
    double Min = 0;
    double Max = 0;
    std::int16_t Pass = 0;
    // Set by the read, copied with the record wherever it goes. Its initialiser
    // keeps an initialisation of a PresetDef that stops at Pass complete.
    UnreadColumns unread{};

    friend bool operator==(const PresetDef&, const PresetDef&) = default;
};

// The operator level that may edit limits (footer key 4).
inline constexpr std::int16_t LimitEditingLevel = 5;

// The access level a setpoint field needs: its Pass, or the limit-editing
// level when the row's Pass could not be read, so that such a field is locked
// for every operator below that level (never opened up by a left-over 0).
inline std::int16_t requiredLevel(const PresetDef& d) noexcept
{
    return d.unread[PresetColumn::Pass] ? LimitEditingLevel : d.Pass;
}

} // namespace dravon38
