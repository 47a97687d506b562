/*
 * Checks two ways of reading INI values. OpenIni takes a file into the line buffer in ctx.ini,
 * FindeIniEintrag searches that buffer by strict rules, InputIniString and InputIniBoolean answer
 * from it, and CloseIni has to come before the next OpenIni. LoadIniBoolean and LoadIniInteger
 * need no open step: they get the file name with each call and accept looser spellings. The
 * fixture runs both against a TestPlatform, where messages and reports are collected apart, so a
 * test can tell an announced missing value from a reported failure.
 */
#include "services/IniAccess.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace dravon38;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr const char* ownIni = "Dravon38\\Dravon38.ini";
constexpr const char* programIni = "Parameter\\Program.ini";

class IniAccess : public ::testing::Test {
protected:
    test::TestPlatform tp;
    ProcessContext& ctx = tp.context();

    std::string full(const std::string& relative) { return ctx.paths().PfadErmitteln(relative); }
    // Writes the component's INI file and takes it into the line buffer.
    void open(const std::string& bytes)
    {
        tp.base.write(ownIni, bytes);
        // ASSERT_TRUE leaves just this helper when the open fails; the calling test still goes on
        // with its next line.
        ASSERT_TRUE(OpenIni(ctx, ownIni, true, true));
    }
    std::string notFound(const std::string& section, const std::string& key)
    {
        return "Section [" + section + "] or Entry '" + key + "' in file '" + full(ownIni) + "' not found";
    }
};

