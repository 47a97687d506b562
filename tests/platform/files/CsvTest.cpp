/*
 * Checks reading and writing of CSV text and the matching of a header against wanted columns. The
 * parser cases compare the records, the line each one starts on and the line of the first problem.
 * The writer is checked against exact text and by parsing its output again, so both sides must
 * agree on quoting. The header cases expect either a position for each wanted column or a message.
 */
#include "platform/files/Csv.h"

#include <gtest/gtest.h>

#include <array>

using namespace dravon38;

namespace {

struct Fall {
    const char* name;
    std::string text;
    // Records completed before the malformed spot are kept: a bad second line still leaves the
    // first record here.
    std::vector<std::vector<std::string>> fields; // records read before any problem
    std::vector<int> lines;                       // their first lines
    int problemLine;                              // 0: no problem
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Fall& f, std::ostream* os)
{
    *os << f.name;
}

class CsvParse : public ::testing::TestWithParam<Fall> {};

TEST_P(CsvParse, SplitsRecordsAndFindsTheFirstMalformedSpot)
{
    const Fall& f = GetParam();
    const CsvText t = parseCsv(f.text);
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(t.records.size(), f.fields.size());
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        EXPECT_EQ(t.records[i].fields, f.fields[i]) << i;
        EXPECT_EQ(t.records[i].line, f.lines[i]) << i;
    }
    EXPECT_EQ(t.problem ? t.problem->line : 0, f.problemLine);
}

INSTANTIATE_TEST_SUITE_P(
    Text, CsvParse,
    ::testing::Values(Fall{"CrLfLines", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}, 0},
                      Fall{"LfLinesWithoutLastEnd", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}, 0},
                      Fall{"ByteOrderMark",
                           "\xEF\xBB\xBF"
                           "a\r\n",
                           {{"a"}},
                           {1},
                           0},
                      Fall{"EmptyLinesSkipped", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}, {1, 4}, 0},
                      Fall{"EmptyFields", ",,\r\n", {{"", "", ""}}, {1}, 0},
                      Fall{"QuotedCommaQuoteAndBreak",
                           "\"x,y\",\"say \"\"hi\"\"\",\"1\r\n2\"\r\nz\r\n",
                           {{"x,y", "say \"hi\"", "1\r\n2"}, {"z"}},
                           {1, 3},
                           0},
                      Fall{"UnclosedQuote", "a\r\n\"b\r\nc\r\n", {{"a"}}, {1}, 2},
                      Fall{"TextAfterClosingQuote", "\"a\"b,c\r\n", {}, {}, 1},
                      Fall{"QuoteInsideUnquotedField", "a\r\nb\"c\r\n", {{"a"}}, {1}, 2}),
    [](const auto& info) { return info.param.name; });

TEST(CsvLine, QuotesOnlyWhatNeedsItAndEndsInCrLf)
{
    EXPECT_EQ(csvLine({"Ch1.M1_T_dravon38<.mM1_bobine1_durchmax>", "12.5", ""}),
              "Ch1.M1_T_dravon38<.mM1_bobine1_durchmax>,12.5,\r\n");
    EXPECT_EQ(csvLine({"a,b", "say \"hi\"", "x\ny"}), "\"a,b\",\"say \"\"hi\"\"\",\"x\ny\"\r\n");
    // The fields most easily damaged on the way: a lone quote, an empty field, a CRLF inside a
    // field and blanks at the edges, which must not be trimmed.
    const std::vector<std::string> fields = {"a,b", "\"", "", "line\r\nbreak", " blank "};
    EXPECT_EQ(parseCsv(csvLine(fields)).records.at(0).fields, fields);
}

} // namespace

namespace {

struct ColumnsFall {
    const char* name;
    std::vector<std::string> header;
    // Indexed by wanted column, holding the position in the header: for "C", "a", "B" it is {1, 2,
    // 0}. It is not compared when a problem is expected.
    std::vector<std::size_t> at; // for the columns a, b, c
    const char* problem;         // empty: none
};
void PrintTo(const ColumnsFall& f, std::ostream* os)
{
    *os << f.name;
}

class CsvColumns : public ::testing::TestWithParam<ColumnsFall> {};

TEST_P(CsvColumns, FindsEveryColumnInAnyOrderAndLetterCase)
{
    static constexpr std::array<std::string_view, 3> Names = {"a", "b", "c"};
    const ColumnsFall& f = GetParam();
    std::array<std::size_t, 3> at{};
    const auto why = csvColumns(CsvRecord{1, f.header}, Names, at);
    EXPECT_EQ(why.value_or(""), f.problem);
    if (!why) {
        EXPECT_EQ(std::vector<std::size_t>(at.begin(), at.end()), f.at);
    }
}

INSTANTIATE_TEST_SUITE_P(Header, CsvColumns,
                         ::testing::Values(ColumnsFall{"InOrder", {"a", "b", "c"}, {0, 1, 2}, ""},
                                           ColumnsFall{"AnyOrderAndCase", {"C", "a", "B"}, {1, 2, 0}, ""},
                                           ColumnsFall{"Unknown", {"a", "b", "c", "d"}, {}, "unknown column 'd'"},
                                           ColumnsFall{"Twice", {"a", "A", "b", "c"}, {}, "column 'A' appears twice"},
                                           ColumnsFall{"Missing", {"a", "c"}, {}, "column 'b' is missing"}),
                         [](const auto& info) { return info.param.name; });

} // namespace
