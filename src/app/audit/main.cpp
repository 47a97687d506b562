/*
 * Brings the arguments into the spaced form, runs the audit command on them and passes its status
 * on as the exit code.
 */
#include "app/audit/AuditTool.h"
#include "app/common/FileBaseOptions.h"

#include "app/common/SplitOptionValues.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args = dravon38::tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    return dravon38::audittool::run(args, std::cout, std::cerr,
                                    dravon38::tools::toolDefaultFolders(argc > 0 ? argv[0] : nullptr));
}
