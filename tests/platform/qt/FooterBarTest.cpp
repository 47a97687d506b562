/*
 * Drives the footer bar through its component interface and looks at the result on the eleven key
 * widgets. The fixture replaces the outside world with recorders: picture requests go to asked,
 * key clicks to clicks and caught failures to reports. Each test builds its own bar, then sets key
 * state by number and compares the recorders or the widgets. Mouse clicks are delivered
 * synchronously, so their effects can be checked on the next line, while repaints need the event
 * loop to run first.
 */
#include "platform/qt/QtControls.h"

#include "QtTestSupport.h"
#include "platform/qt/QtPictureLoader.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

// Encodes the picture into memory and loads it back from those bytes, so the tests need no picture
// file.
Picture bluePicture()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return QtPictureLoader::fromBytes(bytes, "blue.bmp");
}

struct FooterOnScreen {
    FooterOnScreen()
    {
        test::app();
        parent.resize(1280, 200);
        ControlDesign d;
        d.name = "Fußzeile";
        // Design sizes become pixels through the default ScreenScale at 15 units each: 19200 gives
        // 1280, the width of the parent, and 1620 gives the key height of 108 checked below.
        d.width = 19200;
        d.height = 1620;
        d.visible = true;
        auto texts = std::make_shared<LanguageTexts>(
            LanguageTexts::parse("[Footer]\n1101=Overview\n10000.10=OK\n10000.11=ESC\n"));
        bar = std::make_unique<QtFusszeile>(
            &parent, d, ScreenScale{}, texts,
            [this](std::string_view name) {
                // Recorded before the throw, so a request for a missing picture counts as well.
                asked.emplace_back(name);
                if (name == "Standard\\missing.gif")
                    throw PlatformError(errorNumber::FileNotFound, "File not found");
                return bluePicture();
            },
            [this](std::string_view procedure, std::exception_ptr failure) {
                try {
                    // Rethrowing is the way to get at the message inside an exception_ptr.
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    reports.push_back(std::string(procedure) + ": " + e.what());
                }
            });
        bar->TasteClick = [this](std::int16_t k) { clicks.push_back(k); };
        parent.show();
    }
    FooterKey* key(int k) const { return bar->widget()->key(k); }

    // Declared before bar and so destroyed after it; the bar must not outlive the parent it was
    // built on.
    QWidget parent;
    std::unique_ptr<QtFusszeile> bar;
    std::vector<std::string> asked;
    std::vector<int> clicks;
    std::vector<std::string> reports; // what went to the component's error reporting
};

TEST(FooterBar, ElevenKeysAcrossTheBarNamedByNumber)
{
    FooterOnScreen s;
    for (int k = 1; k <= 11; ++k) {
        auto* key = s.parent.findChild<FooterKey*>(QStringLiteral("Fusszeile_Taste_%1").arg(k));
        ASSERT_NE(key, nullptr) << k;
        EXPECT_GE(key->width(), 110) << "finger-sized at 1280";
        EXPECT_EQ(key->height(), 108);
    }
    // QRect::right() is the last pixel inside, so 1279 means the last key ends flush with the 1280
    // wide bar.
    EXPECT_EQ(s.key(11)->geometry().right(), 1279);
}

TEST(FooterBar, EnabledKeyClickReportsItsNumber)
{
    FooterOnScreen s;
    s.bar->TasteFreigabe(4, true);
    QTest::mouseClick(s.key(4), Qt::LeftButton);
    QTest::mouseClick(s.key(5), Qt::LeftButton); // still disabled
    EXPECT_EQ(s.clicks, std::vector<int>{4});
}

TEST(FooterBar, TextNumberSelectsTheKeyText)
{
    FooterOnScreen s;
    s.bar->TasteNummer(1, 1101);
    // Keys 10 and 11 get the same number but different texts, because the table has an entry for
    // the number together with the key. Number 1102 has no entry at all and is shown as it is.
    s.bar->TasteNummer(10, 10000);
    s.bar->TasteNummer(11, 10000);
    s.bar->TasteNummer(2, 1102);
    EXPECT_EQ(s.key(1)->caption(), "Overview");
    EXPECT_EQ(s.key(10)->caption(), "OK");
    EXPECT_EQ(s.key(11)->caption(), "ESC");
    EXPECT_EQ(s.key(2)->caption(), "1102");
}

