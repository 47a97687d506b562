/*
 * Checks what a confirmed entry sends to the machine and how footer keys 4, 10 and 11 react. The
 * first group marks fields by hand and calls WerteSchreiben directly: it puts the footer back,
 * sends the marked setpoints by index, then the change signal, and gathers failures into one
 * message. The second group goes through Fußzeile_TasteClick, where the open change, the active
 * entry and the access level decide whether a key does anything. Each test has its own InputScreen
 * and reads the outcome from its members and from the recordings of platform and container.
 */
#include "InputScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

using namespace dravon38;
using namespace dravon38::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The change signal. It is seeded with 0, so a 1 on the machine proves that it was sent.
const std::string Aender = variables::stationVariable("M1", "_bobine_aender>");

// ---- writing the marked setpoints -----------------------------------------

TEST(WritingSetpoints, MarkedFieldsGoOutInOrderOfTheirIndexThenTheChangeSignal)
{
    InputScreen s;
    // Marked out of order, so that the sequence below can only come from the index. Field 72 = 3 *
    // 20 + 12 is slot 12 of bobbin 4, and its value 1072 shows which field a write came from.
    for (int k : {72, 1, 32, 12}) {
        s.c.Geaendert(k) = true;
        s.field(k).Value(std::int16_t(k + 1000));
    }
    s.c.Geaendert(4) = true; // a mark without a field is cleared and writes nothing
    // Set so that its clearing by WerteSchreiben can be seen.
    s.c.EingabeAktiv = true;

    s.c.WerteSchreiben();

    EXPECT_THAT(s.platform.records.variableWrites,
                ElementsAre(std::pair{setpoint(1, 1), std::string("1001")},
                            std::pair{setpoint(1, 12), std::string("1012")},
                            std::pair{setpoint(2, 12), std::string("1032")},
                            std::pair{setpoint(4, 12), std::string("1072")}, std::pair{Aender, std::string("1")}));
    // The recording holds text; this checks that the machine gets a 16-bit integer.
    EXPECT_EQ(s.platform.variables.value(Aender), Variant(std::int16_t{1}));
    EXPECT_THAT(s.marks(), IsEmpty());
    EXPECT_FALSE(s.c.EingabeAktiv);
    EXPECT_TRUE(s.platform.records.reports.empty());
}

// WerteSchreiben does not ask whether anything is marked: the signal goes out regardless. Deciding
// whether to call it at all is left to the key handler.
TEST(WritingSetpoints, WithoutAMarkOnlyTheChangeSignalIsSent)
{
    InputScreen s;
    s.c.WerteSchreiben();
    EXPECT_THAT(s.writtenNames(), ElementsAre(Aender));
}

TEST(WritingSetpoints, FailingSetpointIsReportedAndTheOthersStillWritten)
{
    InputScreen s;
    // Slot 1 of bobbins 1, 2 and 3. The failing one is in the middle, so there is a write before
    // it and one after it to check.
    for (int k : {1, 21, 41}) {
        s.c.Geaendert(k) = true;
        s.field(k).Value(std::int16_t{7});
    }
    s.platform.variables.failingWrites.insert(setpoint(2, 1));

    s.c.WerteSchreiben();

    // The recording lists attempts, so the failed setpoint(2, 1) appears here too.
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(1, 1), setpoint(2, 1), setpoint(3, 1), Aender));
    EXPECT_THAT(s.platform.records.procedures(), ElementsAre("WerteSchreiben"));
    // Not retried: the next refresh shows the machine's value again.
    EXPECT_FALSE(s.c.Geaendert(21));
}

// Which writes of a confirmation fail, and the one message the operator then gets.
struct FailedConfirmation {
    const char* name;
    // Names of the variables whose write fails, setpoints and change signal alike.
    std::vector<std::string> failing;
    // Empty when everything went through, otherwise one string: several failures share a box and
    // are separated by line breaks.
    std::vector<std::string> messages;
    friend void PrintTo(const FailedConfirmation& f, std::ostream* os) { *os << f.name; }
};

class FailedWriteMessage : public ::testing::TestWithParam<FailedConfirmation> {};

