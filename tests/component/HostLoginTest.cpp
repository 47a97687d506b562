// A host with a login of its own: the operator it gives the screen sets the
// level the screen acts on, is shown in the header and named in every entry
// of the audit trail; a limit edit waits for the host's signature.
#include "ScreenOnWindow.h"

#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/qt/QtContainer.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"
#include "services/ProcessContext.h"

#include <QAbstractButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dravon38::test {
namespace {

using qt::test::click;
using qt::test::press;
using ::testing::HasSubstr;

// Keeps every entry it is given.
class KeptEntries final : public AuditTrail {
public:
    // The list is shared with the test, so the entries can still be read after the screen and its
    // trail are destroyed.
    explicit KeptEntries(std::shared_ptr<std::vector<AuditEntry>> to) : to_(std::move(to)) {}
    void record(const AuditEntry& e) override { to_->push_back(e); }
    // Entries cannot be read back through this trail, as it hands out the reader of NoAuditTrail;
    // the tests look into the shared list instead.
    std::unique_ptr<AuditReader> reader() const override { return NoAuditTrail().reader(); }

private:
    std::shared_ptr<std::vector<AuditEntry>> to_;
};

// The host's side of a login: who is logged in, and the signatures asked for.
struct HostLogin {
    // Name, display name and level, in that order. A test changes the login by assigning to this
    // member while the screen is running.
    ScreenOperator who{"anna", "Anna Weber", 5};
    std::vector<ChangeToSign> asked;
    // The callback of the latest request. It is empty until a signature has been asked for, and
    // calling it then would throw, so tests first assert that a request came.
    std::function<void(Signature)> answer;
    std::shared_ptr<std::vector<AuditEntry>> entries = std::make_shared<std::vector<AuditEntry>>();

    // The callbacks in the returned settings capture this, so the HostLogin has to outlive the
    // Screen and must not be moved; the tests declare it first for that reason. With signs false,
    // signChange stays unset.
    ScreenSettings settings(bool signs = true)
    {
        ScreenSettings s;
        s.currentOperator = [this] { return who; };
        if (signs)
            s.signChange = [this](const ChangeToSign& c, std::function<void(Signature)> a) {
                asked.push_back(c);
                answer = std::move(a);
            };
        // Captures the shared pointer and not this, so each trail made here appends to the same
        // list.
        s.auditTrail = [e = entries] { return std::make_unique<KeptEntries>(e); };
        return s;
    }
    // Copies the entries of one action in the order they were recorded; entries added later do not
    // appear in the copy.
    std::vector<AuditEntry> of(AuditAction a) const
    {
        std::vector<AuditEntry> r;
        for (const AuditEntry& e : *entries)
            if (e.action == a)
                r.push_back(e);
        return r;
    }
};

// A limit edit of field 11 at level 5: key 4, the field, the upper limit 95 and level 3 typed, OK.
void editLimits(Screen& s)
{
    // A reference into the component, so the assignments below take effect there at once. They
    // give the edit a known start: limits 0 to 100 within the absolute bounds 0 to 5000, so that
    // 95 is both allowed and a change.
    PresetDef& d = s.component().Presets(11);
    d.abs_min = 0;
    d.abs_max = 5000;
    d.Min = 0;
    d.Max = 100;
    click(s.child("Fusszeile_Taste_4"));
    press(s.child("Sollwert_11"));
    QWidget* editor = s.child("IniEingabe");
    ASSERT_TRUE(editor && editor->isVisible());
    // The click selects the entry that the following keys go to. The keys themselves are sent to
    // the editor, so leaving out the click on IniEingabe_Stufe would type the 3 into the upper
    // limit.
    click(s.child("IniEingabe_Max"));
    for (char c : std::string("95"))
        QTest::keyClick(editor, c);
    click(s.child("IniEingabe_Stufe"));
    QTest::keyClick(editor, '3');
    click(s.child("IniEingabe_OK"));
}

// A key that does not exist also gives false, so a negative check alone does not prove that the
// key is there.
bool footerKeyEnabled(const Screen& s, int key)
{
    auto* k = s.child<QAbstractButton>(("Fusszeile_Taste_" + std::to_string(key)).c_str());
    return k && k->isEnabled();
}

TEST(HostLogin, EveryEntryNamesTheOperatorTheHostSaysIsLoggedInNow)
{
    HostLogin host;
    Screen s(host.settings());
    press(s.child("Sollwert_1"));
    click(s.child("Eingabemaske_Taste_4"));
    click(s.child("Eingabemaske_OK"));
    // The operator changes between the input and the ESC, which shows whose name the discard entry
    // takes.
    host.who = {"bob", "", 5};
    click(s.child("Fusszeile_Taste_11")); // ESC
    const auto discarded = host.of(AuditAction::SetpointDiscard);
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].operatorName, "bob") << "asked at the entry, not at the screen's creation";
    EXPECT_EQ(discarded[0].operatorDisplay, "");
    // Reloads recorded while anna was logged in keep her name. The loop also passes when there are
    // none.
    for (const AuditEntry& e : host.of(AuditAction::PresetsReload))
        EXPECT_EQ(e.operatorName, "anna");
}

