#pragma once

#include <dravon38/ValueState.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the screen says of a link to the machine that is down, in its own
// language: the texts of section [Link] of the language tables by key, and
// the English each one falls back on where a table lacks it. One table for
// every problem, so that no control picks words of its own.
namespace dravon38 {

// The text of a key of section [Link] in the screen's language, if its tables have it.
using LinkTextLookUp = std::function<std::optional<std::string>(std::string_view key)>;

inline constexpr std::string_view LinkTextSection = "Link";

// The problem's name as the code spells it ("NotAuthorized"); its text key is "Reason." + name.
std::string_view linkProblemName(LinkProblem problem);
// The text key of the problem's reason in section [Link] ("Reason.NotAuthorized").
std::string linkReasonKey(LinkProblem problem);
// The English the screen shows for the problem where the language tables have no text.
std::string_view linkReasonEnglish(LinkProblem problem);

// The first line of the band with "%1" still in it where the time goes
// ("No connection to the machine since %1"); the English where find has none.
std::string linkLostText(const LinkTextLookUp& find);

// The second line of the band. For Refused the detail, what was refused (a
// file and its line: data, never translated), made one line of at most 200
// characters; without a detail, and for every other problem, the reason in
// the screen's language, the English where find has none.
std::string linkReasonLine(LinkProblem problem, std::string_view detail, const LinkTextLookUp& find);

} // namespace dravon38
