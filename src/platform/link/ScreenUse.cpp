#include "platform/link/ScreenUse.h"

#include <dravon38/VariableNames.h>

#include <array>

namespace dravon38 {

namespace {

namespace v = dravon38::variables;

constexpr std::string_view StationMark = "_T_dravon38<.m";

constexpr std::array<std::string_view, 2> BobbinReads = {v::ActualDiameter, v::ActualArmPosition};
constexpr std::array<std::string_view, 5> StationReads = {v::ChangerChain1, v::ChangerChain2, v::ChangerChain3,
                                                          v::StatusLamps, v::ChangerCount};

// "..._bobine" & digit & suffix, the form of every per-bobbin variable.
bool isBobbinVariable(std::string_view name, std::string_view suffix)
{
    if (!name.ends_with(suffix))
        return false;
    name.remove_suffix(suffix.size());
    if (name.empty() || name.back() < '1' || name.back() > '9')
        return false;
    name.remove_suffix(1);
    return name.ends_with("_bobine");
}

} // namespace

std::string_view stationOf(std::string_view name) noexcept
{
    // The prefix names the designation twice: "Ch1." & D & "_T_dravon38<.m" & D.
    constexpr std::string_view Start = "Ch1.";
    if (!name.starts_with(Start))
        return {};
    const std::size_t mark = name.find(StationMark, Start.size());
    if (mark == std::string_view::npos || mark == Start.size())
        return {};
    const std::string_view designation = name.substr(Start.size(), mark - Start.size());
    if (!name.substr(mark + StationMark.size()).starts_with(designation))
        return {};
    return designation;
}

ScreenUse screenUse(std::string_view name) noexcept
{
    if (!name.starts_with("Ch1.") || name.find(StationMark) == std::string_view::npos)
        return ScreenUse::None;
    for (int j : v::SetpointSlots) {
        if (isBobbinVariable(name, v::setpointSuffix(j)))
            return ScreenUse::ReadsWrites;
    }
    for (std::string_view s : BobbinReads) {
        if (isBobbinVariable(name, s))
            return ScreenUse::Reads;
    }
    for (std::string_view s : StationReads) {
        if (name.ends_with(s))
            return ScreenUse::Reads;
    }
    if (name.ends_with(v::ChangeSignal))
        return ScreenUse::Writes;
    return ScreenUse::None;
}

} // namespace dravon38
