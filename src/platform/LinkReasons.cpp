/*
 * Turns a link problem into the words of the header's band, from one constexpr table indexed by
 * the problem's number. Names and English reasons are read straight from the table; a text key is
 * built from the name. Texts for display first go through the caller's look-up and fall back on
 * the English. A refusal's detail goes past the look-up and is only cleaned and shortened.
 */
#include "platform/LinkReasons.h"

#include <array>

namespace dravon38 {

namespace {

// Both views point to string literals, so what linkProblemName and linkReasonEnglish return stays
// valid for the whole run.
struct Reason {
    LinkProblem problem;
    std::string_view name;
    std::string_view english;
};

// In the order of the enumeration, which the static_assert below holds to.
constexpr std::array<Reason, 13> Reasons{{
    {LinkProblem::None, "None", "not connected yet"},
    {LinkProblem::Unreachable, "Unreachable", "the broker cannot be reached"},
    {LinkProblem::NoAnswer, "NoAnswer", "the broker accepted the connection but did not answer"},
    {LinkProblem::NotAuthorized, "NotAuthorized", "the broker refused the user name or password"},
    {LinkProblem::CertificateNotTrusted, "CertificateNotTrusted",
     "the broker's certificate is not signed by the configured CA"},
    {LinkProblem::TlsFailed, "TlsFailed", "the encrypted connection to the broker could not be set up"},
    {LinkProblem::MachineOffline, "MachineOffline", "the machine is offline"},
    {LinkProblem::Refused, "Refused", "the link's settings were refused"},
    {LinkProblem::BadAnswers, "BadAnswers", "the machine control's answers cannot be read"},
    {LinkProblem::Lost, "Lost", "the connection was lost"},
    {LinkProblem::Stopped, "Stopped", "the link was stopped"},
    {LinkProblem::ControlUnreachable, "ControlUnreachable", "the machine control cannot be reached"},
    {LinkProblem::ControlNoAnswer, "ControlNoAnswer", "the machine control accepted the connection but did not answer"},
}};

// Lets reason() index the table directly instead of searching it: row i must hold the problem
// numbered i.
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < Reasons.size(); ++i)
        if (static_cast<std::size_t>(Reasons[i].problem) != i)
            return false;
    return true;
}
static_assert(inOrder(), "one row per problem, in the order of LinkProblem");
// inOrder checks only the rows there are; this ties their number to ControlNoAnswer, 12 + 1 = 13.
static_assert(static_cast<std::size_t>(LinkProblem::ControlNoAnswer) + 1 == Reasons.size(),
              "a problem without its row");

const Reason& reason(LinkProblem problem)
{
    const auto i = static_cast<std::size_t>(problem);
    // A value outside the enumeration (a cast from outside) reads as no reason known.
    return i < Reasons.size() ? Reasons[i] : Reasons[0];
}

// An empty look-up function, a missing key and an empty translation all end in the English.
std::string found(const LinkTextLookUp& find, std::string_view key, std::string_view english)
{
    if (find) {
        if (std::optional<std::string> text = find(key); text && !text->empty())
            return std::move(*text);
    }
    return std::string(english);
}

// A detail comes from outside (a file's line, a broker's words): one line, not too long for any band.
std::string oneLine(std::string_view text)
{
    constexpr std::size_t Longest = 200;
    std::string line;
    bool blank = false;
    for (const char c : text) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and count as
        // control characters.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (control || c == ' ') {
            // A blank is only remembered here and written before the next visible character, so
            // runs shrink to one and both ends are trimmed: " a\r\n b " becomes "a b".
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        line += c;
    }
    if (line.size() > Longest) {
        // Counted in bytes, before the dots. If a two-byte character fills bytes 199 and 200, cut
        // steps back to 199 and the character goes whole.
        std::size_t cut = Longest;
        // Never inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line.resize(cut);
        line += "...";
    }
    return line;
}

} // namespace

std::string_view linkProblemName(LinkProblem problem)
{
    return reason(problem).name;
}

std::string linkReasonKey(LinkProblem problem)
{
    return "Reason." + std::string(reason(problem).name);
}

std::string_view linkReasonEnglish(LinkProblem problem)
{
    return reason(problem).english;
}

std::string linkLostText(const LinkTextLookUp& find)
{
    return found(find, "Lost", "No connection to the machine since %1");
}

std::string linkReasonLine(LinkProblem problem, std::string_view detail, const LinkTextLookUp& find)
{
    if (problem == LinkProblem::Refused) {
        // A detail of nothing but blanks and control characters comes back empty and gives way to
        // the general reason.
        std::string line = oneLine(detail);
        if (!line.empty())
            return line;
    }
    return found(find, linkReasonKey(problem), linkReasonEnglish(problem));
}

} // namespace dravon38
