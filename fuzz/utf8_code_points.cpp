// UTF-8 read code point by code point, on any bytes: what is read stands in
// the input as read (written again, the code points give the input's bytes
// up to where reading stopped), and reading stops only where the bytes are no
// UTF-8, with the position left at the sequence refused.
#include "FuzzContract.h"

#include "platform/Utf8.h"

#include <string>

using namespace dravon38;

namespace {

std::string encoded(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    std::string again;
    std::size_t at = 0;
    while (at < input.size()) {
        const std::size_t before = at;
        const auto c = nextCodePoint(input, at);
        if (!c) {
            fuzz::expect(at == before, "a refused sequence leaves the position where it starts");
            break;
        }
        fuzz::expect(at > before && at - before <= 4, "a code point takes one to four bytes");
        fuzz::expect(*c <= 0x10FFFF && (*c < 0xD800 || *c > 0xDFFF), "a code point is a scalar value");
        again += encoded(*c);
    }
    fuzz::expect(again == input.substr(0, at), "what is read writes back to the bytes read");
    return 0;
}
