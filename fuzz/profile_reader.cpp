// The profile reader on any bytes as Program.ini: a value it returns is text
// of the file (for a "Unicode" file: characters of it, or '?' for one that has
// no single byte), ends at its line, at a NUL and at a Ctrl-Z; the string and
// integer functions agree with it; names are found regardless of ASCII case.
#include "FuzzContract.h"

#include "platform/files/ProfileFile.h"

#include <string>

using namespace dravon38;

namespace {

// Every character of v stands in the file: as itself, or in a file saved as
// UTF-16 as its code unit (or '?' for a character beyond one byte).
bool textOfFile(std::string_view file, const std::string& v)
{
    if (!file.starts_with("\xFF\xFE"))
        return file.find(v) != std::string_view::npos;
    for (char c : v)
        if (c != '?' && file.find(std::string{c, '\0'}) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const profile::ProfileParser ini{input};
    fuzz::Names names = fuzz::namesIn(input);
    names.sections.push_back("Machine1");
    names.keys.push_back("Bobbin1");
    for (const std::string& section : names.sections) {
        for (const std::string& key : names.keys) {
            const auto v = ini.value(section, key);
            if (v) {
                fuzz::expect(textOfFile(input, *v), "a value is text of the file");
                fuzz::expect(v->find_first_of("\r\n") == std::string::npos, "a value ends at its line");
                fuzz::expect(v->find_first_of(std::string_view("\0\x1A", 2)) == std::string::npos,
                             "a NUL or a Ctrl-Z ends a value");
            }
            fuzz::expect(ini.value(fuzz::asciiUpper(section), fuzz::asciiUpper(key)) == v,
                         "names are compared without regard to ASCII letter case");
            const std::string s = ini.string(section, key, "dflt", 64);
            fuzz::expect(s == (v ? v->substr(0, 63) : std::string("dflt")), "the string function gives the value");
            fuzz::expect(ini.string(section, key, "dflt", 0).empty(), "a buffer of 0 takes nothing");
            const std::int32_t n = ini.integer(section, key, -7);
            fuzz::expect(n == (v && !v->empty() ? profile::readInteger(*v) : -7),
                         "the integer function reads the value");
        }
    }
    return 0;
}
