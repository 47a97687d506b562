/*
 * Builds the default platform on a temporary folder and uses the component's services through a
 * ProcessContext, from variables and pictures to messages and the error log. The first test hands
 * in its own store and message stream and keeps hold of both, so it can read from outside what the
 * services wrote; the second gives neither.
 */
#include "component/DefaultPlatform.h"

#include "platform/PlatformError.h"
#include "platform/memory/MemoryVariableStore.h"
#include "services/FileNames.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dravon38 {
namespace {

TEST(DefaultPlatform, RunsComponentServicesOnFileBase)
{
    test::TempFolder base;
    // The data holds NUL bytes, so its length of 29 is passed along; without it the string would
    // end at the first NUL.
    base.write("Standard\\OK.gif", std::string("GIF89a\x20\x00\x10\x00\x00\x00\x00"
                                               ",\x00\x00\x00\x00\x20\x00\x10\x00\x00\x02\x02\x44\x01\x00;",
                                               29));
    auto store = std::make_shared<MemoryVariableStore>();
    std::ostringstream messages;
    DefaultSettings settings;
    settings.fileBase = base.path();
    settings.operationPermitted = 0;
    settings.messages = &messages;
    settings.variables = store;
    ProcessContext ctx(defaultPlatform(settings));

    ctx.variables().VariableSchreiben("Ch-1.intern<.ocxname>", Variant(ctx.ownFileName()));
    // Linked into a program, the component keeps its library's name: the program is not its file.
    EXPECT_EQ(store->value("Ch-1.intern<.ocxname>"), Variant("Dravon38"));
    EXPECT_EQ(ctx.paths().BedienungErlaubt(), 0);

    // Asked for in other letter case than it was written in, and still found.
    const Picture bild = LadeBild(ctx, "standard\\ok.GIF");
    EXPECT_EQ(bild.format, Picture::Format::Gif);
    EXPECT_EQ(bild.widthPx, 32);
    EXPECT_EQ(HoleDateiNamen(ctx, "Parameter\\Program.ini"), "");
    // An exact comparison, so it also shows that loading the picture before left no message.
    EXPECT_EQ(messages.str(),
              "message: File '" + (base.path() / "Parameter/Program.ini").string() + "' can not be loaded !\n");

    ctx.errors().MeldeFehler(53, "File not found", "Dravon38", "OpenIni");
    // Read while ctx is still alive, so the entry must have reached the file when MeldeFehler
    // returns.
    std::ifstream log(base.path() / "Dravon38.log");
    std::string zeile;
    std::getline(log, zeile);
    EXPECT_NE(zeile.find("\tOpenIni\t53\tFile not found\tDravon38\tTrue"), std::string::npos) << zeile;
}

TEST(DefaultPlatform, WithoutStoreStartsEmptyInMemory)
{
    test::TempFolder base;
    DefaultSettings settings;
    settings.fileBase = base.path();
    settings.messages = nullptr;
    ProcessContext ctx(defaultPlatform(settings));
    // A variable nobody has written throws instead of reading as empty.
    EXPECT_THROW(ctx.variables().VariableLesen("parameter<.aufloesung>"), PlatformError);
    ctx.variables().VariableSchreiben("parameter<.aufloesung>", Variant(std::int16_t{800}));
    EXPECT_EQ(ctx.variables().VariableLesen("parameter<.aufloesung>"), Variant(std::int16_t{800}));
}

} // namespace
} // namespace dravon38
