// UTF-8 read code point by code point, on any bytes: what is read stands in
// the input as read (written again, the code points give the input's bytes
// up to where reading stopped), and reading stops only where the bytes are no
// UTF-8, with the position left at the sequence refused.
#include "FuzzContract.h"

#include "platform/Utf8.h"

using namespace dravon38;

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
        appendUtf8(again, *c);
    }
    fuzz::expect(again == input.substr(0, at), "what is read writes back to the bytes read");
    return 0;
}
