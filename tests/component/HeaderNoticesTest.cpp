// What the screen tells an operator a metre away: the header's notices of
// changes waiting for OK or ESC and of values that are not live, and the red
// edge of a field whose value the machine did not take.
#include "ScreenOnWindow.h"

#include "control/Dravon38.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dravon38::test {
namespace {

using qt::test::click;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

ScreenSettings at800(const std::string& language = "en")
{
    ScreenSettings s;
    s.resolution = 800;
    s.language = language;
    s.pictures = DRAVON38_DEMO_BASE;
    return s;
}

ScreenSettings onLink()
{
    ScreenSettings s = at800();
    s.overLink = true;
    return s;
}

// Types value into field k on the keypad and takes it: the change waits.
void enter(Screen& s, int k, const std::string& value)
{
    QWidget* field = s.child(("Sollwert_" + std::to_string(k)).c_str());
    ASSERT_NE(field, nullptr);
    qt::test::press(field);
    for (char c : value)
        click(s.child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
    click(s.child("Eingabemaske_OK"));
}

QStringList notices(const Screen& s)
{
    return s.child<qt::HeaderBand>("Header")->shownNotices();
}

const QString OneWaiting = QStringLiteral("1 change waiting: OK writes it to the machine, ESC discards it");
const QString TwoWaiting = QStringLiteral("2 changes waiting: OK writes them to the machine, ESC discards them");

class ChangesWaiting : public ::testing::TestWithParam<int> {};

TEST_P(ChangesWaiting, AreCountedInTheHeaderUntilOkOrEscEndsTheEdit)
{
    Screen s(at800());
    EXPECT_THAT(notices(s), IsEmpty());
    enter(s, 1, "450");
    EXPECT_THAT(notices(s), ElementsAre(OneWaiting));
    enter(s, 22, "300");
    EXPECT_THAT(notices(s), ElementsAre(TwoWaiting));
    // A field opened and left as it was adds nothing.
    qt::test::press(s.child("Sollwert_2"));
    click(s.child("Eingabemaske_Abbruch"));
    EXPECT_THAT(notices(s), ElementsAre(TwoWaiting));

    click(s.child(("Fusszeile_Taste_" + std::to_string(GetParam())).c_str()));
    EXPECT_THAT(notices(s), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, ChangesWaiting, ::testing::Values(10, 11),
                         [](const auto& info) { return info.param == 10 ? "Ok" : "Esc"; });

TEST(HeaderNotices, SpeakTheScreensLanguage)
{
    Screen s(at800("de"));
    enter(s, 1, "450");
    EXPECT_THAT(notices(s), ElementsAre(QStringLiteral("1 Änderung wartet: OK schreibt sie in die Maschine, "
                                                       "ESC verwirft sie")));
}

TEST(HeaderNotices, SayHowManyValuesShownAreNotLiveAndGoWhenTheyAreAgain)
{
    Screen s(onLink());
    s.tick();
    EXPECT_THAT(notices(s), IsEmpty());
    const std::string durchist = stationVariable(1, "_durchist>");
    s.link->setState(durchist, ValueState::Uncertain);
    s.tick();
    EXPECT_THAT(notices(s), ElementsAre(QStringLiteral("1 value is not live")));

    // Every value of the machine shown: its setpoint fields and actual values, and the splice counter.
    s.link->defaultState = ValueState::Stale;
    s.tick();
    int shown = 0;
    for (QWidget* w : s.window->findChildren<QWidget*>())
        if (dynamic_cast<qt::TextWidget*>(w) &&
            (w->objectName().startsWith(QStringLiteral("Sollwert_")) ||
             w->objectName().startsWith(QStringLiteral("Istwert_"))) &&
            w->isVisible())
            ++shown;
    EXPECT_THAT(notices(s), ElementsAre(QStringLiteral("%1 values are not live").arg(shown)));

    // While the link is down its band says more, in the notices' place.
    s.link->status.up = false;
    s.tick();
    EXPECT_THAT(notices(s), IsEmpty());

    s.link->status = LinkStatus{};
    s.link->defaultState = ValueState::Good;
    s.link->setState(durchist, ValueState::Good);
    s.tick();
    EXPECT_THAT(notices(s), IsEmpty());
}

TEST(HeaderNotices, ANotLiveValueAndAWaitingChangeAreBothShownTheWaitingOneFirst)
{
    Screen s(onLink());
    s.link->setState(stationVariable(2, "_durchist>"), ValueState::Bad);
    enter(s, 1, "450");
    s.tick();
    EXPECT_THAT(notices(s), ElementsAre(OneWaiting, QStringLiteral("1 value is not live")));
}

// How a refused field's red edge ends: written at a second OK, or discarded by ESC.
class RefusedField : public ::testing::TestWithParam<int> {};

TEST_P(RefusedField, KeepsARedEdgeUntilWrittenOrDiscarded)
{
    Screen s(onLink());
    const std::string durchmax = stationVariable(1, "_durchmax>");
    s.link->answers[durchmax] = MemoryMachineLink::Answer::refuse("above the limit of the drive");
    enter(s, 1, "450");
    enter(s, 2, "150");
    click(s.child("Fusszeile_Taste_10"));

    auto* refused = s.child<qt::FieldWidget>("Sollwert_1");
    auto* written = s.child<qt::FieldWidget>("Sollwert_2");
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->state().refused);
    EXPECT_EQ(refused->look().border, QColor(0xC8, 0x1E, 0x1E));
    EXPECT_GE(refused->look().borderWidth, 2);
    EXPECT_FALSE(written->state().refused);
    // One line for the field that was not written, beneath the heading.
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(std::count(s.messages[0].begin(), s.messages[0].end(), '\n'), 1) << s.messages[0];
    EXPECT_THAT(notices(s), ElementsAre(OneWaiting));
    s.tick();
    EXPECT_TRUE(refused->state().refused) << "the refresh leaves it";

    s.link->answers.clear();
    click(s.child(("Fusszeile_Taste_" + std::to_string(GetParam())).c_str()));
    EXPECT_FALSE(refused->state().refused);
    EXPECT_NE(refused->look().border, QColor(0xC8, 0x1E, 0x1E));
    EXPECT_THAT(notices(s), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, RefusedField, ::testing::Values(10, 11),
                         [](const auto& info) { return info.param == 10 ? "WrittenByOk" : "DiscardedByEsc"; });

} // namespace
} // namespace dravon38::test