TEST(HostLogin, TheHeaderShowsWhoIsLoggedInAndFollowsTheHost)
{
    HostLogin host;
    Screen s(host.settings());
    auto* header = ComponentAccess::container(*s.widget).header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->operatorName(), "Anna Weber");
    // Level 2 differs from the 5 the screen was created with, so the check of PasswortStufe below
    // can tell the two apart.
    host.who = {"bob", "", 2};
    s.tick();
    EXPECT_EQ(header->operatorName(), "bob") << "without a display name the name";
    EXPECT_EQ(s.component().PasswortStufe, 5) << "the level stays the one of the screen's creation";
    host.who = {};
    s.tick();
    EXPECT_EQ(header->operatorName(), "");
}

TEST(HostLogin, ALimitEditWaitsForTheSignatureAndIsStoredSignedByTheOperator)
{
    HostLogin host;
    Screen s(host.settings());
    editLimits(s);
    ASSERT_EQ(host.asked.size(), 1u);
    // Refers into the vector, where a second request could move the elements; this test makes only
    // one.
    const ChangeToSign& c = host.asked[0];
    EXPECT_EQ(c.machine, "WR1");
    EXPECT_EQ(c.field, 11);
    EXPECT_THAT(c.what, HasSubstr("Bobbin 1"));
    EXPECT_THAT(c.what, HasSubstr("Arm upper pos."));
    EXPECT_THAT(c.before, HasSubstr("Max=100"));
    EXPECT_THAT(c.after, HasSubstr("Max=95;Pass=3"));
    // Until the host answers nothing is stored and the screen stays as locked as with the editor open.
    EXPECT_EQ(s.component().Presets(11).Max, 100);
    EXPECT_TRUE(host.of(AuditAction::LimitEdit).empty());
    EXPECT_FALSE(s.child("IniEingabe")->isVisible());
    EXPECT_FALSE(s.child("Sollwert_1")->isEnabled());
    EXPECT_FALSE(footerKeyEnabled(s, 4));
    press(s.child("Sollwert_1"));
    EXPECT_FALSE(s.child("Eingabemaske")->isVisible()) << "a press while the signature waits opens nothing";

    // The edit is stored within this call: the checks below follow without a tick or any event
    // processing.
    host.answer(Signature::Signed);
    EXPECT_EQ(s.component().Presets(11).Max, 95);
    EXPECT_EQ(s.component().Presets(11).Pass, 3);
    const auto edits = host.of(AuditAction::LimitEdit);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].signedBy, "anna");
    EXPECT_EQ(edits[0].operatorName, "anna");
    EXPECT_EQ(edits[0].newValue, "Min=0;Max=95;Pass=3");
    EXPECT_TRUE(s.child("Sollwert_1")->isEnabled());
    EXPECT_TRUE(footerKeyEnabled(s, 4));

    // The same callback is called a second time. It must neither add an entry nor be taken as a
    // new decision.
    host.answer(Signature::Refused);
    EXPECT_EQ(host.of(AuditAction::LimitEdit).size(), 1u) << "only the first answer counts";
}

} // namespace
} // namespace dravon38::test

