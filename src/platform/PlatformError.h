#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dravon38 {

// The one error type platform operations throw. It carries what an error
// report needs: number, description and source. Nothing else in the core
// throws; expected outcomes ("not found", "no rows") are results.
class PlatformError : public std::runtime_error {
public:
    PlatformError(std::int32_t number, std::string description, std::string source = "Dravon38")
        : std::runtime_error(description), number_(number), description_(std::move(description)),
          source_(std::move(source))
    {
    }

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& source() const noexcept { return source_; }

private:
    std::int32_t number_;
    std::string description_;
    std::string source_;
};

// Error numbers the core raises itself, with the texts a panel engineer knows.
namespace errorNumber {
inline constexpr std::int32_t InvalidCall = 5;                  // "Invalid procedure call or argument"
inline constexpr std::int32_t Overflow = 6;                     // "Overflow"
inline constexpr std::int32_t SubscriptOutOfRange = 9;          // "Subscript out of range"
inline constexpr std::int32_t TypeMismatch = 13;                // "Type mismatch"
inline constexpr std::int32_t FileNotFound = 53;                // "File not found"
inline constexpr std::int32_t PathNotFound = 76;                // "Path not found"
inline constexpr std::int32_t InvalidUseOfNull = 94;            // "Invalid use of Null"
inline constexpr std::int32_t ControlArrayElementMissing = 340; // "Control array element does not exist"
inline constexpr std::int32_t InvalidPicture = 481;             // "Invalid picture"
inline constexpr std::int32_t ObjectNotSet = 91;                // "Object variable not set"
inline constexpr std::int32_t PropertyNotSupported = 438;       // "Object doesn't support this property or method"
inline constexpr std::int32_t UnknownVariable = 1001;           // process variable not known to the store
inline constexpr std::int32_t Database = 3000;                  // preset database engine failures (3000 and up)
inline constexpr std::int32_t WriteRefused = 30001;             // the machine refused a write (WriteFailed::Refused)
inline constexpr std::int32_t WriteTimeout = 30002;             // a write got no answer in time (WriteFailed::Timeout)
inline constexpr std::int32_t WriteLinkDown = 30003;            // a write not sent, link down (WriteFailed::LinkDown)
inline constexpr std::int32_t NeverReceived = 30004;            // a variable the screen reads has never arrived
} // namespace errorNumber

} // namespace dravon38
