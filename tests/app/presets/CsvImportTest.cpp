#include "app/presets/CsvImport.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace dravon38::presets;

namespace {

const std::string Kopf = "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\r\n";

TEST(CsvImport, GoodRowsAreReadWithTheirLines)
{
    const ImportCheck c = checkImport(Kopf + "M1,a,0,0,1000,200,800,0\r\n\r\nM1,\"b,c\",-2, -5.5 ,1e3,0,0.5,9\r\n");
    ASSERT_TRUE(c.problems.empty()) << c.problems.front();
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].line, 2);
    EXPECT_EQ(c.rows[1].line, 4);
    const CheckedRow& b = c.rows[1].row;
    EXPECT_EQ(b.var_name, "b,c");
    EXPECT_EQ(b.offset_or_bitno, -2);
    EXPECT_EQ(b.abs_min, -5.5);
    EXPECT_EQ(b.abs_max, 1000);
    EXPECT_EQ(b.Max, 0.5);
    EXPECT_EQ(b.Pass, 9);
}

TEST(CsvImport, ColumnsMayComeInAnyOrderAndLetterCase)
{
    const ImportCheck c = checkImport("PASS,max,min,abs_max,abs_min,offset_or_bitno,var_name,machine_type\n"
                                      "3,800,200,1000,0,0,a,M1\n");
    ASSERT_TRUE(c.problems.empty());
    EXPECT_EQ(c.rows.at(0).row.Pass, 3);
    EXPECT_EQ(c.rows.at(0).row.Min, 200);
}

struct Schlecht {
    const char* name;
    std::string text; // the whole file
    std::string problem;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Schlecht& s, std::ostream* os)
{
    *os << s.name;
}

class BadImport : public ::testing::TestWithParam<Schlecht> {};

TEST_P(BadImport, IsListedWithItsLineAndReason)
{
    const ImportCheck c = checkImport(GetParam().text);
    // One fault must give one message, without follow-up faults. The ASSERT also ends the test
    // before problems[0] is read from an empty list.
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0], GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadImport,
    ::testing::Values(
        Schlecht{"EmptyFile", "", "line 1: the file is empty; it needs a header row of column names"},
        Schlecht{"UnknownColumn", "machine_type,var_name,offset,abs_min,abs_max,Min,Max,Pass\r\n",
                 "line 1: unknown column 'offset'"},
        Schlecht{"MissingColumn", "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max\r\n",
                 "line 1: column 'Pass' is missing"},
        Schlecht{"TooFewFields", Kopf + "M1,a,0,0,1000,200,800\r\n", "line 2: expected 8 fields, found 7"},
        Schlecht{"NotANumber", Kopf + "M1,a,0,0,1000,2oo,800,0\r\n", "line 2: Min '2oo' is not a number"},
        Schlecht{"DecimalComma", Kopf + "M1,a,0,0,1000,\"2,5\",800,0\r\n", "line 2: Min '2,5' is not a number"},
        Schlecht{"EmptyNumber", Kopf + "M1,a,0,,1000,200,800,0\r\n", "line 2: abs_min '' is not a number"},
        Schlecht{"MinAboveMax", Kopf + "M1,a,0,0,1000,900,800,0\r\n",
                 "line 2: limits out of order: abs_min 0, Min 900, Max 800, abs_max 1000 "
                 "(need abs_min <= Min <= Max <= abs_max)"},
        Schlecht{"MaxAboveAbsMax", Kopf + "M1,a,0,0,1000,200,1001,0\r\n",
                 "line 2: limits out of order: abs_min 0, Min 200, Max 1001, abs_max 1000 "
                 "(need abs_min <= Min <= Max <= abs_max)"},
        Schlecht{"PassNegative", Kopf + "M1,a,0,0,1000,200,800,-1\r\n",
                 "line 2: Pass -1 is not a whole number from 0 to 9"},
        Schlecht{"PassFraction", Kopf + "M1,a,0,0,1000,200,800,2.5\r\n",
                 "line 2: Pass 2.5 is not a whole number from 0 to 9"},
        // No operator has a level above 9: such a setpoint could never be changed again.
        Schlecht{"PassAboveHighestLevel", Kopf + "M1,a,0,0,1000,200,800,10\r\n",
                 "line 2: Pass 10 is not a whole number from 0 to 9"},
        Schlecht{"OffsetTooLarge", Kopf + "M1,a,32768,0,1000,200,800,0\r\n",
                 "line 2: offset_or_bitno 32768 is not a whole number from -32768 to 32767"},
        Schlecht{"NoName", Kopf + "M1,,0,0,1000,200,800,0\r\n", "line 2: var_name is empty"},
        Schlecht{"SameKeyTwice", Kopf + "M1,a,0,0,1000,200,800,0\r\nM1,a,0,0,10,2,8,0\r\n",
                 "line 3: same machine_type, var_name and offset_or_bitno as line 2"},
        Schlecht{"BrokenQuote", Kopf + "M1,\"a,0,0,1000,200,800,0\r\n",
                 "line 2: a quoted field is not closed; the rest of the file is not read"}),
    [](const auto& info) { return info.param.name; });

