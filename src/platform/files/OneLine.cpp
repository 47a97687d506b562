/*
 * Copies text byte by byte and escapes control characters: a tab becomes \x09, while bytes from
 * 0x80 up, such as UTF-8 sequences, pass unchanged.
 */
#include "platform/files/OneLine.h"

namespace dravon38 {

std::string oneLine(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace dravon38
