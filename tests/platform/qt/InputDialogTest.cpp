/*
 * Tests the input dialog from keystroke to field value. The fixture puts a 16-bit field holding
 * 600 with limits 100 to 800 next to an open dialog, and collects the dialog's callbacks as
 * letters in events: A for a changed value, F for finished. Keys are sent straight to the dialog
 * widget. An accepted entry is written into the field, while a refused one leaves field and events
 * alone and shows a reason.
 */
#include "platform/qt/QtControls.h"

#include "QtTestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

// The dialog and a field on one parent, as the component has them.
struct DialogOnScreen {
    DialogOnScreen()
    {
        test::app();
        parent.resize(600, 700);
        ControlDesign f;
        f.name = "Sollwert";
        f.index = 1;
        f.width = 1500;
        f.height = 525;
        f.visible = true;
        field = std::make_unique<QtVarIn>(&parent, f, ScreenScale{});
        field->Value(Variant(std::int16_t{600}));
        // Limits are handed over as text, here with a leading blank that must not keep them from
        // being read as numbers.
        field->LowerLimit(" 100");
        field->UpperLimit(" 800");
        ControlDesign d;
        d.name = "Eingabemaske";
        d.width = 4200;
        d.height = 9315;
        dialog = std::make_unique<QtEingabemaske>(&parent, d, ScreenScale{}, DialogTexts{});
        dialog->EingabeAenderung = [this] { events += "A"; };
        dialog->Eingabefertig = [this] { events += "F"; };
        parent.show();
        // The dialog gets its field before it is activated and shown, so it opens with that
        // field's value and limits.
        dialog->EingabeFeld(field.get());
        dialog->Aktiv(true);
        dialog->Visible(true);
    }
    InputDialog& screen() const { return *dialog->widget(); }
    void keys(const char* k) const
    {
        // Sends one click per character; a backspace is written as \b.
        for (; *k; ++k)
            QTest::keyClick(&screen(), *k);
    }

    QWidget parent;
    // Declared before dialog, which is given a plain pointer to this field, so the dialog is
    // destroyed first.
    std::unique_ptr<QtVarIn> field;
    std::unique_ptr<QtEingabemaske> dialog;
    std::string events;
};

TEST(InputDialog, ShowsValueAndLimitsOfTheField)
{
    DialogOnScreen s;
    EXPECT_EQ(s.parent.findChild<QLabel*>("Eingabemaske_Wert")->text(), "600");
    EXPECT_TRUE(s.parent.findChild<QLabel*>("Eingabemaske_Min")->text().contains("100"));
    EXPECT_TRUE(s.parent.findChild<QLabel*>("Eingabemaske_Max")->text().contains("800"));
}

TEST(InputDialog, EnterWritesTheValueIntoTheFieldAsItsType)
{
    DialogOnScreen s;
    // The first digit replaces the shown 600, so the entry is 450 and not 600450.
    s.keys("450");
    QTest::keyClick(&s.screen(), Qt::Key_Return);
    EXPECT_EQ(s.field->Value(), Variant(std::int16_t{450}));
    // The change is reported before the end of the input.
    EXPECT_EQ(s.events, "AF");
}

TEST(InputDialog, SameValueFinishesWithoutAChange)
{
    DialogOnScreen s;
    s.keys("600");
    // Key_Enter is the key on the number pad; the other tests use Key_Return, and both must
    // confirm.
    QTest::keyClick(&s.screen(), Qt::Key_Enter);
    EXPECT_EQ(s.events, "F");
}

struct RefuseCase {
    const char* name;
    const char* keys;
    const char* reasonHas;
};

class InputDialogRefuses : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(InputDialogRefuses, KeepsTheFieldAndShowsWhy)
{
    DialogOnScreen s;
    s.keys(GetParam().keys);
    QTest::keyClick(&s.screen(), Qt::Key_Return);
    EXPECT_EQ(s.field->Value(), Variant(std::int16_t{600}));
    EXPECT_EQ(s.events, "");
    EXPECT_TRUE(s.screen().reason().contains(QString::fromUtf8(GetParam().reasonHas)))
        << s.screen().reason().toStdString();
    // The next key clears the reason; the dialog is still open for a correction.
    s.keys("\b");
    EXPECT_TRUE(s.screen().reason().isEmpty());
}

// 801 and 99 lie one step outside the limits of 800 and 100. The \b wipes the shown 600, so Return
// meets an empty entry.
INSTANTIATE_TEST_SUITE_P(Values, InputDialogRefuses,
                         ::testing::Values(RefuseCase{"AboveUpper", "801", "800"},
                                           RefuseCase{"BelowLower", "99", "100"},
                                           RefuseCase{"NoNumber", "\b", "number"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputDialog, EscapeKeepsTheOldValue)
{
    DialogOnScreen s;
    s.keys("45");
    QTest::keyClick(&s.screen(), Qt::Key_Escape);
    EXPECT_EQ(s.field->Value(), Variant(std::int16_t{600}));
    // Cancelling also reports the end, but no change.
    EXPECT_EQ(s.events, "F");
}

TEST(InputDialog, KeysNeverReachTheScreenBehind)
{
    DialogOnScreen s;
    // Qt passes a key press that a widget ignores on to its parent. The filter sits on the parent
    // and counts what gets there; returning false lets the event continue.
    struct Spy : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            return false;
        }
    } spy;
    s.parent.installEventFilter(&spy);
    s.keys("12");
    QTest::keyClick(&s.screen(), Qt::Key_Escape);
    // A key the dialog has no use for, sent after Escape has ended the input, must stop there too.
    QTest::keyClick(&s.screen(), Qt::Key_F5);
    EXPECT_EQ(spy.keys, 0);
}

TEST(InputDialog, UnlimitedFieldTakesAnyNumber)
{
    DialogOnScreen s;
    s.field->LowerLimit("");
    s.field->UpperLimit("junk");
    // The fixture handed the field over with its old limits, so it is handed over again after they
    // change.
    s.dialog->EingabeFeld(s.field.get());
    s.keys("99999");
    QTest::keyClick(&s.screen(), Qt::Key_Return);
    // An int16 ends at 32767, so the type changes here instead of the number being cut.
    EXPECT_EQ(s.field->Value(), Variant(99999.0)) << "too large for the field's 16 bits, kept as a double";
}

} // namespace
} // namespace dravon38::qt
