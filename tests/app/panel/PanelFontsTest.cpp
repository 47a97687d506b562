/*
 * Checks how the panel cuts the system's fonts down to a few families of its own.
 * narrowedConfigText is run on a folder of made-up rule files and its text searched for the files
 * it includes. narrowFonts is given the texts a screen would show and answers with the font set it
 * chose, leaving the cause in why where a text keeps the system's set. The last case takes the
 * narrowed set before it starts Qt, then asks Qt which families it knows and which faces it really
 * draws with. Cases that need certain font files skip where those are not installed.
 */
#include "PanelFonts.h"

#include "platform/qt/QtFonts.h"
#include "support/TestPlatform.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace dravon38::panel {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

bool installed(const char* file)
{
    return fs::exists(file);
}

// The system's rules the narrowed configuration keeps, by their number in
// conf.d, in that order, and nothing of what is no rule file.
TEST(NarrowedFonts, KeepTheRenderingRulesTheUsersAndTheSitesAndNoFamilyTables)
{
    TempFolder rules;
    // The names are out of order because a folder's listing order is not defined: only sorting
    // gives the expected list. README, 5-short.conf with its single digit and the .bak file do not
    // pass as rule files, and 30, 45, 60 and 70 are rule files that are left out.
    for (const char* name : {"90-synthetic.conf", "10-hinting-slight.conf", "30-metric-aliases.conf", "51-local.conf",
                             "60-latin.conf", "50-user.conf", "45-latin.conf", "11-lcdfilter.conf", "README",
                             "5-short.conf", "20-a&b.conf", "10-hinting.conf.bak", "70-no-bitmaps.conf"})
        std::ofstream(rules.path() / name) << "<fontconfig/>\n";
    const std::string text = narrowedConfigText(rules.path());
    std::vector<std::string> included;
    // Takes what stands between the tag's closing bracket and the next opening one as the path.
    // The ++at steps off the tag just found, without which find would return it for ever.
    for (std::size_t at = 0; (at = text.find("<include", at)) != std::string::npos; ++at) {
        const std::size_t from = text.find('>', at) + 1;
        included.push_back(fs::path(text.substr(from, text.find('<', from) - from)).filename().string());
    }
    // The text is compared as raw XML, so the ampersand of 20-a&b.conf shows up escaped; a bare
    // one would make the configuration malformed.
    EXPECT_EQ(included, (std::vector<std::string>{"10-hinting-slight.conf", "11-lcdfilter.conf", "20-a&amp;b.conf",
                                                  "50-user.conf", "51-local.conf", "90-synthetic.conf"}));
    for (const std::string& family : narrowedFamilies())
        EXPECT_NE(text.find("<string>" + family + "</string>"), std::string::npos) << family;
}

// A text with a character none of the narrowed faces has, or bytes that are
// no UTF-8, keep the system's whole set, and say why.
struct KeepCase {
    // Ends up in the test's name, where GoogleTest takes only letters, digits and underscores.
    const char* name;
    std::string text;
    const char* why;
};

class KeepsTheSystemsFonts : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepsTheSystemsFonts, ForATextTheyCannotDraw)
{
    if (!installed("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    std::string why;
    // The odd text stands between two plain ones: a single text the faces cannot draw keeps the
    // system's set for all of them.
    EXPECT_EQ(narrowFonts({"Bobbin 1", GetParam().text, "Spule"}, why), FontSet::System);
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

// The first three are valid UTF-8 and are reported by their first missing character: E0 B8 81 is
// U+0E01, and in the Ethiopic case the "x " before it passes. The others are malformed: a
// three-byte character cut after two, a slash spelled in two bytes, the surrogate U+D800 and a
// continuation byte with no lead.
INSTANTIATE_TEST_SUITE_P(Texts, KeepsTheSystemsFonts,
                         ::testing::Values(KeepCase{"Thai", "\xE0\xB8\x81\xE0\xB8\xB2\xE0\xB8\xA3", "has U+0E01"},
                                           KeepCase{"Devanagari", "\xE0\xA4\x95", "has U+0915"},
                                           KeepCase{"Ethiopic", "x \xE1\x88\x80", "has U+1200"},
                                           KeepCase{"Cut", "Spule \xE2\x82", "no UTF-8"},
                                           KeepCase{"Overlong", "\xC0\xAF", "no UTF-8"},
                                           KeepCase{"Surrogate", "\xED\xA0\x80", "no UTF-8"},
                                           KeepCase{"StrayContinuation", "\x80", "no UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NarrowedFonts, AreNotTakenWhereTheEnvironmentNamesAConfiguration)
{
    ASSERT_EQ(::setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1), 0);
    std::string why;
    // The result is held and the variable removed before anything is checked, since the
    // environment is shared by every test in this process.
    const FontSet set = narrowFonts({"Bobbin"}, why);
    ::unsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(set, FontSet::System);
    EXPECT_EQ(why, "");
}

// German, Arabic and Chinese texts with the marks that steer their direction
// are drawn by the narrowed faces: Qt then knows those alone, draws Latin in
// the design face and Arabic in the Arabic face.
TEST(NarrowedFonts, DrawTheScreensLanguagesInItsOwnFacesWithNothingElseKnown)
{
    if (!installed("/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf") ||
        !(installed("/usr/share/fonts/truetype/go/Go-Bold.ttf") || installed("/usr/share/fonts/fonts-go/Go-Bold.ttf")))
        GTEST_SKIP() << "the design faces are not installed";
    std::string why;
    // The German text is split after \xB0 because a hex escape takes every hex digit that follows:
    // joined to the C it would read as \xB0C. The Arabic text is enclosed in U+200F and U+200E,
    // which have no shape of their own and must not count as missing.
    ASSERT_EQ(narrowFonts({"Spulenwechsel \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xC2\xB5m 20 \xC2\xB0"
                           "C \xE2\x80\x93 \xE2\x86\x90",
                           "\xE2\x80\x8F\xD8\xA8\xD9\x83\xD8\xB1\xD8\xA9 \xD9\xA1\xD9\xA2\xD9\xA3\xE2\x80\x8E",
                           "\xE5\x8D\xB7\xE7\xAD\x92"},
                          why),
              FontSet::Narrowed)
        << why;

    // QGuiApplication keeps using argc and argv, so both have to outlive app.
    int argc = 1;
    char name[] = "panel_fonts_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // Besides the faces (a face's other names start with its family's), Qt
    // knows only its generic names.
    const auto& kept = narrowedFamilies();
    for (const QString& family : QFontDatabase::families()) {
        const bool generic = family == "Sans Serif" || family == "Serif" || family == "Monospace";
        const bool face = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            return family.startsWith(QString::fromStdString(k));
        });
        EXPECT_TRUE(generic || face) << family.toStdString() << " is known to Qt";
    }
    // QFontInfo tells the face Qt really found, where QFont would only repeat the one asked for.
    EXPECT_EQ(QFontInfo(qt::designFont(12)).family(), QString::fromLatin1(qt::LatinFace));

    QTextLayout arabic(QString::fromUtf8("\xD8\xA8\xD9\x83\xD8\xB1\xD8\xA9"), qt::designFont(12, true));
    arabic.beginLayout();
    arabic.createLine();
    arabic.endLayout();
    const QList<QGlyphRun> runs = arabic.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    // A letter missing from the Arabic face would come from a fallback face in a run of its own,
    // so every run is checked.
    for (const QGlyphRun& run : runs)
        EXPECT_EQ(run.rawFont().familyName(), QString::fromLatin1(qt::ArabicFace));
}

} // namespace
} // namespace dravon38::panel
