// The header control of the screen: the band it shows while the link is
// down speaks the language tables it was given, and English where they lack
// a text, never a key.
#include "platform/qt/QtControls.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dravon38::qt {
namespace {

// A header on a shown parent, with a clock that reads `now`, so time stands still unless a test
// moves it. The clock holds `this`, so the object must stay where it was built.
struct HeaderOnScreen {
    explicit HeaderOnScreen(std::shared_ptr<const LanguageTexts> texts)
    {
        test::app();
        parent.resize(800, 100);
        ControlDesign d;
        d.name = "Header";
        d.width = 12000;
        d.height = 780;
        d.visible = true;
        header = std::make_unique<QtHeader>(&parent, d, ScreenScale{}, std::move(texts));
        header->widget()->setClock([this] { return now; });
        parent.show();
    }
    const LinkLostBand& band() const { return *header->widget()->linkLostBand(); }
    // Reports the link as lost at `lost`. The local time goes in as milliseconds since the epoch
    // and comes out of the band as 14:05 again, so the expected texts do not depend on the time
    // zone the test runs in.
    void down(LinkProblem problem, std::string detail = {})
    {
        header->LinkLost(
            LinkDown{std::chrono::system_clock::time_point(std::chrono::milliseconds(lost.toMSecsSinceEpoch())),
                     problem, std::move(detail)});
    }

    QDateTime lost = QDateTime(QDate(2026, 12, 24), QTime(14, 5, 30));
    // Computed from `lost`, so it must be declared after it. It gives 14:06:30, so a band that
    // says 14:05 shows the time of the loss and not the current one.
    QDateTime now = lost.addSecs(60);
    QWidget parent;
    // Declared after `parent`, so it is destroyed first, while the parent still exists.
    std::unique_ptr<QtHeader> header;
};

std::shared_ptr<const LanguageTexts> tables(const char* ini)
{
    return std::make_shared<LanguageTexts>(LanguageTexts::parse(ini));
}

TEST(QtHeader, SpeaksEnglishWhereItsTablesLackAReason)
{
    // MachineOffline has a text here, NotAuthorized an empty one and CertificateNotTrusted no key
    // at all; the last two must both fall back to English.
    HeaderOnScreen h(tables("[Link]\nLost=Keine Verbindung zur Maschine seit %1\nReason.MachineOffline=die Maschine "
                            "ist offline\nReason.NotAuthorized=\n"));
    h.down(LinkProblem::MachineOffline);
    EXPECT_TRUE(h.band().isVisibleTo(&h.parent));
    EXPECT_EQ(h.band().firstLine().toStdString(), "Keine Verbindung zur Maschine seit 14:05");
    EXPECT_EQ(h.band().secondLine().toStdString(), "die Maschine ist offline");

    h.down(LinkProblem::CertificateNotTrusted);
    EXPECT_EQ(h.band().secondLine().toStdString(), "the broker's certificate is not signed by the configured CA");
    h.down(LinkProblem::NotAuthorized);
    EXPECT_EQ(h.band().secondLine().toStdString(), "the broker refused the user name or password")
        << "an empty text counts as none";

    h.header->LinkLost(std::nullopt);
    EXPECT_FALSE(h.band().isVisibleTo(&h.parent));
}

TEST(QtHeader, WithoutTablesOrWithAnOldOneStillSaysWhenAndWhy)
{
    HeaderOnScreen english(nullptr);
    // A detail given with Refused takes the place of the general text for that reason.
    english.down(LinkProblem::Refused, "Parameter\\Link.pw can be read or written by every user");
    EXPECT_EQ(english.band().firstLine().toStdString(), "No connection to the machine since 14:05");
    EXPECT_EQ(english.band().secondLine().toStdString(), "Parameter\\Link.pw can be read or written by every user");

    // A table of before the reasons: its first line has no place for the time.
    HeaderOnScreen old(tables("[Link]\nLost=Keine Verbindung zur Maschine\nSince=seit %1\n"));
    old.down(LinkProblem::Refused);
    // Without a %1 in `Lost` the time is appended after a blank; `Since` from the same table plays
    // no part in the line.
    EXPECT_EQ(old.band().firstLine().toStdString(), "Keine Verbindung zur Maschine 14:05");
    EXPECT_EQ(old.band().secondLine().toStdString(), "the link's settings were refused") << "a refusal without detail";
}

// Notices stand between the designation and the clock, the most urgent
// first and two at the most; the band of a lost link takes their place.
TEST(QtHeader, ShowsTheMostUrgentNoticesUntilTheLinkBandNeedsThePlace)
{
    HeaderOnScreen h(nullptr);
    // The least urgent comes first here, so the expected list cannot come from showing the notices
    // as they arrive.
    h.header->Notice(HeaderNotice::NotLive, "3 values are not live");
    h.header->Notice(HeaderNotice::ChangesWaiting, "2 changes waiting");
    h.header->Notice(HeaderNotice::CannotStore, "Changes cannot be stored");
    EXPECT_EQ(h.header->widget()->shownNotices(), QStringList({"Changes cannot be stored", "2 changes waiting"}));

    // An empty text withdraws that notice, and the one left out before moves up into the second
    // place.
    h.header->Notice(HeaderNotice::CannotStore, "");
    EXPECT_EQ(h.header->widget()->shownNotices(), QStringList({"2 changes waiting", "3 values are not live"}));

    h.down(LinkProblem::Lost);
    EXPECT_TRUE(h.header->widget()->shownNotices().isEmpty());
    // The notices were kept while the band hid them, so they return without being given again.
    h.header->LinkLost(std::nullopt);
    EXPECT_EQ(h.header->widget()->shownNotices().size(), 2);
}

TEST(QtHeader, NamesTheOperatorUnderTheDesignationAndKeepsTheBandClearOfIt)
{
    HeaderOnScreen h(nullptr);
    h.header->widget()->setDesignation("WR1");
    h.down(LinkProblem::Lost);
    const int before = h.band().geometry().left();
    // Set while the band is already up, so the band must make room without a new report of the
    // loss.
    h.header->Operator("Johanna Weber-Schmidtlein");
    EXPECT_EQ(h.header->widget()->operatorName(), "Johanna Weber-Schmidtlein");
    EXPECT_GT(h.band().geometry().left(), before);
}

} // namespace
} // namespace dravon38::qt
