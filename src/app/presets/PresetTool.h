#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// dravon38-presets: the commissioning engineer's tool for the preset file.
namespace dravon38::presets {

// Runs one command (arguments without the program name). Results go to out,
// each failure as one line to err. Returns the exit status: 0 done, 1 failed,
// 2 wrong use.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace dravon38::presets
