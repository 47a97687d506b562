/*
 * Tests the reading of INI-style profile files at three levels. ProfileParser gets raw bytes and
 * answers string and integer queries, which two tables of cases cover without touching the disk.
 * The functions profileString and profileInt take a path and read the file on each call, up to a
 * size cap. ProfileFiles hands out parsers and, as long as a Keep object exists, goes on answering
 * from the first reading; the last tests depend on where those Keep objects begin and end.
 */
#include "platform/files/ProfileFile.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

using namespace dravon38;
using namespace std::string_literals;

namespace {

// No case in the table expects -7 or \"dflt\" as a value it found. A fallback to the default can
// thus be told from a real answer, above all from the 0 that text without digits gives.
constexpr std::int32_t intDefault = -7;
constexpr const char* textDefault = "dflt";

// One profile file's bytes, one query, and what the string function (buffer
// 255) and the integer function answer; a missing entry answers the defaults.
struct ParserCase {
    const char* name;
    // A std::string and not a pointer, because some cases hold NUL bytes inside the content; those
    // literals carry the s suffix so that their length survives.
    std::string bytes;
    const char* section;
    const char* key;
    std::string text;
    std::int32_t integer;
};

// The text and the integer are given separately because an entry can exist and still have no
// number: an empty or blank value answers \"\" as text but the caller's default as integer, while
// a value such as abc gives 0.
ParserCase found(const char* name, std::string bytes, std::string text, std::int32_t integer,
                 const char* section = "Machine1", const char* key = "Bobbin1")
{
    return {name, std::move(bytes), section, key, std::move(text), integer};
}

// Expects both defaults, so a case passes only if neither function finds the entry.
ParserCase missing(const char* name, std::string bytes, const char* section = "Machine1", const char* key = "Bobbin1")
{
    return {name, std::move(bytes), section, key, textDefault, intDefault};
}

// The bytes of a file saved as UTF-16 little-endian.
std::string utf16le(std::u16string_view text)
{
    std::string bytes;
    // Goes by code units, low byte first: U+20AC becomes AC 20, and the byte order mark U+FEFF
    // becomes FF FE. A character above U+FFFF arrives here as two units and gives four bytes.
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

class ProfileParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ProfileParserTable, AnswersAsTheWindowsFunctions)
{
    const auto& c = GetParam();
    // The string and the integer query go to the same parser, so the first must not disturb the
    // second.
    const profile::ProfileParser parser(c.bytes);
    EXPECT_EQ(parser.string(c.section, c.key, textDefault, 255), c.text);
    EXPECT_EQ(parser.integer(c.section, c.key, intDefault), c.integer);
}

// Some expected values need a second look. 4294967297 is 2^32 + 1 and wraps to 1; 2147483648 wraps
// to the lowest 32-bit value. In the UTF-16 case the euro sign and the character after it give one
// question mark each, although the latter is a surrogate pair of two units. A header name runs to
// the last ']', so \"[Machine1] ; was [Machine2]\" does not open Machine1. Of two sections with
// the same name only the first is searched, even when the key stands only in the second.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ProfileParserTable,
    ::testing::Values(
        found("Plain", "[Machine1]\nBobbin1=TRUE\n", "TRUE", 0),
        found("CrLfLineEnds", "[Machine1]\r\nBobbinSym1=12\r\nBobbin1=5\r\n", "5", 5),
        found("NoLineEndAtAll", "[Machine1]\nBobbin1=3", "3", 3),
        found("NamesWithoutLetterCase", "[MACHINE1]\nbobbin1=true\n", "true", 0),
        found("BlanksAroundNamesAndValue", "  [ Machine1 ] \n\t Bobbin1 \t=  a b  \n", "a b", 0),
        found("KeyWithInnerBlank", "[Machine1]\nmy key = 4\n", "4", 4, "Machine1", "MY KEY"),
        found("DoubleQuotesRemoved", "[Machine1]\nBobbin1=\"  a b \"\n", "  a b ", 0),
        found("SingleQuotesRemoved", "[Machine1]\nBobbin1='17'\n", "17", 17),
        found("MismatchedQuotesKept", "[Machine1]\nBobbin1=\"x'\n", "\"x'", 0),
        found("LoneQuoteKept", "[Machine1]\nBobbin1=\"\n", "\"", 0),
        found("InnerEqualsKept", "[Machine1]\nBobbin1=a=b\n", "a=b", 0),
        found("FirstDuplicateKeyWins", "[Machine1]\nBobbin1=1\nBobbin1=2\n", "1", 1),
        missing("FirstDuplicateSectionWins", "[Machine1]\nBobbin2=1\n[Machine2]\n[Machine1]\nBobbin1=2\n"),
        found("CommentAtLineStart", "[Machine1]\n;Bobbin1=1\n  ;Bobbin1=2\nBobbin1=3\n", "3", 3),
        found("SemicolonInsideValueKept", "[Machine1]\nBobbin1=1 ; spare\n", "1 ; spare", 1),
        found("LineWithoutEqualsIgnored", "[Machine1]\nBobbin1\nBobbin1=8\n", "8", 8),
        found("LineWithoutKeyIgnored", "[Machine1]\n=9\nBobbin1=8\n", "8", 8),
        found("TextAfterHeaderIgnored", "[Machine1] ; first line\nBobbin1=4\n", "4", 4),
        found("UnclosedHeaderIgnored", "[Machine1]\n[Machine2\nBobbin1=5\n", "5", 5),
        found("ByteOrderMarkSkipped", "\xEF\xBB\xBF[Machine1]\nBobbin1=6\n", "6", 6),
        found("NulEndsValue",
              "[Machine1]\nBobbin1=61\0"
              "99\n"s,
              "61", 61),
        found("LatinOneBytesKept", "[Machine1]\nBobbin1=Gr\xFC\xDF\n", "Gr\xFC\xDF", 0),
        found("EmptyValueIsTextButNoNumber", "[Machine1]\nBobbin1=\n", "", intDefault),
        found("BlankValueIsTextButNoNumber", "[Machine1]\nBobbin1=   \n", "", intDefault),
        found("QuotedEmptyValue", "[Machine1]\nBobbin1=\"\"\n", "", intDefault),
        missing("KeyBeforeAnySection", "Bobbin1=1\n[Machine1]\n"),
        missing("KeyInNextSection", "[Machine1]\n[Machine2]\nBobbin1=1\n"),
        missing("SectionMissing", "[Machine2]\nBobbin1=1\n"), missing("KeyMissing", "[Machine1]\nBobbin2=1\n"),
        missing("SectionNameIsPrefix", "[Machine10]\nBobbin1=1\n"), missing("EmptyFile", ""),
        missing("BinaryBytes", "\xFF\xFE[\0\x01\x02]\n\x80=\x81\n[\n]]]\n=\n"s),
        found("DigitsThenText", "[Machine1]\nBobbin1=12abc\n", "12abc", 12),
        found("NoDigits", "[Machine1]\nBobbin1=abc\n", "abc", 0),
        found("Negative", "[Machine1]\nBobbin1=-5\n", "-5", -5), found("PlusSign", "[Machine1]\nBobbin1=+7\n", "+7", 7),
        found("SignAlone", "[Machine1]\nBobbin1=-\n", "-", 0), found("Hex", "[Machine1]\nBobbin1=0x1A\n", "0x1A", 26),
        found("HexUpperPrefix", "[Machine1]\nBobbin1=0X1aG\n", "0X1aG", 26),
        found("NegativeHex", "[Machine1]\nBobbin1=-0x10\n", "-0x10", -16),
        found("HexPrefixWithoutDigits", "[Machine1]\nBobbin1=0x\n", "0x", 0),
        found("DecimalPointStops", "[Machine1]\nBobbin1=2.9\n", "2.9", 2),
        found("OverflowWrapsAt32Bits", "[Machine1]\nBobbin1=4294967297\n", "4294967297", 1),
        found("JustAboveLongRange", "[Machine1]\nBobbin1=2147483648\n", "2147483648",
              std::numeric_limits<std::int32_t>::min()),
        found("LowestLong", "[Machine1]\nBobbin1=-2147483648\n", "-2147483648",
              std::numeric_limits<std::int32_t>::min()),
        // Files saved as "Unicode" read as any other; what the single-byte functions cannot hand over is '?'.
        found("Utf16LittleEndianWithByteOrderMark", utf16le(u"\uFEFF[Machine1]\r\nBobbin1=TRUE\r\n"), "TRUE", 0),
        found("Utf16LatinOneKeptOthersQuestionMarks",
              utf16le(u"\uFEFF[Machine1]\nBobbin1=Gr\u00FC\u00DF \u20AC\U0001F600\n"), "Gr\xFC\xDF ??", 0),
        found("Utf16NamesWithoutLetterCase", utf16le(u"\uFEFF[MACHINE1]\nbobbin1=0x1f\n"), "0x1f", 31),
        found("Utf16OddLastByteIgnored", utf16le(u"\uFEFF[Machine1]\nBobbin1=5") + "\x01", "5", 5),
        missing("Utf16WithoutByteOrderMarkIsBytes", utf16le(u"[Machine1]\nBobbin1=1\n")),
        // Line ends of old tools.
        found("LoneCrEndsALine", "[Machine1]\rBobbinSym1=4\rBobbin1=1\r", "1", 1),
        found("MixedLineEnds", "[Machine1]\r\nBobbinSym1=4\rBobbin2=5\nBobbin1=6", "6", 6),
        found("CrCrLfIsAnEmptyLineBetween", "[Machine1]\r\r\nBobbin1=7\r\r\n", "7", 7),
        found("CrInsideAValueEndsIt", "[Machine1]\nBobbin1=TR\rUE\n", "TR", 0),
        // The end-of-file mark of old editors.
        found("CtrlZAfterTheValue", "[Machine1]\nBobbin1=TRUE\x1A", "TRUE", 0),
        found("CtrlZThenLineEnd", "[Machine1]\r\nBobbin1=12\x1A\r\n", "12", 12),
        found("CtrlZAfterBlanks", "[Machine1]\nBobbin1=\"7\" \x1A\x1A", "7", 7),
        found("CtrlZInsideAValueEndsIt", "[Machine1]\nBobbin1=TR\x1AUE\n", "TR", 0),
        found("LinesAfterACtrlZStillRead", "[Machine1]\nBobbinSym1=1\x1A\nBobbin1=2\n", "2", 2),
        found("CtrlZOnlyIsAnEmptyValue", "[Machine1]\nBobbin1=\x1A\n", "", intDefault),
        // Number prefixes of the platform's string-to-integer conversion.
        found("Octal", "[Machine1]\nBobbin1=0o17\n", "0o17", 15),
        found("OctalUpperPrefixStopsAtEight", "[Machine1]\nBobbin1=0O178\n", "0O178", 15),
        found("Binary", "[Machine1]\nBobbin1=0b101\n", "0b101", 5),
        found("BinaryUpperPrefixStopsAtTwo", "[Machine1]\nBobbin1=0B1012\n", "0B1012", 5),
        found("NegativeBinary", "[Machine1]\nBobbin1=-0b11\n", "-0b11", -3),
        found("BinaryPrefixWithoutDigits", "[Machine1]\nBobbin1=0b\n", "0b", 0),
        found("HexDigitBIsNoPrefix", "[Machine1]\nBobbin1=0x0b\n", "0x0b", 11),
        found("LeadingZeroIsDecimal", "[Machine1]\nBobbin1=017\n", "017", 17),
        // A section name runs up to the last ']' of its line.
        found("BracketInsideTheSectionName", "[Machine]1]\nBobbin1=3\n", "3", 3, "Machine]1"),
        missing("DoubleClosingBracket", "[Machine1]]\nBobbin1=4\n"),
        found("DoubleClosingBracketIsPartOfTheName", "[Machine1]]\nBobbin1=4\n", "4", 4, "Machine1]"),
        missing("BracketInACommentBehindTheHeader", "[Machine1] ; was [Machine2]\nBobbin1=5\n"),
        found("BlanksBeforeTheLastBracket", "[ Machine]1 ] x\nBobbin1=8\n", "8", 8, "Machine]1")),
    [](const auto& info) { return std::string(info.param.name); });

