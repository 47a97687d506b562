#pragma once

#include <string>
#include <string_view>

namespace dravon38 {

// Text with its control characters written as "\xNN", so that a text taken
// from a file or a process variable can never split a log or message line.
std::string oneLine(std::string_view text);

} // namespace dravon38