// Fields 1 and 52 are marked in every case; the cases differ in which of the three writes fails.
TEST_P(FailedWriteMessage, NamesEachSetpointNotWrittenWithItsCaptionValueAndReason)
{
    const FailedConfirmation& f = GetParam();
    InputScreen s;
    // Captions are looked up by text key. Field 52 = 2 * 20 + 12 belongs to bobbin 3, slot 12, so
    // its line uses key 3 for the bobbin and key 22 for the row.
    s.container.texts["@Dravon38.NotWritten"] = "Not written to the machine:";
    s.container.texts["@Dravon38.NotSignalled"] = "The machine was not told of the change";
    s.container.texts["@Dravon38.1"] = "Bobbin 1";
    s.container.texts["@Dravon38.3"] = "Bobbin 3";
    s.container.texts["@Dravon38.11"] = "Max. diameter";
    s.container.texts["@Dravon38.22"] = "Arm lower pos.";
    s.c.Geaendert(1) = true;
    s.field(1).Value(std::int16_t{150});
    s.c.Geaendert(52) = true;
    // A fraction, so that the message has to show 12.5 and not a rounded value.
    s.field(52).Value(12.5);
    for (const auto& name : f.failing)
        s.platform.variables.failingWrites.insert(name);

    s.c.WerteSchreiben();

    EXPECT_EQ(s.platform.records.messages, f.messages);
    // The same three attempts in every case: a failure neither stops the sequence nor holds back
    // the change signal.
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(1, 1), setpoint(3, 12), Aender)) << "nothing else changes";
    // Reports are counted per failed write, while the operator gets a single message.
    EXPECT_EQ(s.platform.records.reports.size(), f.failing.size());
    EXPECT_TRUE(s.footer().key(11).enabled);
}

