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

// A Modbus answer that is not the answer asked for, one number per kind; the
// connection is dropped and made again, and no value of the answer is taken.
inline constexpr std::int32_t WrongTransactionId = 30040; // the answer to another request
inline constexpr std::int32_t WrongProtocolId = 30041;    // a protocol id other than 0
inline constexpr std::int32_t WrongUnitId = 30042;        // the answer of another unit than the one asked
inline constexpr std::int32_t WrongLength = 30043;        // a length field that disagrees with the answer
inline constexpr std::int32_t CutAnswer = 30044;          // an answer that stops before its end
inline constexpr std::int32_t WrongFunction = 30045;      // another function code than the one asked
inline constexpr std::int32_t WrongByteCount = 30046;     // another number of bytes than asked for
inline constexpr std::int32_t WrongEcho = 30047;          // a write answer that does not echo the write

} // namespace dravon38::linkError
