/*
 * Hands the arguments after the program name to audittool::run.
 */
#include "app/audit/AuditTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    // With argc 0 nothing is skipped and the range stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dravon38::audittool::run(args, std::cout, std::cerr);
}