INSTANTIATE_TEST_SUITE_P(
    WritingSetpoints, FailedWriteMessage,
    ::testing::Values(
        FailedConfirmation{"AllWritten", {}, {}},
        FailedConfirmation{
            "OneSetpoint",
            {setpoint(3, 12)},
            {"Not written to the machine:\nBobbin 3, Arm lower pos. 12.5: Write of '" + setpoint(3, 12) + "' failed"}},
        FailedConfirmation{"TwoSetpointsInOneMessage",
                           {setpoint(1, 1), setpoint(3, 12)},
                           {"Not written to the machine:\nBobbin 1, Max. diameter 150: Write of '" + setpoint(1, 1) +
                            "' failed\nBobbin 3, Arm lower pos. 12.5: Write of '" + setpoint(3, 12) + "' failed"}},
        FailedConfirmation{
            "ChangeSignal", {Aender}, {"The machine was not told of the change: Write of '" + Aender + "' failed"}},
        FailedConfirmation{"SetpointAndChangeSignal",
                           {setpoint(1, 1), Aender},
                           {"Not written to the machine:\nBobbin 1, Max. diameter 150: Write of '" + setpoint(1, 1) +
                            "' failed\nThe machine was not told of the change: Write of '" + Aender + "' failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the order of the footer writes: colour and enabling of key 10 first, then the pictures,
// then the text numbers.
TEST(WritingSetpoints, Keys10And11LoseOkAndEscBeforeAnythingIsWritten)
{
    InputScreen s;
    // The picture remembered for key 10; it has to come back in place of OK.
    s.c.FooterTasten(10).Bild = "Standard\\F_Menu_1024.gif";
    // A colour other than grey, so that the reset to 0xC0C0C0 (12632256 in the recording) is
    // visible.
    s.c.TastenFarbe(10) = 0xFF00;
    // Puts OK and ESC on keys 10 and 11. The records are cleared afterwards, so that the list
    // below starts with WerteSchreiben.
    s.c.Eingabemaske_EingabeAenderung();
    s.container.clearRecords();

    s.c.WerteSchreiben();

    const auto footer = s.container.writesOf("Fußzeile.");
    // Has to be an ASSERT: with fewer than six entries, begin() + 6 below would run past the end.
    ASSERT_GE(footer.size(), 6u);
    EXPECT_THAT(std::vector(footer.begin(), footer.begin() + 6),
                ElementsAre("Fußzeile.TasteFarbe(10)=12632256", "Fußzeile.TasteFreigabe(10)=False",
                            "Fußzeile.TasteBild(10)=Standard\\F_Menu_1024.gif",
                            "Fußzeile.TasteBild(11)=Standard\\F_Exit_1024.gif", "Fußzeile.TasteNummer(10)=1110",
                            "Fußzeile.TasteNummer(11)=1111"));
    EXPECT_EQ(s.c.TastenFarbe(10), 0xC0C0C0);
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\F_Menu_1024.gif");
    EXPECT_EQ(s.footer().key(11).picture, "Standard\\F_Exit_1024.gif");
}

struct TextNumber {
    const char* name;
    std::int16_t maschinenNr;
    std::int16_t key10, key11; // 0: the key keeps its number
    friend void PrintTo(const TextNumber& p, std::ostream* os) { *os << p.name; }
};

class KeyTextNumbers : public ::testing::TestWithParam<TextNumber> {};

// The number is 1000 + machine * 100 + key. It has to fit 16 bits, and so does each intermediate
// result.
TEST_P(KeyTextNumbers, FollowTheMachineNumberIn16Bits)
{
    const TextNumber& t = GetParam();
    InputScreen s;
    // MaschinenBez stays "M1", so the change signal keeps its name whatever the number is.
    s.c.MaschinenNr = t.maschinenNr;

    s.c.WerteSchreiben();

    EXPECT_EQ(s.footer().key(10).number, t.key10);
    EXPECT_EQ(s.footer().key(11).number, t.key11);
    // One report for key 10 and one for key 11, as each number is worked out separately.
    const std::size_t failures = t.key10 == 0 ? 2 : 0;
    EXPECT_EQ(s.platform.records.reports.size(), failures);
    // An overflow costs only the two numbers: the change signal still goes out.
    EXPECT_THAT(s.writtenNames(), ElementsAre(Aender));
}

// Machine 317 gives 1000 + 31700 + 10 = 32710, which still fits below 32767; 318 would give 32810.
// For -330 the end result -31990 would fit, but the product -33000 does not.
INSTANTIATE_TEST_SUITE_P(WritingSetpoints, KeyTextNumbers,
                         ::testing::Values(TextNumber{"Machine1", 1, 1110, 1111}, TextNumber{"Machine2", 2, 1210, 1211},
                                           TextNumber{"Machine317", 317, 32710, 32711},
                                           TextNumber{"Machine318Overflows", 318, 0, 0},
                                           TextNumber{"NegativeOverflowsOnTheWay", -330, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- footer keys -----------------------------------------------------------

struct Key4 {
    const char* name;
    std::int16_t level;
    // Name of the dialog that is active when the key is pressed; empty for none.
    std::string_view openDialog{};
    bool pending = false;
    // Container access that is made to fail, such as "IniEingabe.Aktiv"; null when nothing fails.
    const char* failing = nullptr;
    bool switchesOn = false;
    friend void PrintTo(const Key4& p, std::ostream* os) { *os << p.name; }
};

class Key4Press : public ::testing::TestWithParam<Key4> {};

// The flag, the colour shown on the key and the remembered colour have to tell the same story,
// whether the press takes effect or not.
TEST_P(Key4Press, SwitchesLimitEditingOnlyAtLevel5WithNothingOpen)
{
    const Key4& r = GetParam();
    InputScreen s;
    s.c.PasswortStufe = r.level;
    s.c.AenderungOffen = r.pending;
    if (r.openDialog == "Eingabemaske")
        s.dialog().Aktiv(true);
    else if (r.openDialog == "IniEingabe")
        s.editor().Aktiv(true);
    // The null check is needed: a string cannot be made from a null pointer.
    if (r.failing)
        s.container.failing.insert(r.failing);

    s.c.Fußzeile_TasteClick(4);

    EXPECT_EQ(s.c.Taste4Aktiv, r.switchesOn);
    const Farbe expected = r.switchesOn ? 0xFF00 : 0xC0C0C0;
    EXPECT_EQ(s.footer().key(4).colour, expected);
    EXPECT_EQ(s.c.TastenFarbe(4), expected);
}

// Level 5 is an exact match and not a minimum, as Level6 shows. The last case shows that an
// unreadable dialog does not override an open change.
INSTANTIATE_TEST_SUITE_P(FooterKeys, Key4Press,
                         ::testing::Values(Key4{"Level5", 5, {}, false, nullptr, true}, Key4{"Level6", 6},
                                           Key4{"Level4", 4}, Key4{"InputDialogOpen", 5, "Eingabemaske"},
                                           Key4{"EditorOpen", 5, "IniEingabe"}, Key4{"ChangePending", 5, {}, true},
                                           // An unreadable dialog state counts as closed.
                                           Key4{"EditorStateUnreadable", 5, {}, false, "IniEingabe.Aktiv", true},
                                           Key4{"UnreadableButChangePending", 5, {}, true, "IniEingabe.Aktiv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second press undoes the first. In the recording, 65280 is 0xFF00 and 12632256 is 0xC0C0C0.
TEST(FooterKeys, Key4PressedTwiceAtLevel5GoesGreenThenGrey)
{
    InputScreen s;
    s.c.PasswortStufe = 5;
    s.c.Fußzeile_TasteClick(4);
    s.c.Fußzeile_TasteClick(4);
    EXPECT_FALSE(s.c.Taste4Aktiv);
    EXPECT_THAT(s.container.writesOf("Fußzeile."),
                ElementsAre("Fußzeile.TasteFarbe(4)=65280", "Fußzeile.TasteFarbe(4)=12632256"));
    EXPECT_EQ(s.c.TastenFarbe(4), 0xC0C0C0);
}

// The level also guards the way back: at level 6 a switch that is already on stays on, and the
// footer is not touched.
TEST(FooterKeys, Key4AtAnotherLevelCannotSwitchLimitEditingOff)
{
    InputScreen s;
    s.c.PasswortStufe = 6;
    s.c.Taste4Aktiv = true;
    s.c.Fußzeile_TasteClick(4);
    EXPECT_TRUE(s.c.Taste4Aktiv);
    EXPECT_THAT(s.container.writes, IsEmpty());
}

// EingabeAktiv is false here, and that is what keeps WerteSchreiben from running. The mark on
// field 1 survives because nothing processes it.
TEST(FooterKeys, OkWithoutAChangeOnlyClearsThePendingFlag)
{
    InputScreen s;
    s.c.AenderungOffen = true;
    s.c.Geaendert(1) = true;

    s.c.Fußzeile_TasteClick(10);

    EXPECT_FALSE(s.c.AenderungOffen);
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
    EXPECT_THAT(s.container.writes, IsEmpty());
    EXPECT_TRUE(s.c.Geaendert(1));
}

TEST(FooterKeys, OkWithAChangeWritesIt)
{
    InputScreen s;
    s.c.AenderungOffen = true;
    s.c.EingabeAktiv = true;
    // Field 43 = 2 * 20 + 3 is slot 3 of bobbin 3. The machine holds 303 there, so the 250 found
    // afterwards comes from this write.
    s.c.Geaendert(43) = true;
    s.field(43).Value(std::int16_t{250});

    s.c.Fußzeile_TasteClick(10);

    EXPECT_FALSE(s.c.AenderungOffen);
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(3, 3), Aender));
    EXPECT_EQ(s.platform.variables.value(setpoint(3, 3)), Variant(std::int16_t{250}));
}

// The mirror image of the OK case: ESC goes by AenderungOffen. With that false, an active entry
// and a mark are left alone, and nothing is read back from the machine.
TEST(FooterKeys, EscWithoutAPendingChangeDoesNothing)
{
    InputScreen s;
    s.c.EingabeAktiv = true;
    s.c.Geaendert(2) = true;

    s.c.Fußzeile_TasteClick(11);

    EXPECT_TRUE(s.c.EingabeAktiv);
    EXPECT_TRUE(s.c.Geaendert(2));
    EXPECT_THAT(s.container.writes, IsEmpty());
    EXPECT_THAT(s.platform.records.variableReads, IsEmpty());
}

TEST(FooterKeys, OtherKeysLeaveTheEntryAlone)
{
    InputScreen s;
    s.c.PasswortStufe = 5;
    s.c.AenderungOffen = true;
    s.c.EingabeAktiv = true;
    // The open, active entry is one that OK or ESC would end. 0 and -4 are no footer keys and must
    // be ignored like the others.
    for (std::int16_t key : {1, 3, 9, 12, 0, -4})
        s.c.Fußzeile_TasteClick(key);
    EXPECT_TRUE(s.c.AenderungOffen);
    EXPECT_TRUE(s.c.EingabeAktiv);
    EXPECT_FALSE(s.c.Taste4Aktiv);
    EXPECT_THAT(s.container.writes, IsEmpty());
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
}

} // namespace