TEST(CsvImport, EveryBadRowIsListedAndGoodOnesAreKeptApart)
{
    const ImportCheck c = checkImport(Kopf + "M1,a,0,0,1000,900,800,x\r\nM1,b,0,0,1000,200,800,0\r\nM1,c,0,y\r\n");
    ASSERT_EQ(c.problems.size(), 2u);
    EXPECT_EQ(c.problems[0], "line 2: Pass 'x' is not a number; limits out of order: abs_min 0, Min 900, Max 800, "
                             "abs_max 1000 (need abs_min <= Min <= Max <= abs_max)");
    EXPECT_EQ(c.problems[1], "line 4: expected 8 fields, found 4");
    // Row b is returned although problems is not empty. A caller that wants all or nothing has to
    // look at problems before it uses rows.
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].row.var_name, "b");
}

} // namespace

// ---- the file of an import, read as it streams in ---------------------------

namespace {

struct ImportFile {
    dravon38::test::TempFolder folder;
    std::string write(const std::string& text) const { return folder.write("in.csv", text).string(); }
};

TEST(ImportFileReading, GivesWhatTheWholeTextGivesAcrossReadsAndQuotedLineBreaks)
{
    // Rows past the first read of 64 KB, a quoted field with line breaks
    // across that boundary, a bad row after it: the lines must still be right.
    std::string text = Kopf;
    int row = 0;
    while (text.size() < 65536 - 40)
        text += "M1,r" + std::to_string(row++) + ",0,0,1000,200,800,0\r\n";
    text += "M1,\"split\r\nacross\r\nthe read\",0,0,1000,200,800,0\r\n";
    text += "M1,bad,0,0,1000,900,800,0\r\nM1,last,0,0,1000,200,800,0";
    ImportFile f;
    const ImportCheck streamed = readImportFile(f.write(text));
    const ImportCheck whole = checkImport(text);
    EXPECT_EQ(streamed.problems, whole.problems);
    ASSERT_EQ(streamed.problems.size(), 1u);
    EXPECT_TRUE(streamed.problems[0].starts_with("line " + std::to_string(row + 5) + ": limits out of order"))
        << streamed.problems[0];
    ASSERT_EQ(streamed.rows.size(), whole.rows.size());
    ASSERT_EQ(streamed.rows.size(), static_cast<std::size_t>(row + 2));
    EXPECT_EQ(streamed.rows[static_cast<std::size_t>(row)].row.var_name, "split\r\nacross\r\nthe read");
    EXPECT_EQ(streamed.rows[static_cast<std::size_t>(row)].line, row + 2);
    EXPECT_EQ(streamed.rows.back().line, row + 6);

    // A quote that is never closed stops the reading where it opened.
    const ImportCheck open = readImportFile(f.write(Kopf + "M1,\"a,0,0,1000,200,800,0\r\nM1,b,0,0,1,0,1,0\r\n"));
    EXPECT_EQ(open.problems, checkImport(Kopf + "M1,\"a,0,0,1000,200,800,0\r\nM1,b,0,0,1,0,1,0\r\n").problems);
}

TEST(ImportFileReading, AFileAboveTheLimitIsRefusedAndOneAtItIsRead)
{
    ImportFile f;
    const std::string text = Kopf + "M1,a,0,0,1000,200,800,0\r\n";
    EXPECT_EQ(readImportFile(f.write(text), text.size()).rows.size(), 1u);
    try {
        readImportFile(f.write(text + "M1,b,0,0,1000,200,800,0\r\n"), text.size());
        ADD_FAILURE() << "a file above the limit was read";
    } catch (const dravon38::PlatformError& e) {
        EXPECT_NE(e.description().find("an import reads"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("in.csv"), std::string::npos) << e.description();
    }
}

} // namespace
