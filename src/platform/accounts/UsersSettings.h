#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// How the panel treats its operators, from "Parameter\Users.ini":
//   [Users]
//   DefaultLevel=0          ; the level while nobody is logged in, 0 to 9
//   InactivitySeconds=300   ; logged out after this long without a touch or key; 0: never
//   SignLimitChanges=1      ; a limit edit is stored only when signed with the operator's PIN; 0: unsigned
// A missing file or key takes the default; a value out of range takes it too,
// and says so in problems (one line each), for the panel's log.
namespace dravon38::accounts {

struct UsersSettings {
    std::int16_t defaultLevel = 0;
    std::chrono::seconds inactivity{300};
    bool signLimitChanges = true;
    std::string problems;
};

UsersSettings readUsersSettings(const std::filesystem::path& iniFile);

// The settings file relative to the file base.
inline constexpr const char* UsersSettingsFile = "Parameter\\Users.ini";

} // namespace dravon38::accounts