// The component's own strict parser: one file, one query, the value or nothing.
struct LookupCase {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

class FindeIniEintragTable : public IniAccess, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(FindeIniEintragTable, FindsOnlyWhatTheStrictRulesAllow)
{
    const auto& c = GetParam();
    open(c.bytes);
    // A missing entry and an empty value both come back as an empty string, so the result alone
    // can't tell LongerKeyIsNoMatch from NothingBehindEquals; the message checked next does.
    EXPECT_EQ(FindeIniEintrag(ctx, c.section, c.key, true), c.value.value_or(""));
    if (c.value)
        EXPECT_THAT(tp.records.messages, IsEmpty());
    else
        EXPECT_THAT(tp.records.messages, ElementsAre(notFound(c.section, c.key)));
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

// Section and key match without regard to letter case, but blanks count: the header must fill its
// line, and the key must start its line and be followed directly by the equals sign. The search
// ends at the next line that opens with a bracket, even an unclosed one. In
// FirstDuplicateSectionWins it enters the first [Footer], finds just F2 there and stops at the
// second header, so F1=b is not reached. The binary case needs the s suffix on both literals to
// keep its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, FindeIniEintragTable,
    ::testing::Values(LookupCase{"Plain", "[Footer]\nF1=Standard\\F_1.gif\n", "Footer", "F1", "Standard\\F_1.gif"},
                      LookupCase{"HeaderInOtherCase", "[footer]\nF1=x\n", "FOOTER", "F1", "x"},
                      LookupCase{"BlankBeforeHeader", " [Footer]\nF1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"BlankAfterHeader", "[Footer] \nF1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"CommentBehindHeader", "[Footer] ;keys\nF1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"KeyInLowerCase", "[Footer]\nf1=x\n", "Footer", "F1", "x"},
                      LookupCase{"BlankBeforeEquals", "[Footer]\nF1 =x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"BlankBeforeKey", "[Footer]\n F1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"LongerKeyIsNoMatch", "[Footer]\nF10=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"LineShorterThanKey", "[Footer]\nF\n", "Footer", "F1", std::nullopt},
                      LookupCase{"NothingBehindEquals", "[Footer]\nF1=\n", "Footer", "F1", ""},
                      LookupCase{"ValueKeptUnchanged", "[Footer]\nF1= a=b ;c \n", "Footer", "F1", " a=b ;c "},
                      LookupCase{"KeyOnlyInNextSection", "[Footer]\n[Machine1]\nF1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"UnclosedBracketEndsSection", "[Footer]\n[oops\nF1=x\n", "Footer", "F1", std::nullopt},
                      LookupCase{"FirstDuplicateKeyWins", "[Footer]\nF1=a\nF1=b\n", "Footer", "F1", "a"},
                      LookupCase{"FirstDuplicateSectionWins", "[Footer]\nF2=a\n[Footer]\nF1=b\n", "Footer", "F1",
                                 std::nullopt},
                      LookupCase{"CommentAndBlankLinesSkipped", "[Footer]\n\n;F1=no\nF1=yes\n", "Footer", "F1", "yes"},
                      LookupCase{"CrLfLineEnds", "[Footer]\r\nF1=x\r\n", "Footer", "F1", "x"},
                      LookupCase{"LastLineWithoutLineEnd", "[Footer]\nF1=x", "Footer", "F1", "x"},
                      LookupCase{"ByteOrderMarkDropped", "\xEF\xBB\xBF[Footer]\nF1=x\n", "Footer", "F1", "x"},
                      LookupCase{"LatinOneBytesKept", "[Footer]\nF1=Gr\xFC\xDF\n", "Footer", "F1", "Gr\xFC\xDF"},
                      LookupCase{"Utf8UmlautsWithoutCase", "[Füße]\nF1=Grüß\n", "FÜßE", "F1", "Grüß"},
                      LookupCase{"BinaryBytesKept", "[Footer]\nF1=\0\x01\xFF\n"s, "Footer", "F1", "\0\x01\xFF"s},
                      LookupCase{"EmptyFile", "", "Footer", "F1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct BooleanCase {
    const char* name;
    const char* line;
    bool expected;
};

class InputIniBooleanTable : public IniAccess, public ::testing::WithParamInterface<BooleanCase> {};

TEST_P(InputIniBooleanTable, TrueOnlyForTheWordTrue)
{
    open("[Machine1]\n"s + GetParam().line + "\n");
    EXPECT_EQ(InputIniBoolean(ctx, "Machine1", "F3", false), GetParam().expected);
    EXPECT_THAT(tp.records.messages, IsEmpty());
}

// The value must be exactly the word, in any letter case. One blank on either side makes it false,
// and so do 1 and -1. LoadIniBoolean, tested further down, accepts blanks and quotes around the
// same word.
INSTANTIATE_TEST_SUITE_P(Values, InputIniBooleanTable,
                         ::testing::Values(BooleanCase{"Upper", "F3=TRUE", true}, BooleanCase{"Lower", "F3=true", true},
                                           BooleanCase{"Mixed", "f3=TrUe", true},
                                           BooleanCase{"BlankBehind", "F3=TRUE ", false},
                                           BooleanCase{"BlankBefore", "F3= TRUE", false},
                                           BooleanCase{"One", "F3=1", false}, BooleanCase{"MinusOne", "F3=-1", false},
                                           BooleanCase{"False", "F3=FALSE", false}, BooleanCase{"Empty", "F3=", false},
                                           BooleanCase{"Missing", "F4=TRUE", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniAccess, InputIniStringGivesTheParserResultAndItsMessage)
{
    open("[Footer]\nF1= pic.gif\n");
    EXPECT_EQ(InputIniString(ctx, "Footer", "F1", true), " pic.gif");
    EXPECT_EQ(InputIniString(ctx, "Footer", "F2", true), "");
    EXPECT_THAT(tp.records.messages, ElementsAre(notFound("Footer", "F2")));
}

TEST_F(IniAccess, MissingFileOrFolderIsAnnouncedOnlyWhenAsked)
{
    tp.base.write("Dravon38\\Dravon38.ini\\inner.txt", "x"); // the INI name is a folder
    for (const char* name : {"Dravon38\\Absent.ini", ownIni}) {
        EXPECT_FALSE(OpenIni(ctx, name, true, false));
        // IniOffen is set even though the open failed. Without the CloseIni that follows, the next
        // OpenIni would be refused as a second open and would return false for that reason, not
        // for the missing file.
        EXPECT_TRUE(ctx.ini.IniOffen);
        CloseIni(ctx);
        EXPECT_FALSE(OpenIni(ctx, name, true, true));
        EXPECT_EQ(ctx.ini.IniZeilenAnzahl, 0);
        CloseIni(ctx);
    }
    // Four opens give two messages, one for each name, because the last argument switches the
    // announcement. A folder under the INI name counts as a missing file.
    EXPECT_THAT(tp.records.messages, ElementsAre("File '" + full("Dravon38\\Absent.ini") + "' not found",
                                                 "File '" + full(ownIni) + "' not found"));
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

TEST_F(IniAccess, SecondOpenWithoutCloseReadsNothing)
{
    open("[Footer]\nF1=a\n");
    EXPECT_FALSE(OpenIni(ctx, ownIni, true, true));
    // The refused open also leaves nothing to search: F1 was in the buffer after the first open
    // and is no longer found.
    EXPECT_EQ(FindeIniEintrag(ctx, "Footer", "F1", false), "");
    CloseIni(ctx);
    EXPECT_FALSE(ctx.ini.IniOffen);

    EXPECT_TRUE(OpenIni(ctx, ownIni, true, true));
    EXPECT_EQ(FindeIniEintrag(ctx, "Footer", "F1", false), "a");
    EXPECT_THAT(tp.records.messages, IsEmpty());
}

TEST_F(IniAccess, NameWithoutPathResolutionIsUsedAsGiven)
{
    const auto p = tp.base.write("elsewhere.ini", "[Footer]\nF1=a\n");
    EXPECT_TRUE(OpenIni(ctx, p.string(), false, true));
    EXPECT_EQ(ctx.ini.IniDatei, p.string());
    EXPECT_EQ(InputIniString(ctx, "Footer", "F1", true), "a");
}

TEST_F(IniAccess, KeepsTheFirst5000LinesAndSaysOnceThatMoreWereLeftOut)
{
    std::string bytes = "[Footer]\n";
    // One header, 4998 filler lines numbered 2 to 4999 and the F1 line make exactly 5000 lines, so
    // F1 sits on the last line that fits.
    for (int i = 2; i <= 4999; ++i)
        bytes += "; filler " + std::to_string(i) + "\n";
    bytes += "F1=last kept\n";

    open(bytes);
    CloseIni(ctx);
    EXPECT_THAT(tp.records.reports, IsEmpty()) << "exactly 5000 lines fit";

    // Now there are 5002 lines. Both extra lines are dropped, but the expected list holds a single
    // entry from OpenIni: the limit is reported per open, not per line.
    open(bytes + "F2=left out\nF3=left out\n");
    EXPECT_EQ(ctx.ini.IniZeilenAnzahl, 5000);
    EXPECT_EQ(FindeIniEintrag(ctx, "Footer", "F1", false), "last kept");
    EXPECT_EQ(FindeIniEintrag(ctx, "Footer", "F2", false), "");
    EXPECT_THAT(tp.records.procedures(), ElementsAre("OpenIni"));
}

TEST_F(IniAccess, VeryLongLineDoesNotHideLaterKeys)
{
    open("[Footer]\nX=" + std::string(4 << 20, '\xAB') + "\nF1=after\n");
    EXPECT_EQ(FindeIniEintrag(ctx, "Footer", "F1", false), "after");
}

// A path service that can be told to stop answering.
struct FailablePaths : PfadDienst {
    // A reference to the test's own flag, because the service is created inside a factory and
    // handed over; the test can still make it fail later.
    bool& versagt;
    explicit FailablePaths(bool& v) : versagt(v) {}
    std::string PfadErmitteln(std::string_view name) override
    {
        if (versagt)
            throw PlatformError(errorNumber::ObjectNotSet, "Path service does not answer", "PfadDienst");
        return std::string(name);
    }
    std::int16_t BedienungErlaubt() override { return -1; }
};

struct Reporter : Fehlermelder {
    std::vector<std::string>& prozeduren;
    explicit Reporter(std::vector<std::string>& p) : prozeduren(p) {}
    void ErrMessage(double, const std::string&, const std::string&, const std::string& p, bool) override
    {
        prozeduren.push_back(p);
    }
    void CloseMe() override {}
};

TEST(IniAccessPathService, FailingResolutionWorksWithThePreviousFileName)
{
    test::TempFolder base;
    const auto ini = base.write("own.ini", "[Footer]\nF1=a\n");
    const auto program = base.write("Program.ini", "[Machine1]\nBobbin1=TRUE\nBobbinSym1=4\n");
    // The flag and the list are declared before ctx and so are destroyed after it; the path
    // service and the reporter hold references to them.
    bool versagt = false;
    std::vector<std::string> prozeduren;
    Platform p;
    p.paths = [&] { return std::make_unique<FailablePaths>(versagt); };
    p.errorReporter = [&] { return std::make_unique<Reporter>(prozeduren); };
    ProcessContext ctx(std::move(p));

    ASSERT_TRUE(OpenIni(ctx, ini.string(), true, false));
    CloseIni(ctx);
    versagt = true;
    // Resolving other.ini throws. OpenIni reports that and goes on with the name left by the first
    // open, so it returns true and F1 is read from own.ini.
    EXPECT_TRUE(OpenIni(ctx, "other.ini", true, false));
    EXPECT_EQ(InputIniString(ctx, "Footer", "F1", false), "a");
    CloseIni(ctx);
    // The profile functions then get no file at all and answer their defaults.
    EXPECT_FALSE(LoadIniBoolean(ctx, "Machine1", "Bobbin1", program.string(), true, false));
    // The file does hold BobbinSym1=4, so a 4 here would mean that the unresolved name had been
    // used. -1 is the integer reader's answer when it finds nothing.
    EXPECT_EQ(LoadIniInteger(ctx, "Machine1", "BobbinSym1", program.string(), true, false), -1);
    // One report for each call whose path resolution failed; the first OpenIni and the
    // InputIniString call add none.
    EXPECT_THAT(prozeduren, ElementsAre("OpenIni", "LoadIniBoolean", "LoadIniInteger"));
}

// Program.ini read key by key: one value, what both readers make of it.
struct ProgramCase {
    const char* name;
    std::optional<std::string> value; // nullopt: key absent
    bool boolean;
    bool booleanMessage;
    // Messages of the integer reader need no field of their own: it announces whenever its result
    // is -1, even when -1 or 65535 is what the file says.
    std::int16_t integer;
};

class ProgramIniTable : public IniAccess, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramIniTable, ReadsAsTheProfileFunctions)
{
    const auto& c = GetParam();
    std::string bytes = "[Machine1]\r\nNoBobbinChanger=FALSE\r\n";
    if (c.value)
        bytes += "Key1=" + *c.value + "\r\n";
    // Key1 in the following section is TRUE, so the Missing case would come out true if the search
    // ran past the end of [Machine1].
    tp.base.write(programIni, bytes + "[Machine2]\r\nKey1=TRUE\r\n");
    // The file name appears as it was passed in, not resolved to a full path as in the messages of
    // OpenIni and FindeIniEintrag.
    const std::string message = "File 'Parameter\\Program.ini' or Section [Machine1] or Entry 'Key1' not found";

    EXPECT_EQ(LoadIniBoolean(ctx, "Machine1", "Key1", programIni, true, false), c.boolean);
    EXPECT_EQ(LoadIniInteger(ctx, "Machine1", "Key1", programIni, true, false), c.integer);
    EXPECT_THAT(tp.records.messages, IsEmpty());

    LoadIniBoolean(ctx, "Machine1", "Key1", programIni, true, true);
    EXPECT_EQ(tp.records.messages.size(), c.booleanMessage ? 1u : 0u);
    tp.records.messages.clear();
    LoadIniInteger(ctx, "Machine1", "Key1", programIni, true, true);
    EXPECT_EQ(tp.records.messages.size(), c.integer == -1 ? 1u : 0u);
    for (const auto& m : tp.records.messages)
        EXPECT_EQ(m, message);
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

// The Boolean reader knows the words true and false, with surrounding blanks and quotes ignored;
// the other values here are false and announced. The integer reader takes leading digits or a 0x
// number, gives 0 for text without digits and -1 for an empty or absent value. It keeps the low
// sixteen bits as a signed number: 70000 - 65536 is 4464, and 65535 has all sixteen bits set,
// which reads as -1.
INSTANTIATE_TEST_SUITE_P(
    Values, ProgramIniTable,
    ::testing::Values(
        ProgramCase{"UpperTrue", "TRUE", true, false, 0}, ProgramCase{"MixedTrue", "tRuE", true, false, 0},
        ProgramCase{"TrueWithBlanks", "  true  ", true, false, 0},
        ProgramCase{"QuotedTrue", "\"True\"", true, false, 0}, ProgramCase{"False", "false", false, false, 0},
        ProgramCase{"One", "1", false, true, 1}, ProgramCase{"Yes", "yes", false, true, 0},
        ProgramCase{"MinusOne", "-1", false, true, -1}, ProgramCase{"Empty", "", false, true, -1},
        ProgramCase{"Missing", std::nullopt, false, true, -1}, ProgramCase{"Number", "7", false, true, 7},
        ProgramCase{"DigitsThenText", "12abc", false, true, 12}, ProgramCase{"Hex", "0x1A", false, true, 26},
        ProgramCase{"LowSixteenBitsKept", "70000", false, true, 4464},
        ProgramCase{"AllOnesIsMinusOne", "65535", false, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniAccess, ProgramIniMissingOrFolderGivesDefaults)
{
    EXPECT_FALSE(LoadIniBoolean(ctx, "Machine1", "Bobbin1", programIni, true, false));
    EXPECT_EQ(LoadIniInteger(ctx, "Machine1", "BobbinSym1", programIni, true, false), -1);
    tp.base.write("Parameter\\Program.ini\\inner.txt", "x");
    EXPECT_FALSE(LoadIniBoolean(ctx, "Machine1", "Bobbin1", programIni, true, false));
    EXPECT_EQ(LoadIniInteger(ctx, "Machine1", "BobbinSym1", programIni, true, false), -1);
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

} // namespace
