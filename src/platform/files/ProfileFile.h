#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Our own profile-file functions. A Program.ini written on a Windows panel must
// mean the same here, so they read a file the way the Windows profile functions
// do (GetPrivateProfileInt and GetPrivateProfileString):
//
//  - A file that starts with the UTF-16 little-endian byte-order mark (FF FE,
//    what Windows tools save as "Unicode") is read as text like any other: each
//    character up to U+00FF becomes that byte, any other one a '?', as the
//    single-byte functions hand it over. A UTF-8 byte-order mark at the very
//    start is skipped. Any other file is taken byte for byte.
//  - Lines end at CR LF, at LF and at a lone CR (files of old tools).
//  - Blanks (space, tab, vertical tab, form feed) around section names, key
//    names and values are ignored.
//  - A line whose first non-blank character is ';' is a comment; a ';' anywhere
//    else is part of the text.
//  - A section header is '[' name ']'; the name runs up to the last ']' on the
//    line, and text after that is ignored. A line starting with '[' without a
//    ']' is no header and is ignored.
//  - In a section, a line without '=' is ignored, as is one with nothing before
//    the '='. The key is the text before the first '=', the value all after it.
//    Lines before the first header belong to no section and are never found.
//  - Section and key names are compared without regard to ASCII letter case.
//  - Of duplicate sections only the first is searched; of duplicate keys in it
//    the first wins.
//  - A NUL byte ends a value, as it ends the text in the caller's buffer, and so
//    does a Ctrl-Z (0x1A, the end-of-file mark of old editors): "TRUE" followed
//    by Ctrl-Z reads TRUE.
//  - A value that starts and ends with the same quote (" or ') loses that pair.
//  - A file that is missing, unreadable or not a regular file has no entries.
//    A file larger than maxProfileFileBytes (1 MiB) is refused: it has no
//    entries, and reading it fails with an error that names it.
//
// A file is read whole and indexed once; ProfileFiles keeps what it read while
// a creation of the screen runs, so that every key of that creation comes from
// one reading and a file changed afterwards is read again by the next one.
namespace dravon38::profile {

// Profile files are written by hand or by commissioning tools; anything larger
// is not one of ours, and reading it key by key would stall the panel's start.
inline constexpr std::uintmax_t maxProfileFileBytes = 1024u * 1024u;

// The entries of one profile file's content, looked up by the rules above.
// The content is read once, at construction.
class ProfileParser {
public:
    ProfileParser() = default;
    explicit ProfileParser(std::string_view bytes);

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
    // Names in lower case; each section and each key only at its first occurrence.
    using Entries = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, Entries, std::less<>> sections_;
};

// Reads a value as the Windows integer function does: optional sign, then
// "0x" and hex digits, "0o" and octal digits, "0b" and binary digits (prefix
// letters in either case) or decimal digits, up to the first other character;
// no digits read 0; overflow wraps as a 32-bit integer.
std::int32_t readInteger(std::string_view value) noexcept;

// The content of a profile file; empty when it is missing, unreadable or not a
// regular file. Throws PlatformError (75, naming the file and both sizes) when
// it is larger than maxProfileFileBytes.
std::string readProfileFile(const std::filesystem::path& path);

// The profile files of a creation. Outside a creation (no Keep alive) every
// call reads the file anew; while one is alive, each file is read once, on
// first use, and kept until the last Keep ends.
class ProfileFiles {
public:
    // Keeps what is read until it is destroyed; Keeps may nest.
    class Keep {
    public:
        explicit Keep(ProfileFiles& files) noexcept;
        Keep(const Keep&) = delete;
        Keep& operator=(const Keep&) = delete;
        ~Keep();

    private:
        ProfileFiles& files_;
    };

    // The entries of the file at path (keyed as given, so pass the resolved
    // path). A file refused for its size throws PlatformError on the call that
    // read it; later calls of the same creation get no entries without a word,
    // so a creation reports it once.
    std::shared_ptr<const ProfileParser> file(const std::filesystem::path& path);

    // Drops everything kept (a fresh process).
    void clear() noexcept;

private:
    int keeps_ = 0;
    std::map<std::string, std::shared_ptr<const ProfileParser>, std::less<>> kept_;
};

// The profile functions on a file, read anew on every call; a refused file
// throws as readProfileFile does.
std::int32_t profileInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::int32_t dflt);
std::string profileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view dflt, std::size_t bufferSize);

} // namespace dravon38::profile
