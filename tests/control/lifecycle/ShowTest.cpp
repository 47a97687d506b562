/*
 * Runs the component's show sequence and checks what becomes visible, where the symbols land, what
 * the footer keys carry, and that a single failure does not stop the remaining steps. Each test
 * prepares INI text and variables, runs initialise and show, then reads the control states and the
 * recorded writes, messages and reports. Expected visibility is written as control names separated
 * by blanks; woerter() splits that text into a set and sichtbar() builds the matching set from the
 * design table, so both must spell a control the same way.
 */
#include "Screen.h"

#include "control/ChildDesign.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace dravon38;
using test::Screen;

namespace {

// Creates and shows a component of machine 1 whose Program.ini section holds
// `maschine`; `eigeneIni` is the component's own INI file (none when empty).
class Show : public ::testing::Test {
protected:
    // Variables that differ from the Screen defaults have to be set before this call. The section
    // name is fixed to Machine1, so a test with another machine number must write its own
    // Program.ini and make the two calls itself.
    void show(const std::string& maschine, const std::string& eigeneIni = {})
    {
        s.programIni("[Machine1]\n" + maschine + "\n");
        if (!eigeneIni.empty())
            s.file("Dravon38\\Dravon38.ini", eigeneIni);
        s.c().UserControl_Initialize();
        // Dropping the records between the two calls leaves only the writes and messages of the
        // show itself to compare. Error reports are not cleared here.
        s.container->clearRecords();
        s.records().messages.clear();
        s.c().UserControl_Show();
    }

    // The controls a bobbin configuration decides on that are visible now.
    std::set<std::string> sichtbar()
    {
        std::set<std::string> v;
        // Walking the whole design table, rather than the expected names, also catches a control
        // that is visible but should not be.
        for (const ControlDesign& d : childDesign()) {
            if (!beobachtet(d))
                continue;
            // Spelled as in the expected texts: plain name for a single control, "Sollwert(21)"
            // for an indexed one.
            if (s.child(d.name, d.index).Visible())
                v.insert(d.index < 0 ? d.name : d.name + "(" + std::to_string(d.index) + ")");
        }
        return v;
    }

    // Leaves out controls whose visibility does not depend on the bobbins, so that they need not
    // be listed in each expected set. A control missing here is not checked by Configurations at
    // all.
    static bool beobachtet(const ControlDesign& d)
    {
        if (d.name == "Sollwert" || d.name == "Beschriftung" || d.name == "BobinenPic" || d.name == "BobinenSym1" ||
            d.name == "BobinenSym2" || d.name == "BobinenUeberDecken" || d.name == "PendelUeberDecken" ||
            d.name == "Line1" || d.name == "Line2")
            return true;
        // Istwert(91) belongs to the changer display and is checked in
        // ChangerDisplayReplacesItsCover.
        if (d.name == "Istwert")
            return d.index != 91;
        if (d.name == "BeschriftungIst")
            return d.index == 1 || d.index == 11;
        // Feld(11) and above are the column frames; Feld(3), for example, goes with the changer
        // display.
        if (d.name == "Feld")
            return d.index > 10;
        return false;
    }

