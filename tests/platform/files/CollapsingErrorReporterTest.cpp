/*
 * Checks how repeated error reports are merged before they reach the reporter behind. Each test
 * sends reports through a fixture, moves its clock by hand and then reads what got through. The
 * recorded lines live outside the recorder, because the recorder belongs to the reporter under
 * test and dies with it. Number, source and procedure together make a kind; a changed description
 * or first-report flag does not make a new one.
 */
#include "platform/files/CollapsingErrorReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dravon38 {
namespace {

using namespace std::chrono;

struct Line {
    double nummer;
    std::string beschreibung, quelle, prozedur;
    bool erste;
};

struct Lines {
    std::vector<Line> lines;
    int closed = 0;
};

class Recorder : public Fehlermelder {
public:
    explicit Recorder(Lines& l) : l_(l) {}
    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool erste) override
    {
        l_.lines.push_back({nummer, beschreibung, quelle, prozedur, erste});
    }
    void CloseMe() override { ++l_.closed; }

private:
    Lines& l_;
};

// A reporter on a clock the test moves by hand.
struct Collapsing {
    // Declared before r, as is now, so that both still exist while r is destroyed: r writes its
    // last summaries into seen at that point.
    Lines seen;
    system_clock::time_point now = sys_days{2026y / June / 1};
    std::unique_ptr<CollapsingErrorReporter> r =
        std::make_unique<CollapsingErrorReporter>(std::make_unique<Recorder>(seen), [this] { return now; });
};

TEST(CollapsingErrorReporter, HandsOnTheFirstReportOfEachKindAsItCame)
{
    Collapsing c;
    // Against this report, each of the next three changes one part of the kind: the procedure, the
    // number, the source. So none may be held back.
    c.r->ErrMessage(1001, "Variable 'a' is not known", "VariablenDienst", "WerteLesen", true);
    c.r->ErrMessage(1001, "Variable 'a' is not known", "VariablenDienst", "Werteanzeigen", false);
    c.r->ErrMessage(13, "Type mismatch", "VariablenDienst", "WerteLesen", false);
    c.r->ErrMessage(1001, "Variable 'a' is not known", "Link", "WerteLesen", false);
    ASSERT_EQ(c.seen.lines.size(), 4u);
    EXPECT_EQ(c.seen.lines[0].beschreibung, "Variable 'a' is not known");
    EXPECT_TRUE(c.seen.lines[0].erste);
    EXPECT_FALSE(c.seen.lines[1].erste);
}

// Repeats within the window are counted; the next report after it brings
// the summary with the count and the last description, then goes on itself.
TEST(CollapsingErrorReporter, CountsRepeatsWithinTheWindowAndSummarisesThemAfterIt)
{
    Collapsing c;
    c.r->ErrMessage(3021, "PRESET_DEFS row 1001 left out", "Dravon38", "INI_Datenbank_Einlesen", true);
    for (int i = 2; i <= 4000; ++i)
        c.r->ErrMessage(3021, "PRESET_DEFS row " + std::to_string(1000 + i) + " left out", "Dravon38",
                        "INI_Datenbank_Einlesen", false);
    c.now += 59s;
    // At 59 s the window is still open: 3999 repeats from the loop and this one make the 4000 in
    // the summary.
    c.r->ErrMessage(3021, "PRESET_DEFS row 5001 left out", "Dravon38", "INI_Datenbank_Einlesen", false);
    EXPECT_EQ(c.seen.lines.size(), 1u);

    // At 61 s a report of another kind is enough to bring out the summary, which must come first,
    // at index 1.
    c.now += 2s;
    c.r->ErrMessage(53, "File not found", "Dravon38", "OpenIni", false);
    ASSERT_EQ(c.seen.lines.size(), 3u);
    const Line& s = c.seen.lines[1];
    EXPECT_EQ(s.prozedur, "INI_Datenbank_Einlesen");
    EXPECT_EQ(s.nummer, 3021);
    EXPECT_EQ(s.quelle, "Dravon38");
    EXPECT_FALSE(s.erste);
    EXPECT_EQ(s.beschreibung, CollapsingErrorReporter::summary(4000, 60s, "PRESET_DEFS row 5001 left out"));
    EXPECT_EQ(c.seen.lines[2].prozedur, "OpenIni");

    // The kind is forgotten: its next report is written again in full.
    c.r->ErrMessage(3021, "PRESET_DEFS row 1001 left out", "Dravon38", "INI_Datenbank_Einlesen", false);
    EXPECT_EQ(c.seen.lines.size(), 4u);
}

TEST(CollapsingErrorReporter, SaysWhatItHeldBackAtCloseAndWhenReleased)
{
    Collapsing c;
    for (int i = 0; i < 3; ++i)
        c.r->ErrMessage(61, "Disk full", "PresetEngine", "INI_Datenbank_Schreiben", i == 0);
    c.r->ErrMessage(53, "File not found", "Dravon38", "OpenIni", false);
    c.r->CloseMe();
    // Two first reports and one summary: the file error came once, so nothing was held back for
    // it.
    ASSERT_EQ(c.seen.lines.size(), 3u);
    EXPECT_EQ(c.seen.lines[2].beschreibung, CollapsingErrorReporter::summary(2, 60s, "Disk full"));
    EXPECT_EQ(c.seen.closed, 1);

    // Closing also ends the window, so this report goes through in full although the clock stands
    // still. The next one is held back until the destructor counts it.
    c.r->ErrMessage(61, "Disk full", "PresetEngine", "INI_Datenbank_Schreiben", false);
    c.r->ErrMessage(61, "Disk full", "PresetEngine", "INI_Datenbank_Schreiben", false);
    c.r.reset();
    ASSERT_EQ(c.seen.lines.size(), 5u);
    EXPECT_EQ(c.seen.lines[4].beschreibung, CollapsingErrorReporter::summary(1, 60s, "Disk full"));
}

// A dead machine link fails every read, twice a second, for a day: two lines
// per kind and minute at most, not 170,000.
TEST(CollapsingErrorReporter, KeepsAnEndlessFloodToTwoLinesPerKindAndWindow)
{
    Collapsing c;
    const int ticks = 2 * 60 * 60 * 24;
    for (int t = 0; t < ticks; ++t, c.now += 500ms)
        c.r->ErrMessage(1001, "Link down", "Link", "WerteLesen", t == 0);
    // A day has 1440 windows of 60 s, which allows 2881 lines; the lower bound catches a reporter
    // that falls silent.
    EXPECT_LE(c.seen.lines.size(), 2u * 60 * 24 + 1);
    EXPECT_GE(c.seen.lines.size(), 60u * 24);
}

} // namespace
} // namespace dravon38
