#pragma once

#include <dravon38/VariableNames.h>

#include <string_view>

// What the bobbin-station screen does with a variable of a machine, told from
// its name by the table of station variables in <dravon38/VariableNames.h>. A
// link uses it to refuse a map that cannot carry a write and to keep a value
// the screen would have to wrap from reaching it.
namespace dravon38 {

using variables::ScreenUse;

ScreenUse screenUse(std::string_view name) noexcept;

// The designation of the station a variable belongs to: "WR1" for
// "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>", whatever follows the prefix;
// empty for a name of no station.
std::string_view stationOf(std::string_view name) noexcept;

constexpr bool screenWrites(ScreenUse u) noexcept
{
    return u == ScreenUse::ReadsWrites || u == ScreenUse::Writes;
}

// Every station variable holds a 16-bit integer as far as the screen goes.
constexpr bool screenNeeds16Bit(ScreenUse u) noexcept
{
    return u != ScreenUse::None;
}

} // namespace dravon38
