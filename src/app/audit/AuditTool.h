#pragma once

#include "platform/files/FileBaseFolders.h"

#include <iosfwd>
#include <string>
#include <vector>

// dravon38-audit: lists, exports and verifies the panel's audit trail.
namespace dravon38::audittool {

// Runs one command (arguments without the program name). Results go to out,
// each failure as one line to err. Returns the exit status: 0 done (verify: the
// chain holds), 1 failed (verify: the chain is broken, the first broken entry
// named), 2 wrong use. defaults: the file base without --base, --config,
// --state or --data (the installed one); the current folder when not given.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const FileBaseFolders& defaults = FileBaseFolders::single({}));

} // namespace dravon38::audittool
