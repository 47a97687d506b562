/*
 * Checks what the component's constructor alone creates in a memory container, before any
 * initialize or show call: first with a container that refuses nothing, then with one that refuses
 * a single child.
 */
#include "control/ChildDesign.h"
#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"

#include <gtest/gtest.h>

using namespace dravon38;

namespace {

TEST(Construction, EveryChildOfTheDesignExistsWithItsCreationValues)
{
    ProcessContext ctx{Platform{}};
    MemoryContainer container;
    Dravon38 c{ctx, container};

    for (int k : {1, 2, 3, 11, 12, 21, 32, 41, 63, 72})
        EXPECT_TRUE(c.Sollwert.has(k)) << k;
    // The index has gaps: 4 and 73 belong to no setpoint field, so has() must deny them.
    EXPECT_FALSE(c.Sollwert.has(4));
    EXPECT_FALSE(c.Sollwert.has(73));
    EXPECT_TRUE(c.Feld.has(43));
    EXPECT_TRUE(c.BeschriftungIst.has(91));
    EXPECT_EQ(container.child<MemoryLabel>("Istwert", 91).Caption(), "00");
    EXPECT_TRUE(container.child<MemoryFeld>("Feld", 11).Visible());
    EXPECT_FALSE(container.child<MemoryFeld>("Feld", 21).Visible());
    EXPECT_TRUE(container.child<MemoryPictureBox>("BobinenwechslerUeberdecken").Visible());

    for (Farbe f : c.TastenFarbe)
        EXPECT_EQ(f, 0xC0C0C0);
    for (std::int16_t z : c.AlterZustand)
        EXPECT_EQ(z, -1);
    EXPECT_EQ(ctx.errors().MeldungsZaehler(), 0);
}

TEST(Construction, MissingChildIsReportedAndTheRestIsCreated)
{
    int reports = 0;
    // The platform gets the reporter in a unique_ptr, so it counts into the test's own variable,
    // which the test can still read.
    struct Counting : Fehlermelder {
        int& n;
        explicit Counting(int& r) : n(r) {}
        void ErrMessage(double, const std::string&, const std::string&, const std::string& p, bool) override
        {
            // The constructor reports under this procedure name, although the test itself does not
            // call UserControl_Initialize.
            EXPECT_EQ(p, "UserControl_Initialize");
            ++n;
        }
        void CloseMe() override {}
    };
    Platform platform;
    platform.errorReporter = [&] { return std::make_unique<Counting>(reports); };
    ProcessContext ctx{platform};
    MemoryContainer container;
    container.refuseChildren = {"Bitfeld(3)"};
    Dravon38 c{ctx, container};
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(c.Bitfeld.has(3));
    EXPECT_TRUE(c.Bitfeld.has(4));
    // Indexing a child that was not created throws, so code that may meet a gap has to ask has()
    // first.
    EXPECT_THROW(c.Bitfeld(3), PlatformError);
}

} // namespace
