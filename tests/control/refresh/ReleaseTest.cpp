/*
 * Exercises how a Dravon38 component releases and locks its input fields and footer keys.
 * EingabeDarstellen compares the access level with each field's Pass and sets both the enabled
 * state and the text colour. FußzeileFreigabe does the same for the keys from their configuration,
 * the access level and the machine count, and saves key colours on locking so that a later release
 * can put them back. Tests give the controls a known state first, because some rules leave a
 * control as it was instead of switching it off.
 */
#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace dravon38;

namespace {

// The colour of a locked key. Locked fields use the darker grey below, and the third colour is the
// green mark of a field.
constexpr Farbe Grau = 0xC0C0C0;
constexpr Farbe Gesperrt = 0x808080;
constexpr Farbe Markiert = 0x8000;

class Release : public ::testing::Test {
protected:
    MemoryVarIn& feld(int k) { return container.child<MemoryVarIn>("Sollwert", k); }
    MemoryFusszeile& fusszeile() { return container.child<MemoryFusszeile>("Fußzeile"); }
    // Without a value the variable is not set at all, which makes reading the machine count fail.
    void maschinen(std::optional<std::int16_t> anzahl)
    {
        if (anzahl)
            platform.variables.set(std::string(variables::MachineCount), Variant(*anzahl));
    }

    test::TestPlatform platform;
    MemoryContainer container;
    Dravon38 c{platform.context(), container};
};

// vorher is the text colour before the call; frei and nachher are the enabled state and colour
// expected after it.
struct FeldFall {
    const char* name;
    std::int16_t pass, stufe;
    bool mitGruen;
    Farbe vorher;
    bool frei;
    Farbe nachher;
};

void PrintTo(const FeldFall& f, std::ostream* os)
{
    *os << f.name;
}

class FieldRelease : public Release, public ::testing::WithParamInterface<FeldFall> {};

TEST_P(FieldRelease, FollowsAccessLevelAndMark)
{
    const FeldFall& f = GetParam();
    // Fills every slot, including indices without a field, so that all twenty fields share one
    // level.
    for (int k = 1; k <= 90; ++k)
        c.Presets(k).Pass = f.pass;
    c.PasswortStufe = f.stufe;
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            feld(variables::fieldIndex(n, j)).ForeColor(f.vorher);
    // Starts field 22 in the opposite state, so the expected one can only come from the call.
    feld(22).Enabled(!f.frei);

    c.EingabeDarstellen(f.mitGruen);

    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots) {
            const int k = variables::fieldIndex(n, j);
            EXPECT_EQ(feld(k).Enabled(), f.frei) << k;
            EXPECT_EQ(feld(k).ForeColor(), f.nachher) << k;
        }
    }
    EXPECT_TRUE(platform.records.reports.empty());
}

