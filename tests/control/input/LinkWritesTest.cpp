// OK in the footer over a machine link: writes that the machine refuses,
// leaves unanswered or never gets keep their field marked with the value
// entered and are shown in one box; OK while the link is down sends nothing.
#include "InputScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

using namespace dravon38;
using namespace dravon38::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Seeded with 0, this variable is the change signal. An OK that gets as far as writing sends it
// after the setpoints.
const std::string Aender = variables::stationVariable("M1", "_bobine_aender>");

// An edit cycle on fields 1 and 32 (bobbin 1 maximum diameter, bobbin 2
// lower tension-arm position), waiting for OK, on a link to the machine.
struct LinkedEntry : InputScreen {
    LinkedEntry()
    {
        platform.useLink();
        for (const auto& [key, text] : std::map<std::string, std::string>{
                 {"@Dravon38.1", "Bobbin 1"},
                 {"@Dravon38.2", "Bobbin 2"},
                 {"@Dravon38.22", "Arm lower pos. [%]"},
                 {"@Dravon38.NotWritten", "Not written to the machine:"},
                 {"@Dravon38.WriteRefused", "refused by the machine"},
                 {"@Dravon38.WriteUnanswered", "no answer from the machine"},
                 {"@Dravon38.WriteNotSent", "not sent, no connection to the machine"},
                 {"@Dravon38.ChangesWaiting1", "1 change waiting"},
                 {"@Dravon38.ChangesWaiting", "%1 changes waiting"},
                 {"@Dravon38.LinkDownOk", "No connection to the machine: nothing was sent."}})
            container.texts[key] = text;
        c.FooterTasten(10).Bild = "Standard\\F_Help.gif";
        c.Beschriftung(12).TextKey("@Dravon38.22");
        enter(1, 450);
        enter(32, 15);
        container.clearRecords();
        platform.records.variableWrites.clear();
        platform.records.reports.clear();
        platform.records.audit.clear();
    }

    void enter(int k, double v)
    {
        // The press has to come first: it ties the dialog to field k, and the value then lands
        // there as a marked change.
        press(k);
        dialog().enter(v);
    }
    void ok() { c.Fußzeile_TasteClick(10); }
    MemoryMachineLink& link() { return platform.link; }
    // The waiting state shows in three places that must agree: the open change, the active entry
    // and the OK picture on key 10.
    bool waitsForOkOrEsc()
    {
        return c.AenderungOffen && c.EingabeAktiv && footer().key(10).picture == "Standard\\OK.wmf";
    }
};

struct FailCase {
    const char* name;
    // What happens to the write of field 32.
    std::function<void(LinkedEntry&)> arrange;
    // The text expected after the colon in the box, behind the caption and the value of field 32.
    std::string shownReason;
    double reportNumber;
    // True where the link is at fault: the field stays marked for another OK. False for a plain
    // write failure, after which the entry is over.
    bool keepsMark;
};

// Lets googletest name the case in its output; a struct without a printer is shown as raw bytes.
void PrintTo(const FailCase& f, std::ostream* os)
{
    *os << f.name;
}

class FailedWrite : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailedWrite, IsReportedShownOnceAndKeepsWhatTheOperatorEntered)
{
    LinkedEntry s;
    GetParam().arrange(s);

    s.ok();

    // Sent in the component's order; a write that fails does not stop the next.
    EXPECT_THAT(s.platform.records.variableWrites.front().first, setpoint(1, 1));
    EXPECT_EQ(convert::toDouble(s.platform.variables.value(setpoint(1, 1))), 450);
    EXPECT_THAT(s.platform.records.procedures(), ::testing::Contains("WerteSchreiben"));
    EXPECT_EQ(s.platform.records.reports.front().nummer, GetParam().reportNumber);
    ASSERT_EQ(s.platform.records.messages.size(), 1u);
    const std::string& box = s.platform.records.messages.front();
    EXPECT_THAT(box,
                HasSubstr("Not written to the machine:\nBobbin 2, Arm lower pos. [%] 15: " + GetParam().shownReason));
    EXPECT_THAT(box, ::testing::Not(HasSubstr("Bobbin 1"))) << "a field that was written is not named";

