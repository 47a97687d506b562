#include "app/common/SplitOptionValues.h"

namespace dravon38::tools {

std::vector<std::string> splitOptionValues(std::vector<std::string> arguments)
{
    std::vector<std::string> split;
    split.reserve(arguments.size());
    bool options = true;
    for (std::string& a : arguments) {
        if (a == "--")
            options = false;
        // "--=x" names no option: it is left for the tool to call unknown.
        const std::size_t equals = options && a.starts_with("--") ? a.find('=') : std::string::npos;
        if (equals == std::string::npos || equals == 2) {
            split.push_back(std::move(a));
            continue;
        }
        split.push_back(a.substr(0, equals));
        split.push_back(a.substr(equals + 1));
    }
    return split;
}

} // namespace dravon38::tools
