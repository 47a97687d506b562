/*
 * Checks HoleDateiNamen and LadeBild, which turn a relative name written with backslashes into a
 * full path or a picture. On failure they give an empty result and show one message. The first
 * group runs on the recording test platform, the second on the file-based path service and picture
 * loader. Messages and error reports are recorded separately, because a file that is just missing
 * must show a message without counting as an error.
 */
#include "services/FileNames.h"

#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/SniffingPictureLoader.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace dravon38 {
namespace {

class FileNames : public ::testing::Test {
protected:
    // Builds the expected path from the base folder, with forward slashes where the routines under
    // test are given backslashes.
    std::string voll(const std::string& relative) const { return (t.base.path() / relative).string(); }

    // Declared before ctx and records, which refer to parts of it.
    test::TestPlatform t;
    ProcessContext& ctx = t.context();
    test::Records& records = t.records;
};

TEST_F(FileNames, ExistingFileGivesFullPathSilently)
{
    t.base.write("Dravon38\\Dravon38.mdb", "x");
    EXPECT_EQ(HoleDateiNamen(ctx, "Dravon38\\Dravon38.mdb"), voll("Dravon38/Dravon38.mdb"));
    EXPECT_TRUE(records.messages.empty());
    EXPECT_TRUE(records.reports.empty());
}

TEST_F(FileNames, MissingFileShowsOneMessageWithFullPathAndGivesEmptyText)
{
    // Writing another file creates the folder, so only the file itself is missing.
    t.base.write("Dravon38\\Other.mdb", "x");
    EXPECT_EQ(HoleDateiNamen(ctx, "Dravon38\\Dravon38.mdb"), "");
    EXPECT_EQ(records.messages,
              std::vector<std::string>{"File '" + voll("Dravon38/Dravon38.mdb") + "' can not be loaded !"});
    EXPECT_TRUE(records.reports.empty()) << "a missing file is no error report";
}

TEST_F(FileNames, MissingPictureShowsOneMessageAndGivesNoPicture)
{
    // The single message speaks of a picture, not of a file: loading must not show the file
    // message of HoleDateiNamen in addition.
    const Picture bild = LadeBild(ctx, "Standard\\F_Led_rot_1024.gif");
    EXPECT_FALSE(bild);
    EXPECT_EQ(records.messages,
              std::vector<std::string>{"Picture '" + voll("Standard/F_Led_rot_1024.gif") + "' can not be loaded !"});
    EXPECT_TRUE(records.reports.empty());
}

TEST_F(FileNames, BobbinSymbolIsLoadedFromOwnFolderForResolution)
{
    // The resolution text becomes part of the file name, so it is set before the name is put
    // together. The result is Dravon38\Dravon38_BobbinSymbol_2_1280.gif.
    ctx.resolution.AufloesungText = "1280";
    const std::string ocx = ctx.ownFileName();
    // Six bytes are enough for the loader of the test platform; the one used further down refuses
    // a GIF cut this short.
    t.base.write("Dravon38\\Dravon38_BobbinSymbol_2_1280.gif", "GIF89a");
    const Picture bild =
        LadeBild(ctx, ocx + "\\" + ocx + "_BobbinSymbol_" + "2" + "_" + ctx.resolution.AufloesungText + ".gif");
    EXPECT_TRUE(bild);
    EXPECT_EQ(records.picturesLoaded, std::vector<std::string>{voll("Dravon38/Dravon38_BobbinSymbol_2_1280.gif")});
    EXPECT_TRUE(records.messages.empty());
}

// The same routines on the real path service and picture loader, whose
// refusals are the ones a hostile INI entry meets.
class FileNamesOnFileBase : public ::testing::Test {
protected:
    // The platform holds factories that capture this, so the services they make write into this
    // fixture's records. The context takes over the platform by move.
    FileNamesOnFileBase()
    {
        Platform p;
        p.paths = [this] { return std::make_unique<FileBasePathService>(base.path(), -1); };
        p.pictureLoader = [] { return std::make_unique<SniffingPictureLoader>(); };
        p.messageBox = [this] { return std::make_unique<Meldungen>(records); };
        p.errorReporter = [this] { return std::make_unique<Melder>(records); };
        ctx = std::make_unique<ProcessContext>(std::move(p));
    }

