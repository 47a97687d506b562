// An anchor line of the error log on any bytes: a line taken for the trail's
// anchor says exactly what the panel writes for that anchor, names an entry
// and a hash that can be one, and the line made from it reads back the same.
// The log lies in the file base, which others may write.
#include "FuzzContract.h"

#include "platform/audit/AuditAnchor.h"

using namespace dravon38;
using namespace dravon38::audit;

namespace {

bool lowerHex64(const std::string& h)
{
    if (h.size() != 64)
        return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line = fuzz::text(data, size);
    const std::string trail = "Dravon38\\Audit.db";
    const auto found = anchorOfLogLine(line, trail);
    if (!found)
        return 0;
    const AuditAnchor& a = found->anchor;
    fuzz::expect(a.seq >= 0, "an anchor names an entry from 0");
    fuzz::expect(a.seq == 0 ? a.hash.empty() || lowerHex64(a.hash) : lowerHex64(a.hash), "its hash can be one");
    const std::string description = anchorText(trail, a);
    fuzz::expect(line.find("\t" + description + "\t") != std::string_view::npos, "it says what the panel writes");
    const std::string again = found->time + "\tAuditAnchor\t3105\t" + description + "\tAuditTrail\tFalse";
    const auto reread = anchorOfLogLine(again, trail);
    fuzz::expect(reread && reread->anchor.seq == a.seq && reread->anchor.hash == a.hash, "it reads back the same");
    return 0;
}
