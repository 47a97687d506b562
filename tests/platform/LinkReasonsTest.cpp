// The words the screen has for a link that is down: one text key and one
// English fallback for every problem, the tables' text where they have one,
// and a refused file's detail as it stands, made one line.
#include "platform/LinkReasons.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dravon38 {
namespace {

// The look-up owns the moved-in map, so it outlives the call that made it. A missing key gives
// nullopt, while a key with an empty text gives that empty text; the cases below need the two kept
// apart.
LinkTextLookUp tables(std::map<std::string, std::string, std::less<>> texts)
{
    return [texts = std::move(texts)](std::string_view key) -> std::optional<std::string> {
        if (const auto t = texts.find(key); t != texts.end())
            return t->second;
        return std::nullopt;
    };
}

TEST(LinkReasons, EveryProblemHasAKeyOfItsOwnAndEnglishWords)
{
    std::set<std::string> keys;
    // Runs from 0 up to Stopped, so Stopped has to remain the last enumerator: a problem added
    // after it would not be tried here.
    for (int i = 0; i <= static_cast<int>(LinkProblem::Stopped); ++i) {
        const auto problem = static_cast<LinkProblem>(i);
        const std::string key = linkReasonKey(problem);
        EXPECT_EQ(key, "Reason." + std::string(linkProblemName(problem)));
        EXPECT_TRUE(keys.insert(key).second) << key << " twice";
        EXPECT_FALSE(linkReasonEnglish(problem).empty()) << key;
        // With no detail and no look-up at all, even Refused has to come out as its English words.
        EXPECT_EQ(linkReasonLine(problem, "", {}), linkReasonEnglish(problem)) << key;
    }
    EXPECT_EQ(linkReasonKey(LinkProblem::NotAuthorized), "Reason.NotAuthorized");
    // 200 lies beyond the enumerators, and the key still has to be one that exists, not an empty
    // or half-built one.
    EXPECT_EQ(linkReasonKey(static_cast<LinkProblem>(200)), "Reason.None") << "a value from nowhere";
}

struct LineCase {
    const char* name;
    LinkProblem problem;
    std::string detail;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReasonLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReasonLine, TakesTheTablesTextTheEnglishOrWhatWasRefused)
{
    const LineCase& c = GetParam();
    // CertificateNotTrusted is left out and NoAnswer is there with an empty text: the two ways in
    // which the tables can fail to have words for a problem.
    const auto german = tables({{"Reason.NotAuthorized", "der Broker hat Benutzername oder Passwort abgelehnt"},
                                {"Reason.Refused", "die Einstellungen der Verbindung wurden abgelehnt"},
                                {"Reason.NoAnswer", ""}});
    EXPECT_EQ(linkReasonLine(c.problem, c.detail, german), c.line);
}

// A detail counts for Refused alone. Runs of blanks and control characters become one blank and
// the ends are trimmed, so " \n" is no detail and the tables' text is used. The limit is 200 bytes
// before the dots: 250 letters keep 200. In the last case the two-byte letter takes bytes 200 and
// 201, so the cut steps back to 199.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReasonLine,
    ::testing::Values(LineCase{"FromTheTables", LinkProblem::NotAuthorized, "",
                               "der Broker hat Benutzername oder Passwort abgelehnt"},
                      LineCase{"EnglishWhereTheTablesLackIt", LinkProblem::CertificateNotTrusted, "",
                               "the broker's certificate is not signed by the configured CA"},
                      LineCase{"EnglishWhereTheTablesTextIsEmpty", LinkProblem::NoAnswer, "",
                               "the broker accepted the connection but did not answer"},
                      LineCase{"DetailOnlyForARefusal", LinkProblem::Unreachable, "connection refused",
                               "the broker cannot be reached"},
                      LineCase{"RefusedDetailAsItStands", LinkProblem::Refused,
                               "Parameter\\Modbus.csv line 3: unknown table 'holdings'",
                               "Parameter\\Modbus.csv line 3: unknown table 'holdings'"},
                      LineCase{"RefusedWithoutDetail", LinkProblem::Refused, " \n",
                               "die Einstellungen der Verbindung wurden abgelehnt"},
                      LineCase{"RefusedDetailMadeOneLine", LinkProblem::Refused, "  a\r\nb\t\tc \x1b", "a b c"},
                      LineCase{"RefusedDetailCutWithinBounds", LinkProblem::Refused, std::string(250, 'x'),
                               std::string(200, 'x') + "..."},
                      LineCase{"RefusedDetailNeverCutInsideALetter", LinkProblem::Refused,
                               std::string(199, 'x') + "\xc3\xa4" + "yy", std::string(199, 'x') + "..."}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(LinkReasons, FirstLineHasThePlaceOfTheTime)
{
    // The %1 comes through unfilled from both the English and the tables, as putting in the time
    // is left to the caller.
    EXPECT_EQ(linkLostText({}), "No connection to the machine since %1");
    EXPECT_EQ(linkLostText(tables({{"Lost", "Keine Verbindung zur Maschine seit %1"}})),
              "Keine Verbindung zur Maschine seit %1");
}

} // namespace
} // namespace dravon38