struct BufferCase {
    const char* name;
    const char* bytes;
    const char* dflt;
    // Counts the terminating NUL as the Windows functions do, so the text can be at most
    // bufferSize - 1 characters long.
    std::size_t bufferSize;
    const char* expected;
};

class StringBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(StringBuffer, ReturnsAtMostOneLessThanTheBuffer)
{
    const auto& c = GetParam();
    // With \"abcdef\" a buffer of 4 leaves \"abc\" and one of 7 holds the whole value. Sizes 0 and
    // 1 both give an empty text, so the subtraction of one must not wrap around at 0. A default is
    // cut in the same way, and it also loses its trailing spaces but keeps the leading ones.
    EXPECT_EQ(profile::ProfileParser(c.bytes).string("S", "k", c.dflt, c.bufferSize), c.expected);
}

// BufferCase stores only the pointer from c_str(), so this string has to live as long as the test
// cases do. If its blanks were merely cut to the buffer of 255, 254 of them would come back
// instead of an empty text.
const std::string blanks255(255, ' ');

INSTANTIATE_TEST_SUITE_P(Sizes, StringBuffer,
                         ::testing::Values(BufferCase{"NoBuffer", "[S]\nk=abcdef", "x", 0, ""},
                                           BufferCase{"OnlyTerminator", "[S]\nk=abcdef", "x", 1, ""},
                                           BufferCase{"ValueCut", "[S]\nk=abcdef", "x", 4, "abc"},
                                           BufferCase{"ValueFitsExactly", "[S]\nk=abcdef", "x", 7, "abcdef"},
                                           BufferCase{"DefaultCut", "[S]\n", "defaults", 4, "def"},
                                           BufferCase{"DefaultLosesTrailingSpaces", "[S]\n", "  ab   ", 255, "  ab"},
                                           BufferCase{"DefaultOfBlanksComesBackEmpty", "", blanks255.c_str(), 255, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFile, MissingFileOrFolderGivesDefaults)
{
    test::TempFolder base;
    // A folder that bears the file's name: the path exists but cannot be read as a file.
    std::filesystem::create_directories(base.path() / "Program.ini");
    // An absent file, a folder and an empty path: each has to answer the caller's default without
    // throwing.
    for (const auto& p : {base.path() / "absent.ini", base.path() / "Program.ini", std::filesystem::path{}}) {
        EXPECT_EQ(profile::profileInt(p, "Machine1", "BobbinSym1", -1), -1) << p;
        EXPECT_EQ(profile::profileString(p, "Machine1", "Bobbin1", "none", 255), "none") << p;
    }
}

TEST(ProfileFile, ReadsTheFileAgainOnEveryCall)
{
    test::TempFolder base;
    const auto p = base.write("Parameter\\Program.ini", "[Machine1]\r\nBobbinSym1=2\r\n");
    EXPECT_EQ(profile::profileInt(p, "Machine1", "BobbinSym1", -1), 2);
    // The same path gets new content between two calls; a reading kept from the first call would
    // still answer 2. The query after it also spells the names in lower case, which has to match
    // through the file functions too.
    base.write("Parameter\\Program.ini", "[Machine1]\r\nBobbinSym1=3\r\nBobbin1=TRUE\r\n");
    EXPECT_EQ(profile::profileInt(p, "machine1", "bobbinsym1", -1), 3);
    EXPECT_EQ(profile::profileString(p, "Machine1", "Bobbin1", "", 255), "TRUE");
}

TEST(ProfileFile, LongLineAndBinaryContentDoNotHideLaterEntries)
{
    test::TempFolder base;
    // Half the permitted size as NUL bytes on a single line, which leaves the file below the cap
    // but makes the line far longer than a fixed line buffer would hold.
    std::string bytes = "[Machine1]\n" + std::string(profile::maxProfileFileBytes / 2, '\0') + "\n";
    // Puts every byte value once into the content, line ends and brackets included. The '[' comes
    // after other printable characters on its line, so it opens no new section and Machine1 stays
    // the current one. The counter is an int because a one-byte type could not reach 256.
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    // The leading line end closes the binary line, so that the key starts a line of its own.
    bytes += "\nBobbin1=TRUE\n";
    const auto p = base.write("Program.ini", bytes);
    EXPECT_EQ(profile::profileString(p, "Machine1", "Bobbin1", "", 255), "TRUE");
}

TEST(ProfileFile, FileAboveOneMebibyteIsRefusedNamingItself)
{
    test::TempFolder base;
    const std::string lines = "[Machine1]\r\nBobbin1=TRUE\r\n";
    // The padding follows the last line end and starts with ';', so it is one long comment and
    // changes the size without changing the entries. The two lines take 26 bytes; with a cap of
    // 1048576 that leaves 1048550 semicolons for a file exactly at the cap, which must still be
    // read.
    const auto atCap = base.write("AtCap.ini", lines + std::string(profile::maxProfileFileBytes - lines.size(), ';'));
    // One semicolon more gives 1048577 bytes, the smallest size that is refused and the figure the
    // message has to show.
    const auto aboveCap =
        base.write("AboveCap.ini", lines + std::string(profile::maxProfileFileBytes - lines.size() + 1, ';'));

    EXPECT_EQ(profile::profileString(atCap, "Machine1", "Bobbin1", "", 255), "TRUE");
    // Caught by hand because the error's number and text are checked as well as its type. Without
    // the failure after the call, a read that went through would pass unnoticed.
    try {
        profile::profileString(aboveCap, "Machine1", "Bobbin1", "", 255);
        ADD_FAILURE() << "a file above the cap was read";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_NE(e.description().find(aboveCap.string()), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("1048577 bytes"), std::string::npos) << e.description();
    }
}

TEST(ProfileFiles, ReadEachFileOnceWhileKeptAndAnewAfterwards)
{
    test::TempFolder base;
    const auto p = base.write("Program.ini", "[Machine1]\r\nBobbinSym1=2\r\n");
    profile::ProfileFiles files;
    {
        // The reading is kept from the first request until this object goes out of scope at the
        // end of the block.
        const profile::ProfileFiles::Keep creation(files);
        EXPECT_EQ(files.file(p)->integer("Machine1", "BobbinSym1", -1), 2);
        // Changes the file on disk while its first reading is kept; the next request must still
        // answer 2.
        base.write("Program.ini", "[Machine1]\r\nBobbinSym1=3\r\n");
        EXPECT_EQ(files.file(p)->integer("Machine1", "BobbinSym1", -1), 2) << "one reading per creation";
        {
            // Ends before the outer one. Its destructor must not drop the kept readings, or the
            // next request would read the file again and answer 3.
            const profile::ProfileFiles::Keep nested(files);
        }
        EXPECT_EQ(files.file(p)->integer("Machine1", "BobbinSym1", -1), 2) << "kept until the outer creation ends";
    }
    // The outer Keep is gone, so this request reads the file anew and sees the 3 that was written
    // earlier.
    EXPECT_EQ(files.file(p)->integer("Machine1", "BobbinSym1", -1), 3);
    base.write("Program.ini", "[Machine1]\r\nBobbinSym1=4\r\n");
    EXPECT_EQ(files.file(p)->integer("Machine1", "BobbinSym1", -1), 4) << "outside a creation every call reads";
}

TEST(ProfileFiles, RefusedFileFailsOncePerCreation)
{
    test::TempFolder base;
    // One byte above the cap, so the first request is refused because of the size and not because
    // of the content.
    const auto p = base.write("Program.ini", std::string(profile::maxProfileFileBytes + 1, ' '));
    profile::ProfileFiles files;
    // Lives to the end of the test, which puts both requests into the same creation.
    const profile::ProfileFiles::Keep creation(files);

    EXPECT_THROW(files.file(p), PlatformError);
    std::shared_ptr<const profile::ProfileParser> again;
    // The refusal is remembered, and the second request gets a parser without entries instead of
    // another exception. Callers that go on after the first error thus receive their defaults, as
    // the -1 below shows.
    EXPECT_NO_THROW(again = files.file(p));
    // Ends the test on a null pointer, which the next line would dereference.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->integer("Machine1", "BobbinSym1", -1), -1);
}

} // namespace