// A field is released when the level is at least its Pass: 3 against 3 opens, 2 against 3 locks.
// Locking turns the text grey even over a green mark. Releasing turns it black, except that the
// mark survives when mitGruen is true.
INSTANTIATE_TEST_SUITE_P(Levels, FieldRelease,
                         ::testing::Values(FeldFall{"LevelThreeReleasedAtThree", 3, 3, false, Gesperrt, true, 0},
                                           FeldFall{"LevelThreeLockedAtTwo", 3, 2, false, 0, false, Gesperrt},
                                           FeldFall{"MarkKeptWithGreen", 0, 0, true, Markiert, true, Markiert},
                                           FeldFall{"MarkClearedWithoutGreen", 0, 0, false, Markiert, true, 0},
                                           FeldFall{"LockedGreyTurnsBlackWithGreen", 1, 1, true, Gesperrt, true, 0},
                                           FeldFall{"MarkedFieldLockedGreyAtLowLevel", 4, 1, true, Markiert, false,
                                                    Gesperrt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Release, MissingFieldIsReportedAndTheOthersAreSet)
{
    MemoryContainer sparse;
    sparse.refuseChildren = {"Sollwert(22)"};
    Dravon38 other{platform.context(), sparse};
    platform.records.reports.clear();

    other.EingabeDarstellen(false);

    // The 19 remaining fields get two writes each, enabled state and colour, which makes 38.
    EXPECT_EQ(sparse.writesOf("Sollwert(").size(), 19u * 2u);
    ASSERT_FALSE(platform.records.reports.empty());
    for (const auto& r : platform.records.reports)
        EXPECT_EQ(r.prozedur, "EingabeDarstellen");
}

// One key under a given level and machine count, with the enabled state expected after a release.
struct TastenFall {
    const char* name;
    std::int16_t stufe;
    std::optional<std::int16_t> maschinen; // nothing: the count cannot be read
    int taste;
    bool frei;
};

void PrintTo(const TastenFall& f, std::ostream* os)
{
    *os << f.name;
}

class KeyRelease : public Release, public ::testing::WithParamInterface<TastenFall> {};

TEST_P(KeyRelease, FollowsAccessLevelAndMachineCount)
{
    const TastenFall& f = GetParam();
    c.PasswortStufe = f.stufe;
    maschinen(f.maschinen);

    c.FußzeileFreigabe(true);

    EXPECT_EQ(fusszeile().key(f.taste).enabled, f.frei);
    // The exit key is released whatever the level or the count.
    EXPECT_TRUE(fusszeile().key(11).enabled);
}

// Key 4 opens at level 5 exactly, not from 5 upwards: 6 leaves it locked as 4 does. Key 9 stays as
// it was with one machine and opens with two. A count that cannot be read opens it as well.
INSTANTIATE_TEST_SUITE_P(Rules, KeyRelease,
                         ::testing::Values(TastenFall{"LevelFiveEnablesKeyFour", 5, 1, 4, true},
                                           TastenFall{"LevelSixLeavesKeyFour", 6, 1, 4, false},
                                           TastenFall{"LevelFourLeavesKeyFour", 4, 1, 4, false},
                                           TastenFall{"OneMachineLeavesKeyNine", 0, 1, 9, false},
                                           TastenFall{"TwoMachinesEnableKeyNine", 0, 2, 9, true},
                                           TastenFall{"UnreadableCountEnablesKeyNine", 0, std::nullopt, 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Release, ConfiguredKeysAreEnabledAndOthersKeepTheirState)
{
    maschinen(1);
    for (int n : {1, 3, 10})
        c.FooterTasten(n).Freigegeben = true;
    fusszeile().TasteFreigabe(7, true); // enabled before, not configured

    c.FußzeileFreigabe(true);

    for (int n = 1; n <= 10; ++n) {
        // Key 7 stays enabled because a release skips keys that are not configured instead of
        // disabling them. Keys 4 and 9 stay off, as level 0 and a single machine do not open them.
        const bool erwartet = n == 1 || n == 3 || n == 10 || n == 7;
        EXPECT_EQ(fusszeile().key(n).enabled, erwartet) << n;
    }
}

TEST_F(Release, LockAndReleaseRestoreEveryKeyColour)
{
    maschinen(2);
    c.PasswortStufe = 5;
    for (int n = 1; n <= 10; ++n)
        c.FooterTasten(n).Freigegeben = true;
    // Gives each key a colour of its own, 0x10 up to 0xB0, so that a colour restored to the wrong
    // key would show.
    for (int n = 1; n <= 11; ++n)
        fusszeile().TasteFarbe(static_cast<std::uint8_t>(n), 0x10 * n);

    c.FußzeileFreigabe(false);

    for (int n = 1; n <= 11; ++n) {
        EXPECT_FALSE(fusszeile().key(n).enabled) << n;
        EXPECT_EQ(fusszeile().key(n).colour, Grau) << n;
        // The colour has to be saved before the key is painted grey, or the saved entry would be
        // grey too.
        EXPECT_EQ(c.TastenFarbe(n), 0x10 * n) << n;
    }

    c.FußzeileFreigabe(true);

    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(fusszeile().key(n).enabled) << n;
        EXPECT_EQ(fusszeile().key(n).colour, 0x10 * n) << n;
    }
    EXPECT_TRUE(fusszeile().key(11).enabled);
    EXPECT_EQ(fusszeile().key(11).colour, Grau); // the exit key's colour is not restored
    EXPECT_TRUE(platform.records.reports.empty());
}

TEST_F(Release, UnreadableKeyColourKeepsSavedEntryAndStillLocksTheKey)
{
    // Three distinct colours are in play: the saved entry, the current 0xFF00 and the locking
    // grey. They tell a kept entry from one overwritten by a failed read.
    c.TastenFarbe(3) = 0x123456;
    fusszeile().TasteFreigabe(3, true);
    fusszeile().TasteFarbe(3, 0xFF00);
    container.failing = {"Fußzeile.TasteFarbeIst(3)"};

    c.FußzeileFreigabe(false);

    EXPECT_EQ(c.TastenFarbe(3), 0x123456);
    // The failed colour read must not cut the locking short: the key is still disabled and
    // painted, and there is one report.
    EXPECT_FALSE(fusszeile().key(3).enabled);
    EXPECT_EQ(fusszeile().key(3).colour, Grau);
    ASSERT_EQ(platform.records.reports.size(), 1u);
    EXPECT_EQ(platform.records.reports[0].prozedur, "FußzeileFreigabe");
}

} // namespace
