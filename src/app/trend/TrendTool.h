#pragma once

#include "platform/files/FileBaseFolders.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// dravon38-trend: the time to empty of every bobbin, and the export of the
// history the panel records (NAME\Trend.db in the file base's state).
namespace dravon38::trendtool {

// Runs one command (arguments without the program name). Results go to out,
// each failure as one line to err. Returns the exit status: 0 done, 1
// refused (no trend file, not readable, no such machine), 2 wrong use.
// defaults: the file base without --base, --config, --state or --data; now:
// the time in ms since 1970 UTC the estimate is made for (empty: the clock).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const FileBaseFolders& defaults = FileBaseFolders::single({}), std::function<std::int64_t()> now = {});

} // namespace dravon38::trendtool
