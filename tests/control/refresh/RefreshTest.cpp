/*
 * Exercises the cyclic refresh of a Dravon38 component, from machine variables through WerteLesen
 * and Werteanzeigen to the controls on an in-memory container. Tests set variables, run a refresh
 * with the records cleared, then compare the logged reads, control writes and reports. Much of the
 * behaviour depends on remembered state: edit flags hold back setpoints, captions are compared
 * before being rewritten, and AlterZustand keeps the last word drawn per changer group. That is
 * why several tests refresh twice and look only at what the second pass wrote.
 */
#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dravon38;

namespace {

const std::string Bez = "M1";

std::string bobine(int n, std::string_view suffix)
{
    return variables::bobbinVariable(Bez, n, suffix);
}

std::string station(std::string_view suffix)
{
    return variables::stationVariable(Bez, suffix);
}

// A shown component of machine M1 at 1280 whose machine holds every value the
// refresh reads: setpoint k of bobbin n is 100 x n + j, actual values 0, all
// changer words -1 (nothing to draw).
class Refresh : public ::testing::Test {
protected:
    Refresh()
    {
        ctx().resolution.AufloesungText = "1280";
        c.OcxName = "Dravon38";
        c.MaschinenBez = Bez;
        c.Angezeigt = true;
        for (int n = 1; n <= 4; ++n) {
            // Setpoint slots run over 1, 2, 3, 11 and 12, so bobbin 4 slot 12 holds 412 and
            // appears in field 20 * 3 + 12 = 72.
            for (int j : variables::SetpointSlots)
                vars().set(bobine(n, variables::setpointSuffix(j)), Variant(100.0 * n + j));
            vars().set(bobine(n, "_durchist>"), Variant(std::int16_t{0}));
            vars().set(bobine(n, "_pendist>"), Variant(std::int16_t{0}));
        }
        // -1 equals the remembered state of a component that has drawn nothing yet, which is what
        // keeps the first refresh from touching images or lamps.
        for (const char* s : {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>"})
            vars().set(station(s), Variant(std::int16_t{-1}));
        vars().set(station("_bobine_wechist>"), Variant(std::int16_t{0}));
        vars().set(std::string(variables::MachineCount), Variant(std::int16_t{1}));
        // Picture files must exist for lamps and greyed images to load. Names are given with
        // backslashes, yet the logged picture paths come out with forward slashes.
        platform.base.write("Standard\\F_Led_gruen_1280.gif", "GIF89a");
        platform.base.write("Standard\\F_Led_rot_1280.gif", "GIF89a");
        platform.base.write("Standard\\F_Led_grau_1280.gif", "GIF89a");
        platform.base.write("Dravon38\\Dravon38_DoGrey_1280.gif", "GIF89a");
        platform.base.write("Dravon38\\Dravon38_LeGrey_1280.gif", "GIF89a");
    }

    ProcessContext& ctx() { return platform.context(); }
    test::TestVariables& vars() { return platform.variables; }
    MemoryVarIn& feld(int k) { return container.child<MemoryVarIn>("Sollwert", k); }
    // Labels follow the field numbering: 20 * (n - 1) + 1 shows the diameter of bobbin n, ten more
    // shows its second actual value, and 91 is the station counter.
    MemoryLabel& label(int k) { return container.child<MemoryLabel>("Istwert", k); }
    MemoryFusszeile& fusszeile() { return container.child<MemoryFusszeile>("Fußzeile"); }

    // A tick's worth of work with the records cleared first.
    void refresh(bool nurLesen = true)
    {
        container.clearRecords();
        platform.records.variableReads.clear();
        c.WerteLesen(nurLesen);
    }
    // Writes of the last refresh to controls whose id starts with prefix, with
    // the file base cut off picture paths.
    std::vector<std::string> writes(std::string_view prefix) const
    {
        // Matching is by plain prefix: "WechslerIst(1" covers image 1 as well as 11 to 15.
        std::vector<std::string> w = container.writesOf(prefix);
        const std::string base = platform.base.path().string() + "/";
        for (std::string& s : w)
            if (const auto at = s.find(base); at != std::string::npos)
                s.erase(at, base.size());
        return w;
    }

    test::TestPlatform platform;
    MemoryContainer container;
    // Declared last because it is built on the platform's context and the container; members are
    // destroyed in reverse order, so it also goes first.
    Dravon38 c{platform.context(), container};
};

// The read order of the setpoints: bobbin by bobbin, and by slot within each bobbin.
std::vector<std::string> setpointNames()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            names.push_back(bobine(n, variables::setpointSuffix(j)));
    return names;
}

TEST_F(Refresh, ReadsTwentySetpointsThenThirteenDisplayValues)
{
    refresh();

    // The comparison is exact, so an added, dropped or reordered read fails here. The display part
    // is 4 * 2 bobbin values plus 5 station values.
    std::vector<std::string> expected = setpointNames();
    for (int n = 1; n <= 4; ++n) {
        expected.push_back(bobine(n, "_durchist>"));
        expected.push_back(bobine(n, "_pendist>"));
    }
    for (const char* s :
         {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>", "_bobine_wechist>"})
        expected.push_back(station(s));
    EXPECT_EQ(platform.records.variableReads, expected);
    EXPECT_EQ(feld(1).Value(), Variant(101.0));
    EXPECT_EQ(feld(72).Value(), Variant(412.0));
    EXPECT_TRUE(writes("Fußzeile.").empty());
    EXPECT_TRUE(platform.records.reports.empty());
}

TEST_F(Refresh, DisplayReadsNothingBeforeTheComponentIsShown)
{
    // Setpoints are still read while the component is hidden; only the display part is held back,
    // also when Werteanzeigen is called directly.
    c.Angezeigt = false;
    refresh();
    EXPECT_EQ(platform.records.variableReads, setpointNames());

    platform.records.variableReads.clear();
    c.Werteanzeigen();
    EXPECT_TRUE(platform.records.variableReads.empty());
}

TEST_F(Refresh, KeepsFieldBeingEdited)
{
    // Field 22 is bobbin 2, slot 2. While its flag is set the variable is not even read, which
    // leaves 19 setpoint reads beside the 13 display reads.
    c.Geaendert(22) = true;
    feld(22).Value(Variant(std::string("5")));

    refresh();

    EXPECT_EQ(feld(22).Value(), Variant(std::string("5")));
    EXPECT_TRUE(writes("Sollwert(22).").empty());
    EXPECT_TRUE(c.Geaendert(22));
    EXPECT_EQ(feld(21).Value(), Variant(201.0));
    EXPECT_EQ(feld(23).Value(), Variant(203.0));
    EXPECT_EQ(platform.records.variableReads.size(), 19u + 13u);
}

TEST_F(Refresh, UnchangedMachineTouchesNoControlAndLoadsNoPicture)
{
    vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{5}));
    vars().set(station("_bobine_wechbit>"), Variant(std::int16_t{3}));
    vars().set(bobine(2, "_durchist>"), Variant(std::int16_t{123}));
    refresh();
    // Guards the test itself: the first pass must have drawn something, or the empty second pass
    // would prove nothing.
    ASSERT_FALSE(container.writes.empty());
    const auto pictures = platform.records.picturesLoaded.size();

    refresh();

    EXPECT_EQ(container.writes, std::vector<std::string>{});
    EXPECT_EQ(platform.records.picturesLoaded.size(), pictures);
}

TEST_F(Refresh, ReloadOverwritesEditedFieldAndRestoresKeysTenAndEleven)
{
    c.MaschinenNr = 2;
    // Key 10 takes its picture from this entry, whereas key 11 gets the standard exit picture for
    // the resolution.
    c.FooterTasten(10).Bild = "Dravon38\\F10_1280.gif";
    c.EingabeAktiv = true;
    c.Geaendert(22) = true;
    c.Geaendert(4) = true; // a slot without a field is cleared as well
    feld(22).Value(Variant(std::string("5")));

    refresh(false);

    EXPECT_EQ(feld(22).Value(), Variant(202.0));
    // Checks the whole index range, since the flags are cleared for slots with and without a
    // field.
    for (int k = 1; k <= 90; ++k)
        EXPECT_FALSE(c.Geaendert(k)) << k;
    EXPECT_FALSE(c.EingabeAktiv);
    EXPECT_EQ(c.TastenFarbe(10), 0xC0C0C0);
    // The writes expected first, in this order. 12632256 is 0xC0C0C0 in decimal, and text number
    // 1210 is 1000 + 2 * 100 + 10.
    const std::vector<std::string> first = {
        "Fußzeile.TasteFarbe(10)=12632256",
        "Fußzeile.TasteFreigabe(10)=False",
        "Fußzeile.TasteBild(10)=Dravon38\\F10_1280.gif",
        "Fußzeile.TasteBild(11)=Standard\\F_Exit_1280.gif",
        "Fußzeile.TasteNummer(10)=1210",
        "Fußzeile.TasteNummer(11)=1211",
    };
    const std::vector<std::string> footer = writes("Fußzeile.");
    ASSERT_GE(footer.size(), first.size());
    // Only the first six are compared, because releasing the keys at the end of the reload adds
    // further footer writes.
    EXPECT_EQ(std::vector<std::string>(footer.begin(), footer.begin() + 6), first);
    // Fields and keys are released again afterwards.
    EXPECT_TRUE(fusszeile().key(11).enabled);
    EXPECT_EQ(fusszeile().key(10).colour, 0xC0C0C0);
    EXPECT_FALSE(writes("Sollwert(22).Enabled").empty());
}

// One machine number with the text numbers it must give keys 10 and 11, or with the overflow it
// must cause.
struct NummerFall {
    const char* name;
    std::int16_t maschinenNr;
    std::int16_t taste10, taste11; // expected text numbers; 777 means unchanged
    bool ueberlauf;
};

void PrintTo(const NummerFall& f, std::ostream* os)
{
    *os << f.name;
}

class ReloadKeyNumbers : public Refresh, public ::testing::WithParamInterface<NummerFall> {};

TEST_P(ReloadKeyNumbers, AreComputedInSixteenBits)
{
    const NummerFall& f = GetParam();
    // A marker that no case computes, so finding it afterwards shows that the key's number was
    // left alone.
    fusszeile().TasteNummer(10, 777);
    fusszeile().TasteNummer(11, 777);
    c.MaschinenNr = f.maschinenNr;

    refresh(false);

    EXPECT_EQ(fusszeile().key(10).number, f.taste10);
    EXPECT_EQ(fusszeile().key(11).number, f.taste11);
    int overflows = 0;
    // Every report has to name WerteLesen, but only overflows are counted. Two are expected
    // because keys 10 and 11 fail separately: the first failure does not stop the second.
    for (const auto& r : platform.records.reports) {
        EXPECT_EQ(r.prozedur, "WerteLesen");
        overflows += r.nummer == errorNumber::Overflow;
    }
    EXPECT_EQ(overflows, f.ueberlauf ? 2 : 0);
}

// The number is 1000 + 100 * machine + key. Machine 317 gives 32710, which fits, while 318 passes
// 32767. At -328 the final sum of -31790 would fit, but the product -32800 is already below
// -32768, so the limit holds for intermediate results too.
INSTANTIATE_TEST_SUITE_P(Machines, ReloadKeyNumbers,
                         ::testing::Values(NummerFall{"Machine2", 2, 1210, 1211, false},
                                           NummerFall{"Machine317", 317, 32710, 32711, false},
                                           NummerFall{"Machine318Overflows", 318, 777, 777, true},
                                           NummerFall{"MachineMinus327", -327, -31690, -31689, false},
                                           NummerFall{"MachineMinus328Overflows", -328, 777, 777, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, FailedReadLeavesItsFieldAndTheRestGoesOn)
{
    // The first slot of bobbin 3, which is field 20 * 2 + 1 = 41.
    vars().failingReads.insert(bobine(3, "_durchmax>"));
    feld(41).Value(Variant(std::string("old")));
    vars().set(station("_bobine_wechist>"), Variant(std::int16_t{7}));

    refresh();

    EXPECT_EQ(feld(41).Value(), Variant(std::string("old")));
    EXPECT_EQ(feld(42).Value(), Variant(302.0));
    EXPECT_EQ(feld(72).Value(), Variant(412.0));
    // The counter is the last value read, so seeing it proves that the display part ran to its end
    // after the failed setpoint.
    EXPECT_EQ(label(91).Caption(), "7");
    ASSERT_EQ(platform.records.reports.size(), 1u);
    EXPECT_EQ(platform.records.reports[0].prozedur, "WerteLesen");
}

TEST_F(Refresh, NamesFollowAChangedDesignation)
{
    refresh();
    // Variable names have to be built from the current designation on each refresh; names kept
    // from the first pass would still read M1.
    c.MaschinenBez = "M2";
    vars().set(variables::bobbinVariable("M2", 1, "_durchmax>"), Variant(9.0));

    refresh();

    EXPECT_EQ(platform.records.variableReads.front(), variables::bobbinVariable("M2", 1, "_durchmax>"));
    EXPECT_EQ(feld(1).Value(), Variant(9.0));
}

// A raw diameter in tenths and the caption it must produce.
struct TextFall {
    const char* name;
    Variant wert;
    const char* text;
};

void PrintTo(const TextFall& f, std::ostream* os)
{
    *os << f.name;
}

class DiameterText : public Refresh, public ::testing::WithParamInterface<TextFall> {};

TEST_P(DiameterText, ShowsTenthsWithOneDecimal)
{
    // Bobbin 3, whose diameter is shown in label 41; this replaces the 0 set by the fixture.
    vars().set(bobine(3, "_durchist>"), GetParam().wert);
    refresh();
    EXPECT_EQ(label(41).Caption(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, DiameterText,
                         ::testing::Values(TextFall{"Zero", Variant(std::int16_t{0}), "0.0"},
                                           TextFall{"Half", Variant(std::int16_t{5}), "0.5"},
                                           TextFall{"Negative", Variant(std::int16_t{-15}), "-1.5"},
                                           TextFall{"Large", Variant(std::int16_t{1234}), "123.4"},
                                           TextFall{"DoubleRoundsHalfEven", Variant(12.5), "1.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caption already on the label, the number then read, and the writes that must follow.
struct ZahlFall {
    const char* name;
    const char* angezeigt;
    std::int16_t wert;
    std::vector<std::string> writes;
};

void PrintTo(const ZahlFall& f, std::ostream* os)
{
    *os << f.name;
}

class NumberLabel : public Refresh, public ::testing::WithParamInterface<ZahlFall> {};

TEST_P(NumberLabel, IsRewrittenOnlyWhenTheNumberDiffers)
{
    const ZahlFall& f = GetParam();
    // This write is not part of the result, because refresh() clears the records before it reads.
    label(31).Caption(f.angezeigt);
    vars().set(bobine(2, "_pendist>"), Variant(f.wert));

    refresh();

    EXPECT_EQ(writes("Istwert(31)."), f.writes);
}

// Caption and value are compared as numbers, not as text: "12.0" already shows 12 and stays. A
// caption that is no number, such as "x", counts as different and is replaced.
INSTANTIATE_TEST_SUITE_P(Captions, NumberLabel,
                         ::testing::Values(ZahlFall{"SameNumberUntouched", "12", 12, {}},
                                           ZahlFall{"SameNumberOtherSpellingUntouched", "12.0", 12, {}},
                                           ZahlFall{"OtherNumber", "0", 7, {"Istwert(31).Caption=7"}},
                                           ZahlFall{"Negative", "0", -3, {"Istwert(31).Caption=-3"}},
                                           ZahlFall{"NoNumberIsReplaced", "x", 3, {"Istwert(31).Caption=3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of one changer word between two refreshes.
struct WortFall {
    const char* name;
    const char* suffix;
    std::int16_t vorher, nachher;
    std::vector<std::string> writes; // of the second refresh, to changer images and lamps
};

void PrintTo(const WortFall& f, std::ostream* os)
{
    *os << f.name;
}

class ChangerWord : public Refresh, public ::testing::WithParamInterface<WortFall> {};

TEST_P(ChangerWord, ChangeRedrawsOnlyTheBitsThatDiffer)
{
    const WortFall& f = GetParam();
    vars().set(station(f.suffix), Variant(f.vorher));
    // Draws the earlier word and stores it as the remembered state that the second refresh
    // compares against.
    refresh();
    vars().set(station(f.suffix), Variant(f.nachher));

    refresh();

    // Images first, then lamps: the list is joined here and does not reflect the order in which
    // the two groups were drawn.
    std::vector<std::string> w = writes("WechslerIst(");
    for (const std::string& s : writes("Bitfeld("))
        w.push_back(s);
    EXPECT_EQ(w, f.writes);
}

// Bit b of a word drives element b + 1 of its group, and the groups start at images 1, 11 and 21
// and at lamp 1. Going from 5 (101) to 4 (100) changes bit 0 and hides image 1; going from 1 (001)
// to 3 (011) changes bit 1 and shows image 12. A set lamp bit is green, a cleared one red.
INSTANTIATE_TEST_SUITE_P(
    Groups, ChangerWord,
    ::testing::Values(WortFall{"ChainFiveToFour", "_bobine_wechlr>", 5, 4, {"WechslerIst(1).Visible=False"}},
                      WortFall{"SecondChainBitOne", "_bobine_wechou>", 1, 3, {"WechslerIst(12).Visible=True"}},
                      WortFall{"ThirdChainTopBit", "_bobine_wechvz>", 16, 0, {"WechslerIst(25).Visible=False"}},
                      WortFall{"FromMinusOneEveryBit",
                               "_bobine_wechvz>",
                               -1,
                               0,
                               {"WechslerIst(21).Visible=False", "WechslerIst(22).Visible=False",
                                "WechslerIst(23).Visible=False", "WechslerIst(24).Visible=False",
                                "WechslerIst(25).Visible=False"}},
                      WortFall{"LampsSwapTwoBits",
                               "_bobine_wechbit>",
                               1,
                               2,
                               {"Bitfeld(1).Picture=Standard/F_Led_rot_1280.gif",
                                "Bitfeld(2).Picture=Standard/F_Led_gruen_1280.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, FirstWordDrawsEveryBitOfItsGroup)
{
    // 5 is 000101, so images 1 and 3 show. All six are written although -1 has every bit set:
    // comparing bits against the remembered -1 would skip exactly those two, so that state has to
    // mean that the whole group is drawn.
    vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{5}));
    vars().set(station("_bobine_wechbit>"), Variant(std::int16_t{6}));

    refresh();

    EXPECT_EQ(writes("WechslerIst("),
              (std::vector<std::string>{"WechslerIst(1).Visible=True", "WechslerIst(2).Visible=False",
                                        "WechslerIst(3).Visible=True", "WechslerIst(4).Visible=False",
                                        "WechslerIst(5).Visible=False", "WechslerIst(6).Visible=False"}));
    EXPECT_EQ(writes("Bitfeld("), (std::vector<std::string>{"Bitfeld(1).Picture=Standard/F_Led_rot_1280.gif",
                                                            "Bitfeld(2).Picture=Standard/F_Led_gruen_1280.gif",
                                                            "Bitfeld(3).Picture=Standard/F_Led_gruen_1280.gif",
                                                            "Bitfeld(4).Picture=Standard/F_Led_rot_1280.gif",
                                                            "Bitfeld(5).Picture=Standard/F_Led_rot_1280.gif"}));
    // Remembered words sit at 21 to 23 for the three image chains and at 24 for the lamps.
    EXPECT_EQ(c.AlterZustand(21), 5);
    EXPECT_EQ(c.AlterZustand(24), 6);
}

// The remembered state starts at -1 too, so the word looks unchanged and nothing is drawn.
TEST_F(Refresh, FirstReadingOfMinusOneCountsAsAlreadyDrawn)
{
    refresh();

    EXPECT_TRUE(writes("WechslerIst(").empty());
    EXPECT_TRUE(writes("Bitfeld(").empty());
    for (int g = 21; g <= 24; ++g)
        EXPECT_EQ(c.AlterZustand(g), -1) << g;
}

TEST_F(Refresh, WithoutChangerImagesStayWhileLampsAndCounterFollow)
{
    // The flag suppresses the image writes alone. The chain words are still read and remembered,
    // and the five lamps and the counter are drawn as usual.
    c.NoBobbinChanger = true;
    vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{5}));
    vars().set(station("_bobine_wechou>"), Variant(std::int16_t{0}));
    vars().set(station("_bobine_wechbit>"), Variant(std::int16_t{1}));
    vars().set(station("_bobine_wechist>"), Variant(std::int16_t{42}));

    refresh();

    EXPECT_TRUE(writes("WechslerIst(").empty());
    EXPECT_EQ(writes("Bitfeld(").size(), 5u);
    EXPECT_EQ(label(91).Caption(), "42");
    EXPECT_EQ(c.AlterZustand(21), 5); // remembered all the same
    EXPECT_EQ(c.AlterZustand(22), 0);
}

// A word that cannot be read, or that is no 16-bit number, must not be drawn
// from whatever was read before it, nor left looking live: its element is
// drawn unknown, keeps its remembered state, and the next good reading draws
// it whole.
TEST_F(Refresh, UnreadableWordShowsItsElementUnknownUntilTheNextGoodReading)
{
    vars().set(bobine(1, "_durchist>"), Variant(std::int16_t{123}));
    vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{5}));
    // Two kinds of failure in one pass: this read fails outright, while 40000 below is read but
    // exceeds the 16-bit maximum of 32767.
    vars().failingReads.insert(bobine(2, "_durchist>"));
    vars().set(station("_bobine_wechou>"), Variant(std::int32_t{40000}));
    vars().set(station("_bobine_wechvz>"), Variant(std::int16_t{2}));

    refresh();

    EXPECT_EQ(label(1).Caption(), "12.3");
    // Only the state is written; the old caption stays in view.
    EXPECT_EQ(writes("Istwert(21)."), std::vector<std::string>{"Istwert(21).State=Stale"});
    EXPECT_EQ(label(21).Caption(), "0");
    const std::string neutral = "Dravon38/Dravon38_LeGrey_1280.gif";
    // Each image gets the grey picture and is made visible, since an image left hidden could not
    // show that its state is unknown.
    for (int x = 11; x <= 15; ++x)
        EXPECT_EQ(writes("WechslerIst(" + std::to_string(x) + ")"),
                  (std::vector<std::string>{"WechslerIst(" + std::to_string(x) + ").Picture=" + neutral,
                                            "WechslerIst(" + std::to_string(x) + ").Visible=True"}))
            << x;
    EXPECT_EQ(c.AlterZustand(22), -1);
    // One write each, the visibility: this chain was not drawn unknown, so no picture has to be
    // put back.
    for (int x = 21; x <= 25; ++x) // the third chain is drawn from its own word
        EXPECT_EQ(writes("WechslerIst(" + std::to_string(x) + ")").size(), 1u) << x;
    EXPECT_EQ(c.AlterZustand(23), 2);
    ASSERT_EQ(platform.records.reports.size(), 2u);
    EXPECT_EQ(platform.records.reports[0].prozedur, "Werteanzeigen");
    EXPECT_EQ(platform.records.reports[1].nummer, errorNumber::Overflow);

    vars().failingReads.clear();
    vars().set(bobine(2, "_durchist>"), Variant(std::int16_t{77}));
    vars().set(station("_bobine_wechou>"), Variant(std::int16_t{3}));
    refresh();

    // The caption is corrected before the state turns good.
    EXPECT_EQ(writes("Istwert(21)."), (std::vector<std::string>{"Istwert(21).Caption=7.7", "Istwert(21).State=Good"}));
    // The pictures from before the grey look return, here none because these images had no
    // picture. 3 is 00011, so images 11 and 12 show. All five are drawn, whatever the remembered
    // word says. Image 1 matches the prefix too but adds nothing, as its word is unchanged.
    EXPECT_EQ(writes("WechslerIst(1"),
              (std::vector<std::string>{"WechslerIst(11).Picture=(none)", "WechslerIst(11).Visible=True",
                                        "WechslerIst(12).Picture=(none)", "WechslerIst(12).Visible=True",
                                        "WechslerIst(13).Picture=(none)", "WechslerIst(13).Visible=False",
                                        "WechslerIst(14).Picture=(none)", "WechslerIst(14).Visible=False",
                                        "WechslerIst(15).Picture=(none)", "WechslerIst(15).Visible=False"}));
    EXPECT_EQ(c.AlterZustand(22), 3);
}

TEST_F(Refresh, MissingImageIsReportedAndTheOtherBitsAreDrawn)
{
    MemoryContainer sparse;
    // Set before the component is built, so that image 3 is absent from the start.
    sparse.refuseChildren = {"WechslerIst(3)"};
    Dravon38 other{ctx(), sparse};
    other.MaschinenBez = Bez;
    other.Angezeigt = true;
    vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{63}));
    // Building the component without one image may report as well; only the drawing is of interest
    // here.
    platform.records.reports.clear();

    other.Werteanzeigen();

    // 63 has all six bits set, so five writes mean that image 3 alone was skipped. The word is
    // remembered as drawn all the same.
    EXPECT_EQ(sparse.writesOf("WechslerIst(").size(), 5u);
    ASSERT_EQ(platform.records.reports.size(), 1u);
    EXPECT_EQ(platform.records.reports[0].prozedur, "Werteanzeigen");
    EXPECT_EQ(other.AlterZustand(21), 63);
}

} // namespace
