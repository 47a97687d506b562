// The profile reader on any bytes as Program.ini: a value it returns is text
// of the input, the string and integer functions agree with it, and names
// are found regardless of letter case.
#include "FuzzContract.h"

#include "platform/Conversions.h"
#include "platform/files/ProfileFile.h"

#include <string>

using namespace dravon38;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const profile::ProfileParser ini{std::string(input)};
    // Every lookup reads the whole content: a few names are enough.
    fuzz::Names names = fuzz::namesIn(input, 6);
    names.sections.push_back("Machine1");
    names.keys.push_back("Bobbin1");
    for (const std::string& section : names.sections) {
        for (const std::string& key : names.keys) {
            const auto v = ini.value(section, key);
            if (v) {
                fuzz::expect(input.find(*v) != std::string_view::npos, "a value is text of the file");
                fuzz::expect(v->find('\n') == std::string::npos, "a value ends at its line");
                fuzz::expect(v->find('\0') == std::string::npos, "a NUL byte ends a value");
            }
            fuzz::expect(ini.value(convert::upper(section), convert::upper(key)) == v,
                         "names are compared without regard to letter case");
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
