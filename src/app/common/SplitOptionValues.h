#pragma once

#include <string>
#include <vector>

namespace dravon38::tools {

// Every tool takes "--name=value" as the panel does: the argument is split
// into "--name" and "value" at its first '=' before the tool reads its own
// options, so a tool's parser only ever sees the spaced form. A bare "--"
// ends the options; what follows it, and every argument that is not a long
// option with '=', stays as it is. "--base=" gives "--base" and an empty
// value, which the tool refuses as it refuses "--base ''".
std::vector<std::string> splitOptionValues(std::vector<std::string> arguments);

} // namespace dravon38::tools