    Screen s;
};

// The result is a set, so order, extra blanks and repeated names in the expected text make no
// difference.
std::set<std::string> woerter(const std::string& text)
{
    std::set<std::string> w;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        w.insert(t);
    return w;
}

// Everything a complete bobbin column n shows.
std::string spalte(int n)
{
    // Value and setpoint indexes advance by 20 per column, frames by 10. For n = 2, b is 20, which
    // gives Sollwert(21), (22), (31) and (32), Istwert(21) and (31), and Feld(21) to Feld(23).
    // Each name ends in a blank so that the pieces can simply be joined.
    const int b = (n - 1) * 20;
    auto id = [](const char* name, int k) { return std::string(name) + "(" + std::to_string(k) + ") "; };
    return id("Sollwert", b + 1) + id("Sollwert", b + 2) + id("Istwert", b + 1) + id("Istwert", b + 11) +
           id("Sollwert", b + 11) + id("Sollwert", b + 12) + id("Feld", n * 10 + 1) + id("Feld", n * 10 + 2) +
           id("Feld", n * 10 + 3);
}

// These captions and lines, like the Pendel group below, exist once for all columns. One bobbin
// that needs them is enough to show them: in WithoutBobbinBesideABobbin the first bobbin does not,
// but the second does.
const std::string Durchmesser = "Beschriftung(1) Beschriftung(2) BeschriftungIst(1) Line1 Line2 ";
const std::string Pendel = "BeschriftungIst(11) Beschriftung(11) Beschriftung(12) ";
// The frames of the first column are visible from creation.
const std::string Rahmen1 = "Feld(11) Feld(12) Feld(13) ";

struct BildFall {
    const char* name;
    const char* maschine;
    std::string sichtbar;
};

void PrintTo(const BildFall& f, std::ostream* os)
{
    *os << f.name;
}

class Configurations : public Show, public ::testing::WithParamInterface<BildFall> {};

TEST_P(Configurations, ShowExactlyWhatTheBobbinsNeed)
{
    show(GetParam().maschine);

    // Set equality works in both directions: a control too many fails the case just like one that
    // is missing.
    EXPECT_EQ(sichtbar(), woerter(GetParam().sichtbar));
    // The sequence only shows; the changer cover is the one thing it hides.
    for (const std::string& w : s.container->writes) {
        // Checks the writes and not just the end state, because a control hidden and then shown
        // again would look right at the end.
        if (w.ends_with(".Visible=False")) {
            EXPECT_EQ(w, "BobinenwechslerUeberdecken.Visible=False");
        }
    }
}

// Each expected text is the sum of the column parts and the shared captions. A bobbin without its
// tension arm loses Istwert(11), Sollwert(11) and Sollwert(12) and gets PendelUeberDecken, while
// WithoutBobbin drops the diameter fields and gets BobinenUeberDecken. With OnlyBlank that second
// cover stays away and Beschriftung(3) appears, but Sollwert(3) still needs the blank length key.
// Keys of a bobbin that is not present have no effect.
INSTANTIATE_TEST_SUITE_P(
    Bobbins, Configurations,
    ::testing::Values(
        BildFall{"OneBobbin", "Bobbin1=TRUE", spalte(1) + Durchmesser + Pendel},
        BildFall{"TwoBobbins", "Bobbin1=TRUE\nBobbin2=TRUE", spalte(1) + spalte(2) + Durchmesser + Pendel},
        BildFall{"ThreeBobbins", "Bobbin1=TRUE\nBobbin2=TRUE\nBobbin3=TRUE",
                 spalte(1) + spalte(2) + spalte(3) + Durchmesser + Pendel},
        BildFall{"FourBobbins", "Bobbin1=TRUE\nBobbin2=TRUE\nBobbin3=TRUE\nBobbin4=TRUE",
                 spalte(1) + spalte(2) + spalte(3) + spalte(4) + Durchmesser + Pendel},
        BildFall{"OnlyThirdBobbin", "Bobbin3=TRUE", Rahmen1 + spalte(3) + Durchmesser + Pendel},
        BildFall{"NoBobbin", "", Rahmen1 + "PendelUeberDecken"},
        BildFall{"AbsentBobbinIgnoresItsKeys", "Bobbin1=FALSE\nBobbinWithBlankLenght1=TRUE\nBobbinSym1=1\nBobbin2=TRUE",
                 Rahmen1 + spalte(2) + Durchmesser + Pendel},
        BildFall{"BlankLength", "Bobbin1=TRUE\nBobbinWithBlankLenght1=TRUE",
                 spalte(1) + Durchmesser + Pendel + "Sollwert(3) Beschriftung(3)"},
        BildFall{"WithoutBobbin", "Bobbin1=TRUE\nWithoutBobbin1=TRUE",
                 Rahmen1 + "Istwert(11) Sollwert(11) Sollwert(12) BobinenUeberDecken " + Pendel},
        BildFall{"WithoutBobbinBesideABobbin", "Bobbin1=TRUE\nWithoutBobbin1=TRUE\nBobbin2=TRUE",
                 "Istwert(11) Sollwert(11) Sollwert(12) BobinenUeberDecken " + spalte(1 + 1) + Rahmen1 + Durchmesser +
                     Pendel},
        BildFall{"OnlyBlank", "Bobbin1=TRUE\nWithoutBobbin1=TRUE\nOnlyBlank1=TRUE\nBobbinWithBlankLenght1=TRUE",
                 Rahmen1 + "Sollwert(3) Istwert(11) Sollwert(11) Sollwert(12) Beschriftung(3) " + Pendel},
        BildFall{"OnlyBlankWithoutBlankLength", "Bobbin1=TRUE\nWithoutBobbin1=TRUE\nOnlyBlank1=TRUE",
                 Rahmen1 + "Istwert(11) Sollwert(11) Sollwert(12) Beschriftung(3) " + Pendel},
        BildFall{"WithoutTensionArm", "Bobbin1=TRUE\nWithoutTensionArm1=TRUE",
                 Rahmen1 + "Sollwert(1) Sollwert(2) Istwert(1) PendelUeberDecken " + Durchmesser},
        BildFall{"WithoutSplicePosition", "Bobbin1=TRUE\nTensionArmWithoutSplicePosition1=TRUE",
                 Rahmen1 + "Sollwert(1) Sollwert(2) Istwert(1) Istwert(11) Sollwert(11) " + Durchmesser +
                     "BeschriftungIst(11) Beschriftung(11)"},
        BildFall{"SplicePositionOnTheOtherBobbin", "Bobbin1=TRUE\nTensionArmWithoutSplicePosition1=TRUE\nBobbin2=TRUE",
                 Rahmen1 + "Sollwert(1) Sollwert(2) Istwert(1) Istwert(11) Sollwert(11) " + spalte(2) + Durchmesser +
                     Pendel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Show, ChangerDisplayReplacesItsCover)
{
    // No NoBobbinChanger key is given, so the changer counts as present.
    show("Bobbin1=TRUE");

    EXPECT_FALSE(s.child("BobinenwechslerUeberdecken").Visible());
    EXPECT_TRUE(s.child("Feld", 3).Visible());
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(s.child("Bitfeld", k).Visible()) << k;
        EXPECT_TRUE(s.child("BeschriftungIst", 80 + k).Visible()) << k;
    }
    EXPECT_TRUE(s.child("Istwert", 91).Visible());
    EXPECT_TRUE(s.child("BeschriftungIst", 91).Visible());
    // Comparing the whole list also proves that the edge is written just once.
    EXPECT_EQ(s.container->writesOf("Feld(13).Rand"), std::vector<std::string>{"Feld(13).Rand=False"});
}

TEST_F(Show, WithoutChangerTheCoverStaysAndTheFramesGetTheirEdge)
{
    show("NoBobbinChanger=TRUE\nBobbin1=TRUE");

    EXPECT_TRUE(s.child("BobinenwechslerUeberdecken").Visible());
    // The cover is visible from creation, so the show must not touch any of its properties.
    EXPECT_TRUE(s.container->writesOf("BobinenwechslerUeberdecken.").empty());
    EXPECT_FALSE(s.child("Feld", 3).Visible());
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(s.child("Bitfeld", k).Visible()) << k;
    // The third frame of each of the four columns gets the edge, even though only bobbin 1 is
    // configured.
    for (int f : {13, 23, 33, 43})
        EXPECT_TRUE(s.child<MemoryFeld>("Feld", f).Rand()) << f;
}

struct SymbolFall {
    const char* name;
    const char* maschine;
    bool bobbinBild, materialBild; // picture files exist
    bool sym1, sym2, kasten;       // visible
    // Expected positions in twips, relative to the picture box. Values ending in .5 can be
    // compared exactly because a binary float holds them without rounding.
    Twips links1, oben1, links2, oben2;
};

void PrintTo(const SymbolFall& f, std::ostream* os)
{
    *os << f.name;
}

class Symbols : public Show, public ::testing::WithParamInterface<SymbolFall> {};

// The picture box is 2700 x 1650 twips; a loaded symbol is 10 pixels (150
// twips) square, a missing one keeps its design size (900 x 975 and 855 x 945).
TEST_P(Symbols, AreCentredOrSplitIntoThreeGaps)
{
    const SymbolFall& f = GetParam();
    // The file names carry the symbol numbers 1 and 2 used in the cases and the default resolution
    // 1280; a case with other numbers would not find these files.
    if (f.bobbinBild)
        s.file("Dravon38\\Dravon38_BobbinSymbol_1_1280.gif");
    if (f.materialBild)
        s.file("Standard\\Material_2_1280.gif");

    show(std::string("Bobbin1=TRUE\n") + f.maschine);

    const Control& sym1 = s.child("BobinenSym1", 1);
    const Control& sym2 = s.child("BobinenSym2", 1);
    EXPECT_EQ(sym1.Visible(), f.sym1);
    EXPECT_EQ(sym2.Visible(), f.sym2);
    EXPECT_EQ(s.child("BobinenPic", 1).Visible(), f.kasten);
    EXPECT_EQ(sym1.Left(), f.links1);
    EXPECT_EQ(sym1.Top(), f.oben1);
    EXPECT_EQ(sym2.Left(), f.links2);
    EXPECT_EQ(sym2.Top(), f.oben2);
}

// Both symbols: (2700 - 2 * 150) / 3 = 800 per gap, so the lefts are 800 and 800 + 150 + 800 =
// 1750, and the top is (1650 - 150) / 2 = 750. One symbol alone is centred at (2700 - 150) / 2 =
// 1275. Its hidden partner keeps its design left but is still centred vertically, for example
// (1650 - 945) / 2 = 352.5. Without a picture file the design size counts: (2700 - 900) / 2 = 900.
// With no symbol at all, both stay at their design positions.
INSTANTIATE_TEST_SUITE_P(Arrangements, Symbols,
                         ::testing::Values(SymbolFall{"BothSymbols", "BobbinSym1=1\nBobbinMaterialSym1=2", true, true,
                                                      true, true, true, 800, 750, 1750, 750},
                                           SymbolFall{"BobbinSymbolOnly", "BobbinSym1=1", true, false, true, false,
                                                      true, 1275, 750, 1380, 352.5f},
                                           SymbolFall{"MaterialSymbolOnly", "BobbinMaterialSym1=2", false, true, false,
                                                      true, true, 135, 337.5f, 1275, 750},
                                           SymbolFall{"MissingPictureIsStillShownAndArranged", "BobbinSym1=1", false,
                                                      false, true, false, true, 900, 337.5f, 1380, 352.5f},
                                           SymbolFall{"NoSymbol", "BobbinSym1=0\nBobbinMaterialSym1=-1", false, false,
                                                      false, false, false, 135, 345, 1380, 390}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Show, SymbolPicturesComeFromTheirFolders)
{
    show("Bobbin1=TRUE\nBobbinSym1=2\nBobbinMaterialSym1=7");

    // None of these files exist, so the messages reveal the full paths that were tried. The
    // comparison also fixes their order and rules out further messages.
    EXPECT_EQ(s.records().messages,
              (std::vector<std::string>{
                  "Section [Footer] or Entry 'F3' in file '" + s.path("Dravon38\\Dravon38.ini") + "' not found",
                  "Picture '" + s.path("Dravon38\\Dravon38_BobbinSymbol_2_1280.gif") + "' can not be loaded !",
                  "Picture '" + s.path("Standard\\Material_7_1280.gif") + "' can not be loaded !",
                  "File '" + s.path("Dravon38\\Dravon38.mdb") + "' can not be loaded !",
              }));
}

// Each entry covers a variation: F2 has a lower-case true and blanks around its name, F4 and F6
// are absent, F7 is released with an empty name, and F8 has a picture but is not released.
const char* const EigeneIni = "[Machine1]\n"
                              "F1=TRUE\nF2=true\nF3=TRUE\nF5=TRUE\nF7=TRUE\nF9=TRUE\nF10=TRUE\nF8=no\n"
                              "[Footer]\n"
                              "F1=Standard\\one.gif\nF2=  two.gif  \nF3=Standard\\F_pass\nF5=Standard\\five.gif\n"
                              "F7=\nF8=Standard\\eight.gif\nF9=Standard\\nine.gif\nF10=Standard\\ten.gif\n";

TEST_F(Show, FooterKeysComeFromTheOwnIniFile)
{
    show("Bobbin1=TRUE", EigeneIni);

    const Dravon38& c = s.c();
    EXPECT_EQ(c.FooterTasten(1).Bild, "Standard\\one.gif");
    // The name from the INI file is completed with the access level, 3 by default here, and the
    // resolution.
    EXPECT_EQ(c.FooterTasten(3).Bild, "Standard\\F_pass3_1280.gif");
    EXPECT_EQ(c.FooterTasten(4).Bild, "Standard\\empty_1280.gif");
    EXPECT_FALSE(c.FooterTasten(8).Freigegeben);
    // A key that is not released gets the empty picture, even though the INI file names one for
    // it.
    EXPECT_EQ(c.FooterTasten(8).Bild, "Standard\\empty_1280.gif");
    MemoryFusszeile& f = s.footer();
    EXPECT_EQ(f.key(1).picture, "Standard\\one.gif");
    EXPECT_EQ(f.key(2).picture, "two.gif");
    EXPECT_EQ(f.key(3).picture, "Standard\\F_pass3_1280.gif");
    for (int n : {1, 2, 3, 5, 10})
        EXPECT_TRUE(f.key(n).enabled) << n;
    EXPECT_EQ(f.key(10).picture, "Standard\\ten.gif");
    // Keys 5 and 9 get no picture here; key 7 has an empty name and is left alone.
    EXPECT_TRUE(s.container->writesOf("Fußzeile.TasteBild(5)").empty());
    EXPECT_TRUE(s.container->writesOf("Fußzeile.TasteBild(7)").empty());
    EXPECT_TRUE(s.container->writesOf("Fußzeile.TasteBild(9)").empty());
    EXPECT_TRUE(f.key(7).enabled); // the release enables it all the same
    // For machine 1 the numbers run from 1101 to 1110, and key 11 continues the row with 1111.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(f.key(n).number, 1100 + n) << n;
    EXPECT_EQ(f.key(11).picture, "Standard\\F_Exit_1280.gif");
    EXPECT_TRUE(f.key(11).enabled);
    EXPECT_EQ(f.key(11).number, 1111);
    // All footer entries that are needed can be found, so the message about F3 must not appear
    // this time.
    for (const std::string& m : s.records().messages)
        EXPECT_EQ(m.find("Footer"), std::string::npos) << m;
}

TEST_F(Show, MissingOwnIniMeansNoKeysAndOneMessageForKeyThree)
{
    s.set(variables::AccessLevel, Variant(std::int16_t{2}));
    show("Bobbin1=TRUE");

    for (int n = 1; n <= 10; ++n) {
        EXPECT_FALSE(s.c().FooterTasten(n).Freigegeben) << n;
        // Key 3 still gets its suffix although no name was found: an empty name, level 2 and the
        // resolution make "2_1280.gif".
        EXPECT_EQ(s.c().FooterTasten(n).Bild, n == 3 ? "2_1280.gif" : "Standard\\empty_1280.gif") << n;
    }
    // Only messages that mention an INI file count here; other missing files, such as the
    // database, bring messages of their own.
    std::vector<std::string> ini;
    for (const std::string& m : s.records().messages)
        if (m.find(".ini") != std::string::npos)
            ini.push_back(m);
    EXPECT_EQ(ini, std::vector<std::string>{"Section [Footer] or Entry 'F3' in file '" +
                                            s.path("Dravon38\\Dravon38.ini") + "' not found"});
}

struct TasteFall {
    const char* name;
    std::int16_t stufe, maschinen;
    // Listed as key 4 first, then key 9, whatever the order in which the show wrote them.
    std::vector<std::string> bilder; // picture writes of keys 4 and 9
};

void PrintTo(const TasteFall& f, std::ostream* os)
{
    *os << f.name;
}

class KeysFourAndNine : public Show, public ::testing::WithParamInterface<TasteFall> {};

TEST_P(KeysFourAndNine, FollowAccessLevelAndMachineCount)
{
    s.set(variables::AccessLevel, Variant(GetParam().stufe));
    s.set(variables::MachineCount, Variant(GetParam().maschinen));

    // This INI file releases key 9 but has no entry for key 4, so a picture on key 4 can only come
    // from the access level.
    show("Bobbin1=TRUE", EigeneIni);

    std::vector<std::string> bilder = s.container->writesOf("Fußzeile.TasteBild(4)");
    for (const std::string& w : s.container->writesOf("Fußzeile.TasteBild(9)"))
        bilder.push_back(w);
    EXPECT_EQ(bilder, GetParam().bilder);
}

// Key 4 gets its picture at level 5 but not at 6 or 3, and it is written twice during one show,
// which the list comparison fixes as well. Key 9 is written only when there is more than one
// machine; its picture name contains the designation of the current machine, M1.
INSTANTIATE_TEST_SUITE_P(Rules, KeysFourAndNine,
                         ::testing::Values(TasteFall{"LevelSixOneMachine", 6, 1, {}},
                                           TasteFall{"LevelFiveGetsTheEnginePicture",
                                                     5,
                                                     1,
                                                     {"Fußzeile.TasteBild(4)=Standard\\F_engine_1280.gif",
                                                      "Fußzeile.TasteBild(4)=Standard\\F_engine_1280.gif"}},
                                           TasteFall{"TwoMachinesGetTheMachineSymbol",
                                                     3,
                                                     2,
                                                     {"Fußzeile.TasteBild(9)=Standard\\Machinesymbol_M1_1280.gif"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Show, MachineNumberOutOfRangeLeavesKeyNumbersAndTheRestRuns)
{
    // 400 itself fits into 16 bits, but the key numbers derived from it do not.
    s.set(variables::CurrentMachine, Variant(std::int16_t{400}));
    s.set(variables::machineDesignation(400), Variant(std::string("M400")));
    s.programIni("[Machine400]\nBobbin1=TRUE\n");
    s.c().UserControl_Initialize();
    // Reports from initialising are dropped so that the count below belongs to the show alone.
    s.records().reports.clear();

    s.c().UserControl_Show();

    EXPECT_EQ(s.footer().key(1).number, 0);
    EXPECT_EQ(s.footer().key(11).number, 0);
    int ueberlauf = 0;
    for (const auto& r : s.records().reports)
        ueberlauf += r.prozedur == "UserControl_Show" && r.nummer == errorNumber::Overflow;
    // One report for each of the eleven keys: the failure of one number does not end the loop over
    // the others.
    EXPECT_EQ(ueberlauf, 11);
    EXPECT_TRUE(s.child("Sollwert", 1).Visible());
    EXPECT_TRUE(s.timer().Enabled());
}

TEST_F(Show, MissingFooterStillShowsTheScreenAndStartsTheRefresh)
{
    // The fixture's own screen is already built on a complete container. The refusal has to be in
    // place before the component is created, so this test makes a second screen and hands it a
    // prepared container.
    Screen ohne{1280, [] {
                    auto c = std::make_unique<MemoryContainer>();
                    c->refuseChildren = {"Fußzeile"};
                    return c;
                }()};
    ohne.programIni("[Machine1]\nBobbin1=TRUE\n");
    ohne.c().UserControl_Initialize();

    ohne.c().UserControl_Show();

    EXPECT_TRUE(ohne.child("Sollwert", 1).Visible());
    EXPECT_TRUE(ohne.c().Angezeigt);
    // The timer is enabled at the very end of the show, so this also proves that the sequence ran
    // through without the footer.
    EXPECT_TRUE(ohne.timer().Enabled());
}

} // namespace
