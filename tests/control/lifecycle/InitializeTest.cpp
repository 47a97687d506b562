/*
 * Checks the creation of the component: what UserControl_Initialize takes from the variables and
 * Program.ini, and where it puts the child controls at each resolution. A test prepares files,
 * variables or a special container in a Screen, calls UserControl_Initialize and then looks at
 * members, children and recordings; the preparation has to come first, because the call reads it.
 * Positions are compared with the design table, with twips worked out by hand or, for other pixel
 * densities, with a second screen at 15 twips per pixel. Failures are expected as reports, while
 * the remaining steps still run.
 */
#include "Screen.h"

#include "control/ChildDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace dravon38;
using test::Screen;

namespace {

// Bobbin i's configuration members in one line: present, tension arm
// without splice position, blank length, symbol, material symbol, without
// bobbin, without tension arm, only blank.
std::string konfiguration(const Dravon38& c, int i)
{
    auto b = [](bool v) { return v ? "1" : "0"; };
    // The first piece must be a std::string; adding two plain character pointers would not
    // compile.
    return std::string(b(c.Bobbin(i))) + " " + b(c.TensionArmWithoutSplicePosition(i)) + " " +
           b(c.BobbinWithBlankLenght(i)) + " " + std::to_string(c.BobbinSym(i)) + " " +
           std::to_string(c.BobbinMaterialSym(i)) + " " + b(c.WithoutBobbin(i)) + " " + b(c.WithoutTensionArm(i)) +
           " " + b(c.OnlyBlank(i));
}

// An absent bobbin has 0 for its symbols too. A present one without symbol keys has -1, so the two
// states cannot be confused.
constexpr const char* Absent = "0 0 0 0 0 0 0 0";

// One Program.ini text with the members expected from it. Entry 0 of bobbins belongs to bobbin 1.
struct IniFall {
    const char* name;
    const char* ini;
    bool noChanger;
    std::array<const char*, 4> bobbins;
};

// Shows the case by name in failure output instead of dumping the bytes of the struct.
void PrintTo(const IniFall& f, std::ostream* os)
{
    *os << f.name;
}

class Configuration : public ::testing::TestWithParam<IniFall> {};

// Every case runs as machine 1, so only keys under [Machine1] count; a section for machine 2
// leaves the defaults.
TEST_P(Configuration, IsReadFromTheMachineSection)
{
    const IniFall& f = GetParam();
    Screen s;
    // Has to be written before UserControl_Initialize, which reads the file.
    s.programIni(f.ini);

    s.c().UserControl_Initialize();

    EXPECT_EQ(s.c().NoBobbinChanger, f.noChanger);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(konfiguration(s.c(), i), f.bobbins[static_cast<std::size_t>(i - 1)]) << "bobbin " << i;
    // Other boxes are allowed here; one that names Program.ini would mean that a readable file was
    // complained about.
    for (const std::string& m : s.records().messages)
        EXPECT_EQ(m.find("Program.ini"), std::string::npos) << m;
}

// Only the word TRUE counts as true, in any letter case: 1, -1 and yes leave a bobbin absent. A
// bobbin's further keys matter once the bobbin itself is TRUE. Numbers may be binary, so 0b10
// gives symbol 2.
INSTANTIATE_TEST_SUITE_P(
    ProgramIni, Configuration,
    ::testing::Values(
        IniFall{"NoMachineSection",
                "[Machine2]\nBobbin1=TRUE\nNoBobbinChanger=TRUE\n",
                false,
                {Absent, Absent, Absent, Absent}},
        IniFall{"PresentBobbinWithoutFurtherKeys",
                "[Machine1]\nBobbin3=TRUE\n",
                false,
                {Absent, Absent, "1 0 0 -1 -1 0 0 0", Absent}},
        IniFall{"ExampleSection",
                "[Machine1]\nNoBobbinChanger=FALSE\nBobbin1=TRUE\nBobbin2=TRUE\nBobbinSym1=1\nBobbinMaterialSym1=2\n"
                "WithoutTensionArm2=TRUE\n",
                false,
                {"1 0 0 1 2 0 0 0", "1 0 0 -1 -1 0 1 0", Absent, Absent}},
        IniFall{"TrueInAnyLetterCase",
                "[Machine1]\nNoBobbinChanger=true\nBobbin1=True\nOnlyBlank1=tRuE\nWithoutBobbin1=TRUE\n"
                "TensionArmWithoutSplicePosition1=TRUE\nBobbinWithBlankLenght1=TRUE\nBobbinSym1=4\n",
                true,
                {"1 1 1 4 -1 1 0 1", Absent, Absent, Absent}},
        IniFall{"OtherWordsAreFalse",
                "[Machine1]\nBobbin1=1\nBobbin2=yes\nBobbin3=-1\nBobbin4=TRUE\nOnlyBlank4=no\n",
                false,
                {Absent, Absent, Absent, "1 0 0 -1 -1 0 0 0"}},
        // Files of old tools: lone CR line ends, a Ctrl-Z as the end-of-file mark.
        IniFall{"LoneCrLineEnds",
                "[Machine1]\rBobbin3=TRUE\rBobbinSym3=0b10\r",
                false,
                {Absent, Absent, "1 0 0 2 -1 0 0 0", Absent}},
        IniFall{"CtrlZAfterTheLastValue",
                "[Machine1]\r\nBobbin1=TRUE\x1A",
                false,
                {"1 0 0 -1 -1 0 0 0", Absent, Absent, Absent}},
        IniFall{"AbsentBobbinKeepsItsKeysUnread",
                "[Machine1]\nBobbin2=FALSE\nBobbinSym2=5\nWithoutBobbin2=TRUE\n",
                false,
                {Absent, Absent, Absent, Absent}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Initialize, ProgramIniAboveOneMebibyteIsReportedOnceAndReadsAsMissing)
{
    Screen s;
    // The valid keys stand at the very start, so a reader that simply cut the file at the limit
    // would still find them and fail the checks below.
    std::string ini = "[Machine1]\r\nNoBobbinChanger=TRUE\r\nBobbin1=TRUE\r\n";
    // One mebibyte of filler on top of the lines above puts the file just over the limit.
    ini.append(1024 * 1024, ';');
    s.programIni(ini);

    s.c().UserControl_Initialize();

    EXPECT_FALSE(s.c().NoBobbinChanger);
    EXPECT_EQ(konfiguration(s.c(), 1), Absent);
    // Other reports may occur during creation, so those about this file are picked out by their
    // text.
    std::vector<test::Report> reports;
    for (const auto& r : s.records().reports)
        if (r.beschreibung.find("Program.ini") != std::string::npos)
            reports.push_back(r);
    // An ASSERT, because the lines below access reports[0].
    ASSERT_EQ(reports.size(), 1u) << "one report per creation, not one per key";
    // The report comes from the boolean reader even though symbols are read as numbers: the first
    // read finds the file too large, and later ones stay quiet.
    EXPECT_EQ(reports[0].prozedur, "LoadIniBoolean");
    EXPECT_EQ(reports[0].nummer, 75);
    EXPECT_NE(reports[0].beschreibung.find(s.path("Parameter\\Program.ini")), std::string::npos);

    // The next creation reads the file again and sees it mended.
    s.programIni("[Machine1]\r\nBobbin1=TRUE\r\n");
    // The new component is built before the assignment destroys the old one, so for a moment both
    // exist on the same container.
    s.component = std::make_unique<Dravon38>(s.platform.context(), *s.container);
    s.c().UserControl_Initialize();
    EXPECT_EQ(konfiguration(s.c(), 1), "1 0 0 -1 -1 0 0 0");
}

// Starts from a state in which everything to be reset is set the other way, so that a reset left
// out would be noticed.
TEST(Initialize, TakesIdentityAndAccessLevelAndResetsTheEditState)
{
    Screen s;
    s.set(variables::CurrentMachine, Variant(std::int16_t{2}));
    s.set(variables::machineDesignation(2), Variant(std::string("Wrapper B")));
    s.set(variables::AccessLevel, Variant(std::int16_t{5}));
    s.platform.bedienungErlaubt = 0;
    // All three flags begin as true; creation has to clear them.
    s.c().EingabeAktiv = s.c().Taste4Aktiv = s.c().AenderungOffen = true;
    s.child<MemoryEingabemaske>("Eingabemaske").Aktiv(true);
    // Clears the trace of the Aktiv(true) above, so that entry 0 for each dialog comes from
    // creation.
    s.container->clearRecords();

    s.c().UserControl_Initialize();

    const Dravon38& c = s.c();
    EXPECT_EQ(c.OcxName, "Dravon38");
    // Index 0 matters: the component's name goes out before any other variable is written.
    EXPECT_EQ(s.records().variableWrites.at(0),
              (std::pair<std::string, std::string>{"Ch-1.intern<.ocxname>", "Dravon38"}));
    EXPECT_EQ(c.MaschinenNr, 2);
    EXPECT_EQ(c.MaschinenBez, "Wrapper B");
    EXPECT_EQ(c.PasswortStufe, 5);
    EXPECT_EQ(c.BedienFreigabe, 0);
    EXPECT_FALSE(c.EingabeAktiv || c.Taste4Aktiv || c.AenderungOffen);
    // Closing is the first thing done to each dialog, ahead of any placing.
    for (const char* dialog : {"Eingabemaske", "IniEingabe"})
        EXPECT_EQ(s.container->writesOf(std::string(dialog) + ".").at(0), std::string(dialog) + ".Aktiv=False");
    EXPECT_FALSE(s.child("Eingabemaske").Visible());
    EXPECT_FALSE(s.child("IniEingabe").Visible());
    // The key contains the designation that was read, so this label shows that MaschinenBez was
    // known before the labels were set.
    EXPECT_EQ(s.child<MemoryIndex>("BeschriftungIst", 83).TextKey(), "@Dravon38.Wrapper B.3");
    // Creation leaves the cycle timer off.
    EXPECT_FALSE(s.timer().Enabled());
    for (Farbe f : c.TastenFarbe)
        EXPECT_EQ(f, 0xC0C0C0);
    for (std::int16_t z : c.AlterZustand)
        EXPECT_EQ(z, -1);
    EXPECT_TRUE(s.records().reports.empty());
}

// A failed read counts as 0 and does not end creation: the designation and the ini section are
// then looked up for machine 0.
TEST(Initialize, FailedReadsLeaveMachineZeroAndLevelZeroAndTheRestRuns)
{
    Screen s;
    s.platform.variables.failingReads = {std::string(variables::CurrentMachine), std::string(variables::AccessLevel)};
    // Data for machine 0 is provided on purpose. Finding "M0" and bobbin 1 proves that the later
    // steps ran with the number 0 and were not skipped.
    s.set(variables::machineDesignation(0), Variant(std::string("M0")));
    s.programIni("[Machine0]\nBobbin1=TRUE\n");

    s.c().UserControl_Initialize();

    EXPECT_EQ(s.c().MaschinenNr, 0);
    EXPECT_EQ(s.c().MaschinenBez, "M0");
    EXPECT_TRUE(s.c().Bobbin(1));
    EXPECT_EQ(s.c().PasswortStufe, 0);
    // One report for each of the two failed reads, and none from the steps that follow.
    EXPECT_EQ(s.records().procedures(), (std::vector<std::string>{"UserControl_Initialize", "UserControl_Initialize"}));
    EXPECT_EQ(s.child("Istwert", 91).Top(), 13095); // placing went on
}

// Both components share one platform but have their own containers. The name is written per
// creation, not once per program.
TEST(Initialize, SecondInstancePublishesItsNameAgain)
{
    Screen s;
    s.c().UserControl_Initialize();
    MemoryContainer zweiter;
    Dravon38 noch{s.platform.context(), zweiter};

    noch.UserControl_Initialize();

    int writes = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& [name, value] : s.records().variableWrites)
        writes += name == "Ch-1.intern<.ocxname>";
    EXPECT_EQ(writes, 2);
}

TEST(Initialize, MissingChildIsReportedAndEveryOtherIsPlaced)
{
    auto container = std::make_unique<MemoryContainer>();
    // Set before Screen takes over the container, so the two children are refused from the start.
    container->refuseChildren = {"Fußzeile", "Feld(12)"};
    Screen s{800, std::move(container)};
    // Drops what building the Screen has reported, so that the reports below come from the call
    // under test.
    s.records().reports.clear();

    s.c().UserControl_Initialize();

    EXPECT_FALSE(s.records().reports.empty());
    // Whatever touches a missing child is reported under the one procedure name.
    for (const auto& r : s.records().reports)
        EXPECT_EQ(r.prozedur, "UserControl_Initialize");
    // 800 pixels of 15 twips. Header, a field of the last bobbin and a line stand for the children
    // that are still placed.
    EXPECT_EQ(s.child("Header").Width(), 12000);
    EXPECT_EQ(s.child("Feld", 43).Left(), 10050); // Int((7350 + 3 x 2910) x 0.625 / 15) x 15
    EXPECT_EQ(s.child<MemoryLine>("Line2").Y2(), 3045);
}

// Where a control is after creation at the design resolution on a screen of
// 15 twips per pixel: exactly its design rectangle.
TEST(Initialize, DesignResolutionKeepsEveryDesignRectangle)
{
    Screen s{1280};
    s.c().UserControl_Initialize();

    for (const ControlDesign& d : childDesign()) {
        using Kind = ControlDesign::Kind;
        // The timer and the language selection are left out, and lines have end points instead of
        // a rectangle; the Lines test covers those.
        if (d.kind == Kind::Timer || d.kind == Kind::LangSelect || d.kind == Kind::Line)
            continue;
        const Control& k = s.child(d.name, d.index);
        const std::string id = d.name + "(" + std::to_string(d.index) + ")";
        EXPECT_EQ(k.Left(), d.left) << id;
        EXPECT_EQ(k.Top(), d.top) << id;
        EXPECT_EQ(k.Width(), d.width) << id;
        EXPECT_EQ(k.Height(), d.height) << id;
    }
    // 1280 * 15 = 19200 twips wide and 1024 * 15 = 15360 high.
    EXPECT_EQ(s.container->Width(), 19200);
    EXPECT_EQ(s.container->Height(), 15360);
    EXPECT_EQ(s.child<MemoryIndex>("Beschriftung", 1).FontClass(), "LSU18");
    EXPECT_EQ(s.child<MemoryVarIn>("Sollwert", 1).FontSize(), 16);
}

// Pixels of every child, the lines and the component itself after creation,
// as a container shows them (to the nearest pixel).
std::map<std::string, std::array<long, 4>> pixelRectangles(Screen& s, float twipsPerPixel)
{
    using Kind = ControlDesign::Kind;
    // The key joins name and index, as in "Feld(43)", because the elements of a control array
    // share their name.
    std::map<std::string, std::array<long, 4>> r;
    // Rounds to the nearest pixel, so a twip value slightly off a pixel boundary still counts as
    // the same pixel.
    const auto px = [&](Twips t) { return std::lround(t / twipsPerPixel); };
    for (const ControlDesign& d : childDesign()) {
        const std::string id = d.name + "(" + std::to_string(d.index) + ")";
        if (d.kind == Kind::Line) {
            const auto& l = s.child<MemoryLine>(d.name, d.index);
            // For a line the four numbers are its two end points, not position and size.
            r[id] = {px(l.X1()), px(l.Y1()), px(l.X2()), px(l.Y2())};
        } else if (d.kind != Kind::Timer && d.kind != Kind::LangSelect) {
            const Control& k = s.child(d.name, d.index);
            r[id] = {px(k.Left()), px(k.Top()), px(k.Width()), px(k.Height())};
        }
    }
    // The component has no position of its own here; the two zeros just fill the array.
    r["Dravon38"] = {0, 0, px(s.container->Width()), px(s.container->Height())};
    return r;
}

struct Dichte {
    std::int16_t resolution;
    float twipsPerPixel;
};

// The same resolution is created twice, once at 15 twips per pixel and once at another density.
// Twips differ between the two, pixels must not: 800 pixels are 12000 twips at 15 and 9600 at 12.
class AnyDensity : public ::testing::TestWithParam<Dichte> {};

TEST_P(AnyDensity, GivesEveryChildThePixelsOfFifteenTwipsPerPixel)
{
    const Dichte& d = GetParam();
    Screen classic{d.resolution};
    classic.c().UserControl_Initialize();
    // The density belongs to the container, the resolution to the screen, so one can change while
    // the other stays.
    Screen other{d.resolution, std::make_unique<MemoryContainer>(d.twipsPerPixel, d.twipsPerPixel)};
    other.c().UserControl_Initialize();

    const auto expected = pixelRectangles(classic, 15);
    const auto actual = pixelRectangles(other, d.twipsPerPixel);
    // Equal sizes, together with at() below, which throws for an unknown name, make sure that both
    // maps hold the same controls.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [id, rect] : expected)
        EXPECT_EQ(actual.at(id), rect) << id;
    // An absolute check: comparing the two screens would not notice a mistake that both make
    // alike.
    EXPECT_EQ(expected.at("Dravon38")[2], d.resolution);
    // Another density must not add failures or hide them.
    EXPECT_EQ(other.records().reports.size(), classic.records().reports.size());
}

INSTANTIATE_TEST_SUITE_P(Resolutions, AnyDensity,
                         ::testing::Values(Dichte{800, 12}, Dichte{1024, 12}, Dichte{1280, 12}, Dichte{800, 10},
                                           Dichte{1024, 20}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores. The cast to
                             // int avoids the decimal point that to_string would give for a float.
                             return std::to_string(info.param.resolution) + "At" +
                                    std::to_string(static_cast<int>(info.param.twipsPerPixel)) + "TwipsPerPixel";
                         });

struct LinienFall {
    const char* name;
    std::int16_t resolution;
    // Twips on a screen of 15 twips per pixel.
    std::array<Twips, 4> linie1, linie2; // x1, y1, x2, y2
};

void PrintTo(const LinienFall& f, std::ostream* os)
{
    *os << f.name;
}

class Lines : public ::testing::TestWithParam<LinienFall> {};

// At 800 the marks get fixed coordinates; at 1024 they are scaled like the rows
// they mark (Int(twips x factor / 15) pixels), not left at their design twips.
TEST_P(Lines, MarkTheirRowsAtEveryResolution)
{
    const LinienFall& f = GetParam();
    Screen s{f.resolution};
    s.c().UserControl_Initialize();

    auto& l1 = s.child<MemoryLine>("Line1");
    auto& l2 = s.child<MemoryLine>("Line2");
    EXPECT_EQ((std::array<Twips, 4>{l1.X1(), l1.Y1(), l1.X2(), l1.Y2()}), f.linie1);
    EXPECT_EQ((std::array<Twips, 4>{l2.X1(), l2.Y1(), l2.X2(), l2.Y2()}), f.linie2);
    EXPECT_EQ(l1.BorderWidth(), 1);
}

// The 1280 row is the unscaled one. At 1024, x1 becomes 1230 * 0.8 / 15 = 65.6, cut to 65 pixels
// or 975 twips, and y1 becomes 4560 * 0.75 = 3420. Scaling by 0.625 would give 765 for x1 at 800;
// the fixed value is 630.
INSTANTIATE_TEST_SUITE_P(Resolutions, Lines,
                         ::testing::Values(LinienFall{"At800", 800, {630, 2655, 1485, 2655}, {630, 3045, 1485, 3045}},
                                           LinienFall{"At1024", 1024, {975, 3420, 1905, 3420}, {975, 3915, 1890, 3915}},
                                           LinienFall{
                                               "At1280", 1280, {1230, 4560, 2385, 4560}, {1230, 5220, 2370, 5220}}),
                         [](const auto& info) { return std::string(info.param.name); });

class Separators : public ::testing::TestWithParam<std::int16_t> {};

// Feld 1 to 3 are the horizontal separators, and Feld n1 to n3 are the vertical pieces of bobbin
// n. For bobbin 2, Feld 21 ends two pixels below the top edge of Feld 1, and Feld 22 starts two
// pixels above its bottom edge. The rule has to hold after rounding, so it is checked at all three
// resolutions.
TEST_P(Separators, OverlapTheHorizontalOnesByTwoPixels)
{
    Screen s{GetParam()};
    s.c().UserControl_Initialize();

    const Twips p2 = 30; // two pixels of 15 twips
    auto top = [&](int k) { return s.child("Feld", k).Top(); };
    // The lower edge is worked out from the placed control, so a wrong height shows up as well as
    // a wrong top.
    auto unten = [&](int k) { return s.child("Feld", k).Top() + s.child("Feld", k).Height(); };
    for (int n = 1; n <= 4; ++n) {
        const int f = n * 10;
        EXPECT_EQ(unten(f + 1), top(1) + p2) << n;
        EXPECT_EQ(top(f + 2), unten(1) - p2) << n;
        EXPECT_EQ(unten(f + 2), top(2) + p2) << n;
        EXPECT_EQ(top(f + 3), unten(2) - p2) << n;
        EXPECT_EQ(unten(f + 3), top(3) + p2) << n;
        // All four bobbin pictures line up with the top of the first bobbin's vertical piece.
        EXPECT_EQ(s.child("BobinenPic", n).Top(), top(11)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Separators, ::testing::Values(800, 1024, 1280),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

TEST(Initialize, ScalesSizeAndKeepsChangerPicturesAtTheirPixelSize)
{
    Screen s{1024};
    s.file("Dravon38\\Dravon38_1024.bmp", "BM");
    // These four files serve all changer pictures at 1024; the resolution is part of the file
    // name.
    for (const char* w : {"_DoRed_", "_DoYel_", "_LeRed_", "_LeYel_"})
        s.file(std::string("Dravon38\\Dravon38") + w + "1024.gif");

    s.c().UserControl_Initialize();

    // 1024 * 15 = 15360 and 768 * 15 = 11520 twips.
    EXPECT_EQ(s.container->Width(), 15360);
    EXPECT_EQ(s.container->Height(), 11520);
    EXPECT_EQ(s.container->picture().path, s.path("Dravon38\\Dravon38_1024.bmp"));
    // The background is loaded before any changer picture.
    std::vector<std::string> bilder = {s.path("Dravon38\\Dravon38_1024.bmp")};
    // Sixteen loads from four files: each picture control loads its own, even when a neighbour
    // shows the same one. The comparison is exact, so changing the order or sharing pictures means
    // changing this list.
    for (const char* w : {"DoRed", "DoYel", "DoYel", "DoYel", "DoYel", "DoRed", "LeRed", "LeYel", "LeYel", "LeYel",
                          "LeRed", "DoRed", "DoYel", "DoYel", "DoYel", "DoRed"})
        bilder.push_back(s.path(std::string("Dravon38\\Dravon38_") + w + "_1024.gif"));
    EXPECT_EQ(s.records().picturesLoaded, bilder);
    // The position is scaled but the size is not. Scaled by 0.8, the width would shrink from 150
    // to 120 twips, which is 8 pixels instead of 10.
    const Control& bild = s.child("WechslerIst", 1);
    EXPECT_EQ(bild.Width(), 150); // 10 pixels, unscaled
    EXPECT_EQ(bild.Height(), 150);
    EXPECT_EQ(bild.Left(), 180); // Int(240 x 0.8 / 15) x 15
    EXPECT_EQ(bild.Top(), 8625); // Int(11505 x 0.75 / 15) x 15
    EXPECT_EQ(s.child<MemoryIndex>("Überschrift").FontClass(), "LSU19");
    // Background and changer pictures all exist in this test, so the operator must not get a box.
    EXPECT_TRUE(s.records().messages.empty());
}

} // namespace
