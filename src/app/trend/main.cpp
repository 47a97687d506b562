/*
 * Runs the trend tool on the standard streams, with default folders derived from the program's own
 * path, or from null without one.
 */
#include "app/common/FileBaseOptions.h"
#include "app/common/SplitOptionValues.h"
#include "app/trend/TrendTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args = dravon38::tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    return dravon38::trendtool::run(args, std::cout, std::cerr,
                                    dravon38::tools::toolDefaultFolders(argc > 0 ? argv[0] : nullptr));
}
