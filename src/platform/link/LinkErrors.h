#pragma once

#include <cstdint>

// Error numbers of the machine link in the error log, beside the write
// failures 30001 to 30003 (refused, no answer, link down).
namespace dravon38::linkError {

inline constexpr std::int32_t NotReceived = 30010;   // a variable read that the machine has not sent (yet)
inline constexpr std::int32_t LinkLost = 30011;      // the broker or the machine went away, or could not be reached
inline constexpr std::int32_t LinkRestored = 30012;  // connected again and the machine online
inline constexpr std::int32_t BadMessage = 30020;    // a message from the machine that could not be taken
inline constexpr std::int32_t TooManyNames = 30021;  // more variables than the cache holds
inline constexpr std::int32_t BadTopic = 30022;      // a topic below the prefix that names no variable
inline constexpr std::int32_t Configuration = 30030; // the link's URL, link file or password file

} // namespace dravon38::linkError
