#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dravon38::tools {

// A UTC time as a tool's option takes it: YYYY-MM-DD, cut anywhere after the
// day (THH, :MM, :SS and, where milliseconds are allowed, .mmm), with a blank
// for the T and a trailing Z taken as well.
struct UtcTimeArgument {
    // The time in the form the panel writes its times: with the T, without
    // the Z ("2024-05-01T10:30"); compared as text, it selects what is at or after it.
    std::string text;
    // Its start in ms since 1970; a part cut short (hours "1") counts as none.
    std::int64_t msSince1970 = 0;
};

// The time of option's value. Throws WrongUse when the value has not that
// shape, or when its month, day, hours, minutes or seconds are out of range:
// month 99 or hour 99 is no time, and would select nothing or everything.
UtcTimeArgument utcTimeArgument(std::string_view option, std::string value, bool milliseconds);

} // namespace dravon38::tools
