#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dravon38 {

// The code point of UTF-8 text that starts at `at`, with `at` moved past it;
// nothing (and `at` where it was) for a sequence that is no UTF-8: a stray
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF,
// a sequence cut short. `at` must lie inside the text.
std::optional<char32_t> nextCodePoint(std::string_view utf8, std::size_t& at) noexcept;

// Appends code point c (a Unicode scalar value) to out as UTF-8.
void appendUtf8(std::string& out, char32_t c);

} // namespace dravon38
