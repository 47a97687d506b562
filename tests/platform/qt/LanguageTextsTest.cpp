/*
 * Checks the reading of language files and the lookup of texts in them. A file is split into
 * tables by section lines, and a key names its table and entry with a dot between them. A lookup
 * that finds nothing gives back the key or number that was asked for, so a gap shows on the screen
 * instead of failing. The last test relies on that rule to check the delivered language files.
 */
#include "platform/files/LanguageTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace dravon38 {
namespace {

struct TextCase {
    const char* name;
    const char* file;
    const char* key;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextLookup : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLookup, FindsTheTextOrShowsTheKey)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(LanguageTexts::parse(c.file).text(c.key), c.expected);
}

// One file with the awkward cases together: a UTF-8 byte order mark before the first line, both
// kinds of line end, a comment, a doubled entry, quoted blanks and a line without an equals sign.
// The entries behind that odd line must still be found.
constexpr const char* tables = "\xEF\xBB\xBF; comment\r\n"
                               "[Dravon38]\r\n"
                               "11 = Max. diameter [mm]\r\n"
                               "M1.3=Glue tape OK\n"
                               "dup=first\n"
                               "dup=second\n"
                               "quoted=\"  padded  \"\n"
                               "no equals sign here\n"
                               "[Standard]\n"
                               "15000=Operation is locked\n"
                               "[ar]\n"
                               "1=\xD8\xA8\xD9\x83\xD8\xB1\xD8\xA9\n";

// Only the first dot separates table and entry, so @Dravon38.M1.3 looks up M1.3. A missing text
// comes back with its @ as asked. A section line without its closing bracket opens no table, so
// the 1=x after it is not found as A.1.
INSTANTIATE_TEST_SUITE_P(Keys, TextLookup,
                         ::testing::Values(TextCase{"DesignedKey", tables, "@Dravon38.11", "Max. diameter [mm]"},
                                           TextCase{"KeyWithDots", tables, "@Dravon38.M1.3", "Glue tape OK"},
                                           TextCase{"WithoutAt", tables, "Standard.15000", "Operation is locked"},
                                           TextCase{"TableNameIgnoresCase", tables, "@DRAVON38.11",
                                                    "Max. diameter [mm]"},
                                           TextCase{"FirstEntryWins", tables, "@Dravon38.dup", "first"},
                                           TextCase{"QuotesKeepBlanks", tables, "@Dravon38.quoted", "  padded  "},
                                           TextCase{"Utf8Kept", tables, "ar.1", "\xD8\xA8\xD9\x83\xD8\xB1\xD8\xA9"},
                                           TextCase{"MissingKeyShowsKey", tables, "@Dravon38.99", "@Dravon38.99"},
                                           TextCase{"MissingTableShowsKey", tables, "@Other.1", "@Other.1"},
                                           TextCase{"NoDotShowsKey", tables, "@Dravon38", "@Dravon38"},
                                           TextCase{"TrailingDotShowsKey", tables, "@Dravon38.", "@Dravon38."},
                                           TextCase{"EntryBeforeAnySection", "1=x\n[A]\n", "A.1", "A.1"},
                                           TextCase{"BrokenSectionIgnored", "[A\n1=x\n", "A.1", "A.1"},
                                           TextCase{"EmptyFile", "", "@Dravon38.0", "@Dravon38.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageTexts, FooterTextTriesThePerKeyFormFirst)
{
    // The number with the key is tried first, then the number alone, then the bare number is
    // shown: 10000 gives OK on key 10, Confirm on key 3, and 1205 stays 1205.
    const LanguageTexts t = LanguageTexts::parse("[Footer]\n10000=Confirm\n10000.10=OK\n10000.11=ESC\n1101=Overview\n");
    EXPECT_EQ(t.footerText(10000, 10), "OK");
    EXPECT_EQ(t.footerText(10000, 11), "ESC");
    EXPECT_EQ(t.footerText(10000, 3), "Confirm");
    EXPECT_EQ(t.footerText(1101, 1), "Overview");
    EXPECT_EQ(t.footerText(1205, 5), "1205");
}

TEST(LanguageTexts, MissingFileGivesNoTexts)
{
    // A file that cannot be found must not throw; it acts like an empty one.
    const LanguageTexts t = LanguageTexts::load("/nonexistent/Languages/xx.ini");
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.text("@Dravon38.0"), "@Dravon38.0");
}

TEST(LanguageTexts, DemoLanguagesHaveTheScreenTitle)
{
    for (const char* code : {"en", "de", "ar"}) {
        // Reads the real files, so DRAVON38_DATA_SOURCE has to name the directory that holds
        // Languages.
        const auto file = std::filesystem::path(DRAVON38_DATA_SOURCE) / "Languages" / (std::string(code) + ".ini");
        const LanguageTexts t = LanguageTexts::load(file);
        // A missing entry would return the key itself, so being different from the key proves the
        // text exists.
        EXPECT_NE(t.text("@Dravon38.0"), "@Dravon38.0") << code;
        EXPECT_NE(t.footerText(10000, 10), "10000") << code;
    }
}

} // namespace
} // namespace dravon38
