/*
 * Checks how controls designed for a panel 1280 wide are fitted to the panel in use.
 * HoleAufloesung reads the panel resolution and text direction from the process variables and
 * stores them in ctx.resolution with the scale factors and the screen's twips per pixel. PosObjekt
 * then takes its numbers from there to set a control's font, alignment and edges, so
 * HoleAufloesung has to run first. Failing reads and failing properties are reported, not thrown,
 * and the earlier values stay in force. HoleOCXNamen, which gets the component's own name from the
 * runtime, is covered as well.
 */
#include "services/Layout.h"

#include <dravon38/VariableNames.h>

#include "platform/PlatformError.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace dravon38;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = ControlDesign::Kind;

namespace {

struct Rect {
    Twips left, top, width, height;
    // Compares exactly. That works for the expected edges because each is a whole number or ends
    // in a binary fraction such as 949.21875, which floating point holds without rounding.
    friend bool operator==(const Rect&, const Rect&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Rect& r)
    {
        return o << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
    }
};

Rect rectOf(const Control& c)
{
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

// A process with its panel resolution read from the process variables, and a
// screen with the given twips per pixel to place controls on.
class Layout : public ::testing::Test {
protected:
    test::TestPlatform tp;
    ProcessContext& ctx = tp.context();
    std::unique_ptr<MemoryContainer> screen = std::make_unique<MemoryContainer>();

    // Call it before creating controls: it replaces the screen they are created from, and
    // PosObjekt relies on the factors that HoleAufloesung stores here.
    void resolution(std::int16_t resolution, float twipsPerPixel = 15, bool arabisch = false)
    {
        screen = std::make_unique<MemoryContainer>(twipsPerPixel, twipsPerPixel);
        tp.variables.set(std::string(variables::Resolution), resolution);
        tp.variables.set(std::string(variables::RightToLeft), arabisch);
        HoleAufloesung(ctx, 1280, *screen);
    }

    std::unique_ptr<VWSIndex> caption(double fontSize, std::int16_t alignment = 0)
    {
        return screen->createIndex(design(Kind::Index, "Beschriftung", {2445, 4290, 4830, 525}, fontSize, alignment));
    }
    std::unique_ptr<VWSVarIn> field(double fontSize = 15.75, Rect r = {8130, 4290, 1500, 525})
    {
        return screen->createVarIn(design(Kind::VarIn, "Sollwert", r, fontSize));
    }
    std::unique_ptr<Label> label(double fontSize)
    {
        return screen->createLabel(design(Kind::Label, "Istwert", {8355, 5685, 1200, 525}, fontSize));
    }
    std::unique_ptr<PictureBox> pictureBox(Rect r = {7515, 2340, 2700, 1650})
    {
        return screen->createPictureBox(design(Kind::PictureBox, "BobinenPic", r, 0));
    }

    static ControlDesign design(Kind kind, const char* name, Rect r, double fontSize, std::int16_t alignment = 0)
    {
        ControlDesign d;
        d.kind = kind;
        d.name = name;
        d.index = 1;
        d.left = r.left;
        d.top = r.top;
        d.width = r.width;
        d.height = r.height;
        d.fontSize = fontSize;
        d.alignment = alignment;
        return d;
    }
};

// ---- HoleOCXNamen -------------------------------------------------------

TEST_F(Layout, OwnNameComesFromTheRuntime)
{
    tp.ownName = "Dravon38";
    EXPECT_EQ(HoleOCXNamen(ctx), "Dravon38");
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

TEST(LayoutOwnName, UnknownNameIsEmptyAndReported)
{
    std::vector<std::string> prozeduren;
    struct Reporter : Fehlermelder {
        std::vector<std::string>& p;
        explicit Reporter(std::vector<std::string>& x) : p(x) {}
        void ErrMessage(double, const std::string&, const std::string&, const std::string& name, bool) override
        {
            p.push_back(name);
        }
        void CloseMe() override {}
    };
    // Given nothing but an error reporter, the platform can't say what the component is called;
    // the lookup must answer with an empty string and one report instead of throwing.
    Platform platform;
    platform.errorReporter = [&] { return std::make_unique<Reporter>(prozeduren); };
    ProcessContext ctx(std::move(platform));
    EXPECT_EQ(HoleOCXNamen(ctx), "");
    EXPECT_THAT(prozeduren, ElementsAre("HoleOCXNamen"));
}

// ---- HoleAufloesung -----------------------------------------------------

struct ResolutionCase {
    const char* name;
    Variant value; // "parameter<.aufloesung>"
    std::int16_t resolution;
    float faktorX, faktorY;
};

class ResolutionTable : public Layout, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(ResolutionTable, PicksASupportedResolutionAndItsFactors)
{
    const auto& c = GetParam();
    tp.variables.set(std::string(variables::Resolution), c.value);
    tp.variables.set(std::string(variables::RightToLeft), true);
    MemoryContainer wide(12, 13);
    HoleAufloesung(ctx, 1280, wide);

    const auto& a = ctx.resolution;
    EXPECT_EQ(a.Aufloesung, c.resolution);
    EXPECT_EQ(a.AufloesungText, std::to_string(c.resolution));
    EXPECT_EQ(a.FaktorX, c.faktorX);
    EXPECT_EQ(a.FaktorY, c.faktorY);
    EXPECT_EQ(a.TwipsProPixelX, 12);
    EXPECT_EQ(a.TwipsProPixelY, 13);
    EXPECT_TRUE(a.Arabisch);
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

// A value between two supported sizes takes the smaller one: 1152 and 1279 give 1024, and 900
// gives 800. Values below 800 or above 1280 give the design size. The factors differ by direction:
// 800/1280 is 0.625 across, while 0.5859375 down equals 600/1024.
INSTANTIATE_TEST_SUITE_P(
    Panels, ResolutionTable,
    ::testing::Values(ResolutionCase{"Design", std::int16_t{1280}, 1280, 1, 1},
                      ResolutionCase{"Medium", std::int16_t{1024}, 1024, 0.8f, 0.75f},
                      ResolutionCase{"Small", std::int16_t{800}, 800, 0.625f, 0.5859375f},
                      ResolutionCase{"LargerPanelShowsDesignSize", std::int16_t{1600}, 1280, 1, 1},
                      ResolutionCase{"BelowSmallestMeansDesign", std::int16_t{640}, 1280, 1, 1},
                      ResolutionCase{"ZeroMeansDesign", std::int16_t{0}, 1280, 1, 1},
                      ResolutionCase{"BetweenMediumAndDesign", std::int16_t{1152}, 1024, 0.8f, 0.75f},
                      ResolutionCase{"JustBelowDesign", std::int16_t{1279}, 1024, 0.8f, 0.75f},
                      ResolutionCase{"BetweenSmallAndMedium", std::int16_t{900}, 800, 0.625f, 0.5859375f},
                      ResolutionCase{"AsText", "1024", 1024, 0.8f, 0.75f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Layout, FailingReadsKeepThePreviousValues)
{
    tp.variables.failingReads = {std::string(variables::Resolution), std::string(variables::RightToLeft)};
    HoleAufloesung(ctx, 1280, *screen);
    EXPECT_EQ(ctx.resolution.Aufloesung, 1280) << "a fresh process starts at 0, which means the design size";
    EXPECT_EQ(ctx.resolution.FaktorY, 1);

    // The reads must work once, so that there are values other than the defaults to keep: 1024 and
    // right to left.
    tp.variables.failingReads.clear();
    resolution(1024, 15, true);
    tp.variables.failingReads = {std::string(variables::Resolution), std::string(variables::RightToLeft)};
    HoleAufloesung(ctx, 1280, *screen);
    EXPECT_EQ(ctx.resolution.Aufloesung, 1024);
    EXPECT_EQ(ctx.resolution.AufloesungText, "1024");
    EXPECT_EQ(ctx.resolution.FaktorY, 0.75f);
    EXPECT_TRUE(ctx.resolution.Arabisch);
    // Two calls with two failing reads each. A failed read of the resolution must not stop the
    // read of the text direction.
    EXPECT_EQ(tp.records.reports.size(), 4u);
    EXPECT_THAT(tp.records.procedures(), Each(std::string("HoleAufloesung")));
}

// ---- PosObjekt: fonts ---------------------------------------------------

struct FontCase {
    const char* name;
    std::int16_t resolution;
    Kind kind; // Index gets a font class, the others a size
    double fontSize;
    std::int16_t minSchrift;
    const char* expected;
};

class FontTable : public Layout, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontTable, AdaptsTheDesignFont)
{
    const auto& c = GetParam();
    resolution(c.resolution);
    if (c.kind == Kind::Index) {
        auto t = caption(c.fontSize);
        // Zeros for the four edges mean that none is prescribed; the control's own edges are
        // adapted instead.
        PosObjekt(ctx, *t, 0, 0, 0, 0, true, c.minSchrift);
        EXPECT_EQ(t->FontClass(), c.expected);
        EXPECT_EQ(t->FontSize(), c.fontSize) << "the text control keeps its size";
    } else {
        std::unique_ptr<Control> t = c.kind == Kind::VarIn ? std::unique_ptr<Control>(field(c.fontSize))
                                                           : std::unique_ptr<Control>(label(c.fontSize));
        PosObjekt(ctx, *t, 0, 0, 0, 0, true, c.minSchrift);
        EXPECT_EQ(convert::formatNumber(t->FontSize()), c.expected);
    }
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

// Below the design size the font is multiplied by the vertical factor and cut to a whole number:
// 18 x 0.5859375 is 10.55 and gives 10, 26.25 x 0.75 is 19.69 and gives 19. Then the minimum
// applies: 12 x 0.5859375 is cut to 7 and raised to 8. At 1280 the size is rounded to the nearest
// whole number instead, with halves going to the even one, so 16.5 gives 16. The minimum is not
// applied there, and 7 stays 7.
INSTANTIATE_TEST_SUITE_P(Sizes, FontTable,
                         ::testing::Values(FontCase{"Caption800", 800, Kind::Index, 18, 8, "LSU10"},
                                           FontCase{"Title800", 800, Kind::Index, 26.25, 10, "LSU15"},
                                           FontCase{"Field800", 800, Kind::VarIn, 15.75, 8, "9"},
                                           FontCase{"Caption1024", 1024, Kind::Index, 18, 8, "LSU13"},
                                           FontCase{"Title1024", 1024, Kind::Index, 26.25, 10, "LSU19"},
                                           FontCase{"Field1024", 1024, Kind::VarIn, 15.75, 8, "11"},
                                           FontCase{"Caption1280", 1280, Kind::Index, 18, 8, "LSU18"},
                                           FontCase{"Title1280", 1280, Kind::Index, 26.25, 10, "LSU26"},
                                           FontCase{"Field1280RoundsToNearest", 1280, Kind::VarIn, 15.75, 8, "16"},
                                           FontCase{"HalfGoesToEvenAtDesign", 1280, Kind::Label, 16.5, 8, "16"},
                                           FontCase{"MinimumRaisesSeven", 800, Kind::Label, 12, 8, "8"},
                                           FontCase{"MinimumRaisesFontClass", 800, Kind::Index, 12, 8, "LSU8"},
                                           FontCase{"NoMinimumAtDesign", 1280, Kind::Label, 7, 8, "7"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AlignmentCase {
    const char* name;
    bool arabisch, ohneSpiegelung, schriftAnpassen;
    std::int16_t alignment, expected;
};

class AlignmentTable : public Layout, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(AlignmentTable, MirrorsForRightToLeftOnlyWithTheFont)
{
    const auto& c = GetParam();
    resolution(1024, 15, c.arabisch);
    auto t = caption(18, c.alignment);
    // The values 1280, 15 and 15 are the design width and density, written out so that the last
    // argument can be given.
    PosObjekt(ctx, *t, 0, 0, 0, 0, c.schriftAnpassen, 8, 1280, 15, 15, c.ohneSpiegelung);
    EXPECT_EQ(t->Alignment(), c.expected);
}

// Right to left adds 3 to the alignments 0, 1 and 2. Values from 3 up count as mirrored already
// and stay, so adapting a control twice does not shift it twice. Without the font step, or with
// ohneSpiegelung set, the alignment is left alone.
INSTANTIATE_TEST_SUITE_P(Cases, AlignmentTable,
                         ::testing::Values(AlignmentCase{"LeftToMirrored", true, false, true, 0, 3},
                                           AlignmentCase{"RightToMirrored", true, false, true, 1, 4},
                                           AlignmentCase{"CentreToMirrored", true, false, true, 2, 5},
                                           AlignmentCase{"AlreadyMirroredStays", true, false, true, 3, 3},
                                           AlignmentCase{"HighestStays", true, false, true, 5, 5},
                                           AlignmentCase{"OhneSpiegelungKeeps", true, true, true, 1, 1},
                                           AlignmentCase{"LeftToRightKeeps", false, false, true, 1, 1},
                                           AlignmentCase{"WithoutFontAdaptationKeeps", true, false, false, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- PosObjekt: edges ---------------------------------------------------

struct EdgeCase {
    const char* name;
    std::int16_t resolution;
    float twipsPerPixel;
    Rect design, expected;
};

class EdgeTable : public Layout, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTable, ScalesEdgesAndCutsThemToWholePixels)
{
    const auto& c = GetParam();
    resolution(c.resolution, c.twipsPerPixel);
    auto box = pictureBox(c.design);
    PosObjekt(ctx, *box, 0, 0, 0, 0, false, 8);
    EXPECT_EQ(rectOf(*box), c.expected);
    EXPECT_THAT(tp.records.reports, IsEmpty());
}

// Each edge is scaled, divided by the 15 design twips per pixel, cut to a whole pixel and
// multiplied by the screen's own density. Left of FieldAt800: 8130 x 0.625 is 5081.25, which is
// 338.75 pixels, cut to 338; that makes 5070 at 15 twips and 3380 at 10. Left and width use the
// horizontal factor, top and height the vertical one: 4290 x 0.5859375 is 167.6 pixels, cut to
// 167, so the top is 2505.
INSTANTIATE_TEST_SUITE_P(
    Screens, EdgeTable,
    ::testing::Values(EdgeCase{"FieldAt800", 800, 15, {8130, 4290, 1500, 525}, {5070, 2505, 930, 300}},
                      EdgeCase{"BobbinPictureAt800", 800, 15, {7515, 2340, 2700, 1650}, {4695, 1365, 1680, 960}},
                      // Other densities get the same pixels as 15 twips per pixel: 433, 214, 80 and 26 pixels at 1024.
                      EdgeCase{"FieldAt1024", 1024, 15, {8130, 4290, 1500, 525}, {6495, 3210, 1200, 390}},
                      EdgeCase{"FieldAt1024OnTwelveTwips", 1024, 12, {8130, 4290, 1500, 525}, {5196, 2568, 960, 312}},
                      EdgeCase{"FieldAt800OnTenTwips", 800, 10, {8130, 4290, 1500, 525}, {3380, 1670, 620, 200}},
                      // At the design resolution the design pixels are carried over: 542, 286, 100 and 35.
                      EdgeCase{"DesignOnTwelveTwips", 1280, 12, {8130, 4290, 1500, 525}, {6504, 3432, 1200, 420}},
                      EdgeCase{"DesignOnTwentyTwips", 1280, 20, {8130, 4290, 1500, 525}, {10840, 5720, 2000, 700}},
                      EdgeCase{"DesignUntouched", 1280, 15, {7515, 2340, 2700, 1650}, {7515, 2340, 2700, 1650}}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds for 1280 at 15 twips per pixel. On another density the same resolution does change the
// edges, as DesignOnTwelveTwips shows.
TEST_F(Layout, DesignResolutionWritesNoEdge)
{
    resolution(1280, 15);
    auto t = field();
    // Forgets what was recorded while the field was created, so that the empty list speaks for
    // PosObjekt alone.
    screen->clearRecords();
    PosObjekt(ctx, *t, 0, 0, 0, 0, false, 8);
    EXPECT_THAT(screen->writes, IsEmpty());
}

struct DesignLength {
    const char* name;
    float twipsPerPixel;
    Twips design, screen;
};

class ScreenTwipsTable : public Layout, public ::testing::WithParamInterface<DesignLength> {};

TEST_P(ScreenTwipsTable, CoverTheSamePixelsAsOnTheDesignDensity)
{
    const auto& c = GetParam();
    // At 800 the factors are 0.625 and 0.5859375, yet the results depend on the density alone: the
    // functions expect lengths that are already scaled.
    resolution(800, c.twipsPerPixel);
    EXPECT_EQ(screenTwipsX(ctx.resolution, c.design), c.screen);
    EXPECT_EQ(screenTwipsY(ctx.resolution, c.design), c.screen);
}

// The length is multiplied by the screen's density over 15: 949.21875 x 12 / 15 is 759.375, and
// 150 x 20 / 15 is 200. It is not cut to whole pixels. A density of 0 gives the length back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Densities, ScreenTwipsTable,
                         ::testing::Values(DesignLength{"DesignDensityUnchanged", 15, 949.21875f, 949.21875f},
                                           DesignLength{"TwelveTwips", 12, 949.21875f, 759.375f},
                                           DesignLength{"TwentyTwips", 20, 150, 200},
                                           DesignLength{"UnknownDensityUnchanged", 0, 150, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Layout, GivenEdgesAreSetAsTheyAre)
{
    resolution(800);
    auto footer = pictureBox({0, 13740, 19200, 1620});
    const float faktorY = ctx.resolution.FaktorY, faktorX = ctx.resolution.FaktorX;
    // The four numbers are height, left, top and width, in that order. They are already scaled and
    // are written without the cut to whole pixels: 13740 x 0.5859375 stays 8050.78125, which is no
    // multiple of 15. Left is passed as 0, and the footer's own left is 0 too.
    PosObjekt(ctx, *footer, 1620 * faktorY, 0, 13740 * faktorY, 19200 * faktorX, false, 8);
    EXPECT_EQ(rectOf(*footer), (Rect{0, 8050.78125f, 12000, 949.21875f}));
}

TEST_F(Layout, MissingPropertyFailsOnlyItsStep)
{
    resolution(800);
    auto box = pictureBox(); // a picture box has no font
    auto t = field();
    // Fails one property of one control, so the other three edges and the font must still be
    // adapted.
    screen->failing = {"Sollwert(1).Top"};

    PosObjekt(ctx, *box, 0, 0, 0, 0, true, 8);
    EXPECT_EQ(rectOf(*box), (Rect{4695, 1365, 1680, 960}));
    PosObjekt(ctx, *t, 0, 0, 0, 0, true, 8);
    screen->failing.clear();
    // Top keeps its design value of 4290 because its step failed; the scaled value would be 2505.
    EXPECT_EQ(rectOf(*t), (Rect{5070, 4290, 930, 300}));
    EXPECT_EQ(t->FontSize(), 9);

    ASSERT_FALSE(tp.records.reports.empty());
    // The number of reports is left open. What counts is that each names PosObjekt and the same
    // error, for the missing font as well as for the failing Top.
    for (const auto& r : tp.records.reports) {
        EXPECT_EQ(r.prozedur, "PosObjekt");
        EXPECT_EQ(r.nummer, errorNumber::PropertyNotSupported);
    }
}

TEST_F(Layout, ZeroTwipsBaseLeavesEdgesAlone)
{
    resolution(800);
    auto t = field();
    // The last two arguments are the twips base by which edges are turned into pixels. With 0 no
    // edge can be worked out, so each stays at its design value even at 800, and the failure is
    // reported.
    PosObjekt(ctx, *t, 0, 0, 0, 0, false, 8, 1280, 0, 0);
    EXPECT_EQ(rectOf(*t), (Rect{8130, 4290, 1500, 525}));
    EXPECT_THAT(tp.records.procedures(), Each(std::string("PosObjekt")));
    EXPECT_FALSE(tp.records.reports.empty());
}

} // namespace
