#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Our own profile-file functions. A Program.ini written on a Windows panel must
// mean the same here, so they read a file the way the Windows profile functions
// do (GetPrivateProfileInt and GetPrivateProfileString):
//
//  - Lines end at LF; a CR before it is dropped, so CRLF and LF files read alike.
//    A UTF-8 byte-order mark at the very start is skipped.
//  - Blanks (space, tab, vertical tab, form feed, CR) around section names, key
//    names and values are ignored.
//  - A line whose first non-blank character is ';' is a comment; a ';' anywhere
//    else is part of the text.
//  - A section header is '[' name ']'; text after the first ']' is ignored. A line
//    starting with '[' without a ']' is no header and is ignored.
//  - In a section, a line without '=' is ignored, as is one with nothing before
//    the '='. The key is the text before the first '=', the value all after it.
//    Lines before the first header belong to no section and are never found.
//  - Section and key names are compared without regard to ASCII letter case.
//  - Of duplicate sections only the first is searched; of duplicate keys in it
//    the first wins.
//  - A value that starts and ends with the same quote (" or ') loses that pair.
//  - A NUL byte ends a value, as it ends the text in the caller's buffer.
//  - A file that is missing, unreadable or not a regular file has no entries.
//
// Nothing is cached: every call reads the file again, so a file changed between
// two calls is seen with its new content.
namespace dravon38::profile {

// The entries of one profile file's content, looked up by the rules above.
class ProfileParser {
public:
    explicit ProfileParser(std::string bytes) : bytes_(std::move(bytes)) {}

    // The value of key in section, nullopt when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // GetPrivateProfileString: the value, or dflt without its trailing spaces when
    // the key is missing; either cut to bufferSize - 1 characters (0 gives "").
    std::string string(std::string_view section, std::string_view key, std::string_view dflt,
                       std::size_t bufferSize) const;

    // GetPrivateProfileInt: dflt for a missing key or an empty value, else the
    // value read by readInteger.
    std::int32_t integer(std::string_view section, std::string_view key, std::int32_t dflt) const;

private:
    std::string bytes_;
};

// Reads a value as the Windows integer function does: optional sign, then
// "0x"/"0X" and hex digits or decimal digits, up to the first other character;
// no digits read 0; overflow wraps as a 32-bit integer.
std::int32_t readInteger(std::string_view value) noexcept;

// The content of a profile file; empty when it is missing, unreadable or not a
// regular file.
std::string readProfileFile(const std::filesystem::path& path);

// The profile functions on a file, read anew on every call.
std::int32_t profileInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::int32_t dflt);
std::string profileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view dflt, std::size_t bufferSize);

} // namespace dravon38::profile
