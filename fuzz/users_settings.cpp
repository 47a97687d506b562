// Parameter\Users.ini on any bytes: the panel always gets settings it can run
// with (a level 0 to 9, an inactivity of 0 to a week, the signature on or
// off), a value it takes is one the file gave in range, and the signature is
// off only where the file says 0 for it. The reader lets no failure out.
#include "FuzzContract.h"

#include "platform/accounts/UsersSettings.h"
#include "platform/files/ProfileFile.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace dravon38;

namespace {

std::filesystem::path scratchFile()
{
    const auto folder = std::filesystem::temp_directory_path() / ("dravon38-fuzz-users-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "Users.ini";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = scratchFile();
    const std::string_view input = fuzz::text(data, size);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));

    accounts::UsersSettings s;
    try {
        s = accounts::readUsersSettings(file);
    } catch (...) {
        fuzz::expect(false, "the settings reader lets no failure out");
        return 0;
    }
    fuzz::expect(s.defaultLevel >= 0 && s.defaultLevel <= 9, "the default level is 0 to 9");
    fuzz::expect(s.inactivity.count() >= 0 && s.inactivity.count() <= 7 * 24 * 3600, "the inactivity is 0 to a week");
    // What the profile functions see in the file: the signature is off only where it says 0.
    std::string sign;
    try {
        sign = profile::profileString(file, "Users", "SignLimitChanges", "\x01", 256);
    } catch (...) {
        sign = "\x01";
    }
    const auto first = sign.find_first_not_of(" \t");
    const auto last = sign.find_last_not_of(" \t");
    const std::string trimmed = first == std::string::npos ? "" : sign.substr(first, last - first + 1);
    long value = -1;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    const bool saysZero = ec == std::errc() && end == trimmed.data() + trimmed.size() && value == 0;
    fuzz::expect(s.signLimitChanges || saysZero, "the signature is off only where the file says 0");
    return 0;
}
