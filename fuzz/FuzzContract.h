#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// What every fuzz target shares: how a broken contract is told, and the names
// an input itself offers to be asked for.
namespace dravon38::fuzz {

// A broken contract aborts, so that libFuzzer keeps the input as a crash; the
// replay tests of the normal suite set this to a test failure instead.
inline void (*onBroken)(const char* what) = nullptr;

inline void expect(bool holds, const char* what)
{
    if (holds)
        return;
    if (onBroken) {
        onBroken(what);
        return;
    }
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

// Upper case of ASCII letters only, as the profile functions fold names.
inline std::string asciiUpper(std::string_view t)
{
    std::string u(t);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Section names ("[x]") and key names ("k=") as the input's lines give them,
// at most `most` of each, so that the lookups ask for what is there.
struct Names {
    std::vector<std::string> sections, keys;
};

inline Names namesIn(std::string_view input, std::size_t most = 8)
{
    Names n;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.starts_with('[')) {
            const std::size_t close = line.find(']');
            if (n.sections.size() < most)
                n.sections.emplace_back(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
        } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
            if (n.keys.size() < most)
                n.keys.emplace_back(line.substr(0, eq));
        }
    }
    return n;
}

} // namespace dravon38::fuzz
