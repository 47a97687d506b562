#pragma once

#include <cstdint>

// Error numbers of the operator accounts, beside the audit trail's 3100 range:
// what the account file, the verifiers and the tool throw (PlatformError::number).
namespace dravon38::accounts::accountError {

inline constexpr std::int32_t CannotOpen = 3201;       // missing, unreadable, or it cannot be made
inline constexpr std::int32_t NotAnAccountFile = 3202; // an SQLite file of something else, or none at all
inline constexpr std::int32_t WriteFailed = 3203;      // a change did not commit
inline constexpr std::int32_t ReadFailed = 3204;       // a query failed, or a row holds what no account holds
inline constexpr std::int32_t NoRandom = 3205;         // the system gave no random bytes for a salt
inline constexpr std::int32_t HashFailed = 3206;       // Argon2id could not make a verifier

} // namespace dravon38::accounts::accountError
