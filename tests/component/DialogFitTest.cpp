// Every dialog of the screen fits, in every language and at every panel
// size: each dialog inside the screen, each key inside its dialog, each text
// inside its key or line as the font draws it.
#include "ScreenOnWindow.h"

#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/RecentChangesView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace dravon38::test {
namespace {

using qt::test::click;

struct FitCase {
    const char* name;
    int resolution;
    const char* language;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each line of text, as the widget's font draws it, is no wider than room.
std::string linesSpill(const QWidget& w, const QString& text, double room)
{
    const QFontMetricsF fm(w.font());
    std::string faults;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (fm.horizontalAdvance(line) > room + 0.5)
            faults += "'" + line.toStdString() + "' is " + std::to_string(fm.horizontalAdvance(line)) + " px wide in " +
                      std::to_string(room) + " px; ";
    return faults;
}

// What of dialog does not fit: the dialog outside the screen, a key or a
// line outside the dialog, a text outside its key or its line. Empty: all fits.
std::string misfits(const QWidget& dialog, const QWidget& screen)
{
    std::string faults;
    const QRect onScreen(dialog.mapTo(&screen, QPoint(0, 0)), dialog.size());
    if (!screen.rect().contains(onScreen))
        faults += dialog.objectName().toStdString() + " leaves the screen; ";
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&dialog))
            continue;
        const QRect inDialog(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        const std::string name = child->objectName().toStdString();
        if (auto* key = qobject_cast<QAbstractButton*>(child)) {
            if (!dialog.rect().contains(inDialog))
                faults += "key " + name + " leaves its dialog; ";
            faults += linesSpill(*key, key->text(), key->width() - 4.0);
            if (QFontInfo(key->font()).pixelSize() > key->height())
                faults += "key " + name + " has a font taller than itself; ";
        } else if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            if (!dialog.rect().contains(inDialog))
                faults += "text " + name + " leaves its dialog; ";
            if (!label->wordWrap())
                faults += linesSpill(*label, label->text(), label->contentsRect().width());
            else if (label->heightForWidth(label->width()) > label->height() + 1)
                faults += "text " + name + " is cut below (" + std::to_string(label->heightForWidth(label->width())) +
                          " px in " + std::to_string(label->height()) + "); ";
        }
    }
    return faults;
}

class DialogFit : public ::testing::TestWithParam<FitCase> {
protected:
    ScreenSettings settings() const
    {
        ScreenSettings s{GetParam().resolution};
        s.language = GetParam().language;
        s.rightToLeft = s.language == "ar";
        s.pictures = DRAVON38_DEMO_BASE;
        return s;
    }
};

TEST_P(DialogFit, KeypadFitsOnEitherSide)
{
    Screen s(settings());
    // Bobbin 2's field puts the keypad on the right, bobbin 3's on the left.
    for (const char* field : {"Sollwert_22", "Sollwert_41"}) {
        qt::test::press(s.child(field));
        QWidget* dialog = s.child("Eingabemaske");
        ASSERT_TRUE(dialog && dialog->isVisible()) << field;
        EXPECT_EQ(misfits(*dialog, *s.widget), "") << field;
        // A reason on screen fits as well.
        click(s.child("Eingabemaske_Taste_9"));
        click(s.child("Eingabemaske_Taste_9"));
        click(s.child("Eingabemaske_Taste_9"));
        click(s.child("Eingabemaske_Taste_9"));
        click(s.child("Eingabemaske_OK"));
        ASSERT_FALSE(s.child<QLabel>("Eingabemaske_Grund")->text().isEmpty());
        EXPECT_EQ(misfits(*dialog, *s.widget), "") << field << " with a reason";
        click(s.child("Eingabemaske_Abbruch"));
    }
}

TEST_P(DialogFit, LimitEditorFits)
{
    Screen s(settings());
    click(s.child("Fusszeile_Taste_4"));
    qt::test::press(s.child("Sollwert_22"));
    QWidget* editor = s.child("IniEingabe");
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(misfits(*editor, *s.widget), "");
    // The reason a level is refused, the longest of them.
    click(s.child("IniEingabe_Stufe"));
    click(s.child("IniEingabe_Taste_9"));
    click(s.child("IniEingabe_OK"));
    ASSERT_FALSE(s.child<QLabel>("IniEingabe_Grund")->text().isEmpty());
    EXPECT_EQ(misfits(*editor, *s.widget), "") << "with a reason";
}

TEST_P(DialogFit, MessageBoxOfARefusedWriteFits)
{
    Screen s(settings());
    const std::string text = s.widget->text("@Dravon38.NotWritten") +
                             "\nBobbin 1, Max. diameter [mm] 450: " + s.widget->text("@Dravon38.WriteRefused") +
                             ": above the limit of the drive 12345678";
    std::string faults = "not shown";
    qt::QtMessageBox box(s.widget, [&](QMessageBox& b) {
        b.show();
        QCoreApplication::processEvents();
        const QRect onScreen(s.widget->mapFromGlobal(b.frameGeometry().topLeft()), b.frameGeometry().size());
        faults = s.widget->rect().contains(onScreen) ? "" : "the box leaves the screen; ";
        faults += misfits(b, b);
        b.accept();
    });
    box.show(text);
    EXPECT_EQ(faults, "");
}

TEST_P(DialogFit, ChangesViewFits)
{
    Screen s(settings());
    s.widget->showRecentChanges();
    auto* view = s.child<qt::RecentChangesView>("RecentChanges");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(qt::test::waitUntil([&] { return !view->reading(); }));
    const std::string faults = misfits(*view, *s.widget);
    // The list's own cells scroll; its columns are checked where the view is tested.
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogFit,
                         ::testing::Values(FitCase{"English800", 800, "en"}, FitCase{"German800", 800, "de"},
                                           FitCase{"Arabic800", 800, "ar"}, FitCase{"English1024", 1024, "en"},
                                           FitCase{"German1024", 1024, "de"}, FitCase{"Arabic1024", 1024, "ar"},
                                           FitCase{"English1280", 1280, "en"}, FitCase{"German1280", 1280, "de"},
                                           FitCase{"Arabic1280", 1280, "ar"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::test