TEST(FooterBar, ColourIsReadBackAsWritten)
{
    FooterOnScreen s;
    s.bar->TasteFarbe(4, 0x00FF00);
    // Three different bytes, so a swap of the colour channels would show; 0x00FF00 reads the same
    // with its outer bytes exchanged.
    s.bar->TasteFarbe(5, 0x123456);
    EXPECT_EQ(s.bar->TasteFarbeIst(4), 0x00FF00);
    EXPECT_EQ(s.bar->TasteFarbeIst(5), 0x123456);
    // Key 6 was not written and reports the default grey.
    EXPECT_EQ(s.bar->TasteFarbeIst(6), 0xC0C0C0);
}

TEST(FooterBar, KeyNumbersOutsideOneToElevenFail)
{
    FooterOnScreen s;
    EXPECT_THROW(s.bar->TasteFreigabe(0, true), PlatformError);
    EXPECT_THROW(s.bar->TasteBild(12, "x"), PlatformError);
    EXPECT_THROW(s.bar->TasteFarbeIst(-1), PlatformError);
}

TEST(FooterBar, PicturesAreLoadedOnceAndAMissingOneLeavesTheKeyBare)
{
    FooterOnScreen s;
    s.bar->TasteBild(1, "Standard\\F_Overview.gif");
    // The same name on the same key must not ask the loader again.
    s.bar->TasteBild(1, "Standard\\F_Overview.gif");
    s.bar->TasteBild(2, "Standard\\missing.gif");
    EXPECT_EQ(s.asked, (std::vector<std::string>{"Standard\\F_Overview.gif", "Standard\\missing.gif"}));
    EXPECT_TRUE(s.key(1)->hasPicture());
    EXPECT_FALSE(s.key(2)->hasPicture());
    EXPECT_EQ(s.reports, std::vector<std::string>{"QtFusszeile.TasteBild: File not found"});
    // A key without its picture can still be released and clicked.
    s.bar->TasteFreigabe(2, true);
    QTest::mouseClick(s.key(2), Qt::LeftButton);
    EXPECT_EQ(s.clicks, std::vector<int>{2});
}

TEST(FooterBar, AFailingClickHandlerIsReportedAndNeverReachesQt)
{
    FooterOnScreen s;
    // Qt does not support exceptions thrown through its event delivery, so the bar has to catch
    // this one and pass it to the report callback.
    s.bar->TasteClick = [](std::int16_t) { throw std::runtime_error("handler failed"); };
    s.bar->TasteFreigabe(5, true);
    QTest::mouseClick(s.key(5), Qt::LeftButton);
    EXPECT_EQ(s.reports, std::vector<std::string>{"QtFusszeile.TasteClick: handler failed"});
}

TEST(FooterBar, RewritingTheSameStateRepaintsNothing)
{
    FooterOnScreen s;
    s.bar->TasteFreigabe(3, true);
    s.bar->TasteNummer(3, 1101);
    s.bar->TasteFarbe(3, 0xC0C0C0);
    s.bar->TasteBild(3, "Standard\\F_Overview.gif");
    // Lets the paints caused by showing and by the first writes happen before counting starts.
    QCoreApplication::processEvents();
    test::PaintCounter paints;
    paints.watch(s.key(3));
    s.bar->TasteFreigabe(3, true);
    s.bar->TasteNummer(3, 1101);
    s.bar->TasteFarbe(3, 0xC0C0C0);
    s.bar->TasteBild(3, "Standard\\F_Overview.gif");
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.total(), 0);
    // A real change must be counted, which proves that the zero above was not just a counter that
    // sees nothing.
    s.bar->TasteFarbe(3, 0x00FF00);
    QCoreApplication::processEvents();
    EXPECT_GT(paints.total(), 0);
}

} // namespace
} // namespace dravon38::qt
