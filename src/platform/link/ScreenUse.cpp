#include "platform/link/ScreenUse.h"

namespace dravon38 {

namespace {

namespace v = dravon38::variables;

// What every station variable's name holds after "Ch1." and the designation.
constexpr std::string_view StationMark = "_T_dravon38<.m";

// name ends in "_bobine" & digit & suffix, the form of every per-bobbin variable.
bool isBobbinVariable(std::string_view name, std::string_view suffix)
{
    // Peels the name from its end: "_bobine3" plus the suffix passes, while "_bobine12" fails,
    // since without the 2 it ends in 1.
    if (!name.ends_with(suffix))
        return false;
    name.remove_suffix(suffix.size());
    // The empty test must come first, as back() on an empty view is undefined.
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
    for (const v::StationVariable& s : v::StationVariables) {
        if (s.perBobbin ? isBobbinVariable(name, s.suffix) : name.ends_with(s.suffix))
            return s.use;
    }
    return ScreenUse::None;
}

} // namespace dravon38