    EXPECT_FALSE(s.c.Geaendert(1));
    EXPECT_EQ(s.c.Geaendert(32), GetParam().keepsMark);
    if (GetParam().keepsMark) {
        // Nothing lost: the value stays, marked, and the entry waits for OK or ESC again.
        EXPECT_EQ(convert::toDouble(s.field(32).Value()), 15);
        EXPECT_EQ(s.field(32).ForeColor(), 0x8000);
        EXPECT_EQ(s.field(1).ForeColor(), 0);
        EXPECT_TRUE(s.waitsForOkOrEsc());
        // The box stays one line per field; the field keeps a red edge and
        // the header says what OK and ESC do with it.
        EXPECT_THAT(box, ::testing::Not(HasSubstr("\n\n")));
        EXPECT_TRUE(s.field(32).WriteRefused());
        EXPECT_FALSE(s.field(1).WriteRefused());
        EXPECT_EQ(s.header().notice(HeaderNotice::ChangesWaiting), "1 change waiting");
        // The refresh leaves the kept field alone.
        s.c.TimerZyklus_Timer();
        EXPECT_EQ(convert::toDouble(s.field(32).Value()), 15);
    } else {
        EXPECT_FALSE(s.waitsForOkOrEsc());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedWrite,
    ::testing::Values(FailCase{"Refused",
                               [](LinkedEntry& s) {
                                   s.link().answers[setpoint(2, 12)] =
                                       MemoryMachineLink::Answer::refuse("below minimum");
                               },
                               "refused by the machine: below minimum", errorNumber::WriteRefused, true},
                      FailCase{"Unanswered",
                               [](LinkedEntry& s) {
                                   s.link().answers[setpoint(2, 12)] = MemoryMachineLink::Answer::noAnswer();
                               },
                               "no answer from the machine", errorNumber::WriteTimeout, true},
                      FailCase{"LinkLostOnTheWay",
                               [](LinkedEntry& s) {
                                   // The link goes while the first write waits for its answer.
                                   s.waiter.during = [&s](PendingWrite&) {
                                       s.link().status.up = false;
                                       s.link().status.reason = "broker unreachable";
                                   };
                               },
                               "not sent, no connection to the machine", errorNumber::WriteLinkDown, true},
                      FailCase{"PlainFailureIsNotKept",
                               [](LinkedEntry& s) { s.platform.variables.failingWrites.insert(setpoint(2, 12)); },
                               "Write of '" + setpoint(2, 12) + "' failed", errorNumber::UnknownVariable, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each control character becomes one space: ESC gives the space before "[2J", CR and LF the two
// after it. The million x show that the length is cut as well.
TEST(LinkWrites, MachineWordsOfARefusalAreCleanedAndCut)
{
    LinkedEntry s;
    s.link().answers[setpoint(2, 12)] =
        MemoryMachineLink::Answer::refuse("too low\x1b[2J\r\n" + std::string(1'000'000, 'x'));

    s.ok();

    ASSERT_EQ(s.platform.records.messages.size(), 1u);
    const std::string& box = s.platform.records.messages.front();
    // The limit covers the whole box, including the heading, the caption and the hint to press OK
    // again.
    EXPECT_LT(box.size(), 600u);
    EXPECT_THAT(box, HasSubstr("refused by the machine: too low [2J  xxx"));
    EXPECT_EQ(box.find('\x1b'), std::string::npos);
}

// The first OK leaves field 32 marked. With the prepared answer removed, the second OK has to
// finish the job without a new entry.
TEST(LinkWrites, KeptFieldIsSentAgainByTheNextOk)
{
    LinkedEntry s;
    s.link().answers[setpoint(2, 12)] = MemoryMachineLink::Answer::noAnswer();
    s.ok();
    s.link().answers.clear();
    s.link().sent.clear();

    s.ok();

    // Field 1 lost its mark in the first OK and is not sent twice; what remains is field 32 and
    // the change signal.
    ASSERT_EQ(s.link().sent.size(), 2u);
    EXPECT_EQ(s.link().sent[0].first, setpoint(2, 12));
    EXPECT_EQ(s.link().sent[1].first, Aender);
    EXPECT_THAT(s.marks(), IsEmpty());
    EXPECT_FALSE(s.waitsForOkOrEsc());
    EXPECT_EQ(s.platform.records.messages.size(), 1u) << "no box when everything went through";
}

TEST(LinkWrites, OkWhileTheLinkIsDownIsRefusedVisiblyAndSendsNothing)
{
    LinkedEntry s;
    // The link goes down after the entry, so both fields are already marked when OK is pressed.
    s.link().status.up = false;

    s.ok();

    EXPECT_THAT(s.link().sent, IsEmpty());
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
    EXPECT_THAT(s.platform.records.messages, ElementsAre(HasSubstr("No connection to the machine")));
    EXPECT_THAT(s.marks(), ElementsAre(1, 32));
    EXPECT_EQ(convert::toDouble(s.field(32).Value()), 15);
    EXPECT_TRUE(s.waitsForOkOrEsc());
    // The audit trail has each pending setpoint as not sent, with the value entered.
    ASSERT_EQ(s.platform.records.audit.size(), 2u);
    // Even though nothing was sent, each marked field leaves an entry, and footer key 10 (OK) is
    // recorded as the cause.
    for (const AuditEntry& e : s.platform.records.audit) {
        EXPECT_EQ(e.action, AuditAction::SetpointWrite);
        EXPECT_EQ(e.outcome, AuditOutcome::LinkDown);
        EXPECT_EQ(e.footerKey, 10);
    }
    EXPECT_EQ(s.platform.records.audit[0].field, 1);
    EXPECT_EQ(s.platform.records.audit[0].newValue, "450");
    EXPECT_EQ(s.platform.records.audit[1].field, 32);
    EXPECT_EQ(s.platform.records.audit[1].newValue, "15");

    // Nothing was queued: the link coming back sends nothing by itself.
    s.link().status.up = true;
    // A tick with the link up again is the moment at which a queued write would show itself.
    s.c.TimerZyklus_Timer();
    EXPECT_THAT(s.link().sent, IsEmpty());
    // ESC still discards the entry.
    s.c.Fußzeile_TasteClick(11);
    EXPECT_THAT(s.marks(), IsEmpty());
    // ESC brings back the machine's value, 2 * 100 + 12 = 212, in place of the 15 entered.
    EXPECT_EQ(convert::toDouble(s.field(32).Value()), 212);
}

TEST(LinkWrites, RefreshTickWhileAWriteWaitsIsSkipped)
{
    LinkedEntry s;
    std::size_t readsDuringWait = 0;
    s.waiter.during = [&](PendingWrite&) {
        const std::size_t before = s.platform.records.variableReads.size();
        s.c.TimerZyklus_Timer();
        readsDuringWait += s.platform.records.variableReads.size() - before;
    };

    s.ok();

    EXPECT_EQ(s.waiter.waits, 3) << "two setpoints and the change signal";
    EXPECT_EQ(readsDuringWait, 0u);
    // Once the writes are done the tick runs again.
    const std::size_t before = s.platform.records.variableReads.size();
    s.c.TimerZyklus_Timer();
    EXPECT_EQ(s.platform.records.variableReads.size() - before, 20u)
        << "a screen not yet shown reads only its setpoints";
}

} // namespace
