/*
 * Writes the description of an audit trail's anchor and finds the newest such anchor again in the
 * error log. newestAnchor walks the log and its rotated copies, eachLine cuts each file into
 * lines, and anchorOfLogLine accepts a line only when its fields, trail name, number and hash have
 * exactly the expected form. The text built by anchorText and the parsing in anchorOfLogLine must
 * change together.
 */
#include "platform/audit/AuditAnchor.h"

#include "platform/audit/AuditErrors.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravon38::audit {

namespace {

constexpr std::string_view Prefix = "Anchor of the audit trail ";

// Capital digits are refused: only lowercase hex is accepted.
bool hex64(std::string_view h)
{
    if (h.size() != 64)
        return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Empty fields count, so two tabs in a row give an empty field between them. The views point into
// line and live no longer than it.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> f;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return f;
        start = tab + 1;
    }
}

// Calls each line of a regular file at path, from the first; false when there is no such file.
bool eachLine(const std::filesystem::path& path, const std::function<void(std::string_view)>& line)
{
    // Not through a link, never blocking on a FIFO: the log's folder is the file base, which others may write.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string pending;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            line(std::string_view(pending).substr(start, end - start));
        // The unfinished rest is kept for the next read: "abc\nde" followed by "f\n" gives the
        // lines abc and def.
        pending.erase(0, start);
        // A line longer than any the log writes is no anchor; it is not held.
        if (pending.size() > (1u << 20))
            pending.clear();
    }
    ::close(fd);
    // The last line counts even without a newline at its end.
    if (!pending.empty())
        line(pending);
    return true;
}

} // namespace

std::string anchorText(std::string_view trailName, const AuditAnchor& anchor)
{
    return std::string(Prefix) + std::string(trailName) + ": entry " + std::to_string(anchor.seq) + ", hash " +
           anchor.hash;
}

std::optional<FoundAnchor> anchorOfLogLine(std::string_view line, std::string_view trailName)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const auto f = fields(line);
    if (f.size() != 6 || f[1] != AnchorProcedure || f[2] != std::to_string(auditError::Anchor) || f[4] != AnchorSource)
        return std::nullopt;
    std::string_view d = f[3];
    // The text after the name is part of the match, so a trail whose name merely begins with
    // trailName is not taken for it.
    const std::string head = std::string(Prefix) + std::string(trailName) + ": entry ";
    if (!d.starts_with(head))
        return std::nullopt;
    d.remove_prefix(head.size());
    const std::size_t comma = d.find(", hash ");
    // At most 18 digits, which always fit into 64 bits, so the sum below cannot overflow.
    if (comma == std::string_view::npos || comma == 0 || comma > 18)
        return std::nullopt;
    // The number as the panel writes it, no more: no leading zero but of 0 itself.
    if (comma > 1 && d.front() == '0')
        return std::nullopt;
    std::int64_t seq = 0;
    for (char c : d.substr(0, comma)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seq = seq * 10 + (c - '0');
    }
    const std::string_view hash = d.substr(comma + 7);
    // An empty trail may have no hash or a full one, as AuditFile::head fills in the starting hash
    // when there are no rows. Any other entry needs all 64 digits.
    if (!(seq == 0 ? hash.empty() || hex64(hash) : hex64(hash)))
        return std::nullopt;
    FoundAnchor a;
    a.anchor.seq = seq;
    // Copied, because the line's buffer in eachLine changes after the callback returns.
    a.anchor.hash = std::string(hash);
    a.time = std::string(f[0]);
    return a;
}

std::optional<FoundAnchor> newestAnchor(const std::filesystem::path& log, std::string_view trailName)
{
    // From newest file to oldest; the first file with an anchor ends the search. Within a file
    // later lines replace earlier ones, and a missing copy is simply passed over.
    for (const char* suffix : {"", ".1", ".2", ".3"}) {
        const std::filesystem::path file = log.string() + suffix;
        std::optional<FoundAnchor> last;
        eachLine(file, [&](std::string_view line) {
            if (auto a = anchorOfLogLine(line, trailName))
                last = std::move(a);
        });
        if (last) {
            last->where = file.string();
            return last;
        }
    }
    return std::nullopt;
}

} // namespace dravon38::audit