namespace dravon38 {
// Stands in the namespace of Signature, where GoogleTest's argument-dependent lookup finds it;
// this is why the test namespaces are closed above and opened again below. It has to be declared
// before the suite that takes Signature as its parameter.
void PrintTo(Signature s, std::ostream* os)
{
    *os << (s == Signature::Signed ? "Signed" : s == Signature::Refused ? "Refused" : "Cancelled");
}
} // namespace dravon38

namespace dravon38::test {
namespace {

class SignatureNotGiven : public ::testing::TestWithParam<Signature> {};

TEST_P(SignatureNotGiven, StoresNothingAndReleasesTheScreen)
{
    HostLogin host;
    Screen s(host.settings());
    editLimits(s);
    ASSERT_TRUE(host.answer);
    // Both answers leave the limits alone and unlock the screen; they differ only in the outcome
    // that is recorded.
    host.answer(GetParam());
    EXPECT_EQ(s.component().Presets(11).Max, 100);
    EXPECT_TRUE(host.of(AuditAction::PresetsWriteBack).empty()) << "the parameter set is not saved";
    const auto edits = host.of(AuditAction::LimitEdit);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].outcome, GetParam() == Signature::Refused ? AuditOutcome::Refused : AuditOutcome::Cancelled);
    EXPECT_EQ(edits[0].signedBy, "");
    EXPECT_THAT(edits[0].reason, HasSubstr("not stored"));
    // The refused entry still carries the full new value, so the trail shows what was attempted.
    EXPECT_EQ(edits[0].newValue, "Min=0;Max=95;Pass=3") << "what would have been stored";
    EXPECT_TRUE(s.child("Sollwert_1")->isEnabled());
    EXPECT_TRUE(footerKeyEnabled(s, 4));
}

INSTANTIATE_TEST_SUITE_P(Answers, SignatureNotGiven, ::testing::Values(Signature::Refused, Signature::Cancelled),
                         [](const auto& info) { return info.param == Signature::Refused ? "Refused" : "Cancelled"; });

TEST(HostLogin, AnAnswerAfterTheScreenIsGoneDoesNothing)
{
    HostLogin host;
    {
        // The block ends while the signature is still open. Destroying the screen closes the edit
        // in the trail as cancelled, before the host has answered.
        Screen s(host.settings());
        editLimits(s);
    }
    ASSERT_TRUE(host.answer);
    const auto edits = host.of(AuditAction::LimitEdit);
    ASSERT_EQ(edits.size(), 1u) << "the edit that was never signed is in the trail";
    EXPECT_EQ(edits[0].outcome, AuditOutcome::Cancelled);
    // The host still holds the callback, but its screen is gone: the late answer must not reach
    // the destroyed screen or add a second entry.
    host.answer(Signature::Signed);
    EXPECT_EQ(host.of(AuditAction::LimitEdit).size(), 1u);
}

TEST(HostLogin, AHostThatAnswersAtOnceIsTakenToo)
{
    HostLogin host;
    ScreenSettings settings = host.settings();
    // Answers before signChange has returned, so the screen has to be ready for the answer when it
    // asks. This replaces the callback from settings(), and host.asked stays empty.
    settings.signChange = [](const ChangeToSign&, std::function<void(Signature)> answer) { answer(Signature::Signed); };
    Screen s(settings);
    editLimits(s);
    EXPECT_EQ(s.component().Presets(11).Max, 95);
    EXPECT_TRUE(s.child("Sollwert_1")->isEnabled());
}