    // The context owns the message box, so the texts are kept in the fixture's records, where the
    // test can read them.
    struct Meldungen : MessageBox {
        test::Records& r;
        explicit Meldungen(test::Records& x) : r(x) {}
        void show(std::string_view text) override { r.messages.emplace_back(text); }
    };
    struct Melder : Fehlermelder {
        test::Records& r;
        explicit Melder(test::Records& x) : r(x) {}
        void ErrMessage(double n, const std::string& b, const std::string& q, const std::string& p, bool e) override
        {
            // The reporter number is fixed at 1, as the tests on this fixture do not compare it.
            r.reports.push_back({n, b, q, p, e, 1});
        }
        void CloseMe() override {}
    };

    // The context is declared last and so destroyed first, while the folder and the records its
    // services use still exist.
    test::TempFolder base;
    test::Records records;
    std::unique_ptr<ProcessContext> ctx;
};

TEST_F(FileNamesOnFileBase, RefusedNameIsReportedUnderHoleDateiNamen)
{
    // The name leads out of the base folder and is refused, so there is no path to show. The
    // refusal is reported as an error, and the message appears as well, with nothing between the
    // quotes.
    EXPECT_EQ(HoleDateiNamen(*ctx, "..\\..\\etc\\passwd"), "");
    ASSERT_EQ(records.reports.size(), 1u);
    EXPECT_EQ(records.reports[0].nummer, errorNumber::PathNotFound);
    EXPECT_EQ(records.reports[0].prozedur, "HoleDateiNamen");
    EXPECT_EQ(records.messages, std::vector<std::string>{"File '' can not be loaded !"});
}

TEST_F(FileNamesOnFileBase, FolderOfThatNameIsNoFile)
{
    std::filesystem::create_directories(base.path() / "Dravon38" / "Dravon38.mdb");
    // The name is found although its letter case differs, and the message shows the spelling on
    // disk. Finding a folder there counts as finding no file.
    EXPECT_EQ(HoleDateiNamen(*ctx, "dravon38\\dravon38.MDB"), "");
    EXPECT_EQ(records.messages, std::vector<std::string>{"File '" + (base.path() / "Dravon38/Dravon38.mdb").string() +
                                                         "' can not be loaded !"});
}

// One picture that cannot be loaded, with the path its message must show.
struct Bild {
    const char* name;
    const char* relative;
    const char* inhalt;  // nullptr: no file
    const char* meldung; // the path in the message, below the base; nullptr: the name as given
};
void PrintTo(const Bild& b, std::ostream* os)
{
    *os << b.relative;
}

class PictureNotLoaded : public FileNamesOnFileBase, public ::testing::WithParamInterface<Bild> {};

TEST_P(PictureNotLoaded, ShowsOneMessageReportsNothingGivesNoPicture)
{
    // The file is always written as Standard.gif. The case that asks for standard.GIF therefore
    // also shows that the message uses the stored spelling.
    if (GetParam().inhalt)
        base.write("Standard.gif", GetParam().inhalt);
    const Picture bild = LadeBild(*ctx, GetParam().relative);
    EXPECT_FALSE(bild);
    const std::string pfad =
        GetParam().meldung ? (base.path() / GetParam().meldung).string() : std::string(GetParam().relative);
    // When the path service refuses the name there is no full path, so the message repeats the
    // name as given. Unlike in HoleDateiNamen, the refusal is not reported as an error here.
    EXPECT_EQ(records.messages, std::vector<std::string>{"Picture '" + pfad + "' can not be loaded !"});
    EXPECT_TRUE(records.reports.empty());
}

// CutShort has a valid GIF signature but ends after 7 bytes, in the middle of the 13-byte header,
// so checking the signature alone would not catch it.
INSTANTIATE_TEST_SUITE_P(Cases, PictureNotLoaded,
                         ::testing::Values(Bild{"Missing", "Standard\\OK.wmf", nullptr, "Standard/OK.wmf"},
                                           Bild{"NotAPicture", "standard.GIF", "[Footer]\r\n", "Standard.gif"},
                                           Bild{"CutShort", "Standard.gif", "GIF89a\x10", "Standard.gif"},
                                           Bild{"RefusedByPathService", "..\\..\\etc\\passwd", nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileNamesOnFileBase, PictureWithoutLoaderOrMessageBoxNeverThrows)
{
    // An empty Platform has none of its factories set. Both routines must then still return their
    // empty results, although they cannot even show a message.
    ProcessContext leer{Platform{}};
    EXPECT_FALSE(LadeBild(leer, "Standard\\OK.wmf"));
    EXPECT_EQ(HoleDateiNamen(leer, "Standard\\OK.wmf"), "");
}

} // namespace
} // namespace dravon38
