/*
 * Hands the arguments, without the program name, to the preset tool and returns its status.
 */
#include "app/presets/PresetTool.h"

#include "app/common/SplitOptionValues.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args = dravon38::tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    return dravon38::presets::run(args, std::cout, std::cerr);
}