TEST(HostLogin, WithoutASignatureTheEditIsStoredAtOnceAndUnsigned)
{
    HostLogin host;
    // With no signChange set there is nobody to wait for: the limit changes within editLimits and
    // signedBy stays empty.
    Screen s(host.settings(false));
    editLimits(s);
    EXPECT_EQ(s.component().Presets(11).Max, 95);
    const auto edits = host.of(AuditAction::LimitEdit);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].signedBy, "");
}

TEST(HostLogin, AWaitingChangeIsDiscardedWithTheHostsReason)
{
    HostLogin host;
    Screen s(host.settings());
    EXPECT_FALSE(s.widget->changesWaiting());
    press(s.child("Sollwert_1"));
    click(s.child("Eingabemaske_Taste_4"));
    click(s.child("Eingabemaske_OK"));
    EXPECT_TRUE(s.widget->changesWaiting());
    // Does the same as ESC for the waiting input, but the host's text ends up as the reason in the
    // entry.
    s.widget->discardEntries("discarded at logout");
    EXPECT_FALSE(s.widget->changesWaiting());
    const auto discarded = host.of(AuditAction::SetpointDiscard);
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].reason, "discarded at logout");
    EXPECT_EQ(discarded[0].field, 1);
}

// The public face: a level of the host's operator stands for the panel variable's.
struct PublicHost {
    // The application object has to exist before the first widget, so app() comes first. The
    // simulator then fills the store, with access level 5 as the panel's own value, which the
    // tests set against the operator's level.
    PublicHost()
    {
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 5;
        machine = std::make_unique<MachineSimulator>(*store, line);
        options.variables = store;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
    }
    DemoSourcesCopy base;
    // Declared ahead of machine and therefore destroyed after it, because the simulator is built
    // on a reference to this store.
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::unique_ptr<MachineSimulator> machine;
    ScreenOptions options;
};

TEST(HostLogin, TheOperatorsLevelIsTheLevelTheScreenActsOn)
{
    PublicHost host;
    host.options.screenOperator = {"bob", "Bob", 2};
    Dravon38Widget screen(host.options);
    screen.show();
    QCoreApplication::processEvents();
    Dravon38& c = ComponentAccess::component(screen);
    EXPECT_EQ(c.PasswortStufe, 2);
    EXPECT_THAT(c.FooterTasten(3).Bild, HasSubstr("F_Key3_2_1280.gif")) << "key 3 shows the operator's level";
    // The operator's level is used by the screen alone and is not written back to the shared
    // variable.
    EXPECT_EQ(host.store->value(variables::AccessLevel), Variant(std::int16_t{5})) << "the host's store keeps its own";
    EXPECT_EQ(ComponentAccess::container(screen).header()->operatorName(), "Bob");
}

TEST(HostLogin, WithoutALevelThePanelVariableStands)
{
    PublicHost host;
    // Level -1 means that the host gives none: the panel's 5 applies, while the name is still
    // taken from the operator.
    host.options.screenOperator = {"anna", "", -1};
    Dravon38Widget screen(host.options);
    EXPECT_EQ(ComponentAccess::component(screen).PasswortStufe, 5);
    EXPECT_EQ(ComponentAccess::container(screen).header()->operatorName(), "anna");
}

TEST(HostLogin, SetOperatorNamesTheOperatorOverTheOptionsAndKeepsTheLevel)
{
    PublicHost host;
    host.options.screenOperator = {"bob", "Bob", 2};
    Dravon38Widget screen(host.options);
    screen.show();
    QCoreApplication::processEvents();
    // Passes level 5 against the 2 from the options, so the last check shows that only the name is
    // replaced.
    screen.setOperator("anna", 5);
    EXPECT_EQ(ComponentAccess::container(screen).header()->operatorName(), "anna") << "at once, not at the next tick";
    screen.refresh();
    EXPECT_EQ(ComponentAccess::container(screen).header()->operatorName(), "anna")
        << "the options' operator does not come back";
    EXPECT_EQ(ComponentAccess::component(screen).PasswortStufe, 2) << "the level stays the one read at creation";
}

} // namespace
} // namespace dravon38::test
