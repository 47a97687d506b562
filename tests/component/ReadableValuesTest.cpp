// The values read from a metre away: every setpoint and actual value is drawn
// in the largest digits in which the widest value it can hold fits its field,
// at every resolution and in every language, and the keypad's digits are no
// smaller than a field's.
#include "ScreenOnWindow.h"

#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace dravon38::test {
namespace {

struct ValueCase {
    const char* name;
    int resolution;
    const char* language;
    double smallestDigits; // px of a digit's ink at the least
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

double digitHeight(const QFont& f)
{
    return QFontMetricsF(f).tightBoundingRect(QStringLiteral("0")).height();
}

class ReadableValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadableValues, AreDrawnAsLargeAsTheWidestValueFitsTheirField)
{
    const ValueCase& c = GetParam();
    ScreenSettings settings{c.resolution};
    settings.language = c.language;
    settings.rightToLeft = settings.language == "ar";
    Screen s(settings);
    s.tick();
    double fieldDigits = 0;
    int checked = 0;
    for (QWidget* w : s.window->findChildren<QWidget*>()) {
        auto* value = dynamic_cast<qt::TextWidget*>(w);
        const QString name = w->objectName();
        if (!value || !w->isVisible() || value->widestValue().isEmpty())
            continue;
        const QRectF area = value->textArea();
        const QFont f = value->valueFont(area.size());
        const QFontMetricsF fm(f);
        EXPECT_LE(fm.horizontalAdvance(value->widestValue()), area.width() + 0.5) << name.toStdString();
        EXPECT_LE(fm.tightBoundingRect(value->widestValue()).height(), area.height()) << name.toStdString();
        EXPECT_TRUE(f.bold()) << name.toStdString();
        if (name.startsWith(QStringLiteral("Sollwert_"))) {
            EXPECT_GE(digitHeight(f), c.smallestDigits) << name.toStdString();
            fieldDigits = std::max(fieldDigits, digitHeight(f));
        }
        ++checked;
    }
    EXPECT_GT(checked, 20);

    // The keypad's value is at least as tall, its limits 14 px at the least.
    qt::test::press(s.child("Sollwert_22"));
    auto* typed = s.child<QLabel>("Eingabemaske_Wert");
    ASSERT_NE(typed, nullptr);
    EXPECT_GE(digitHeight(typed->font()), fieldDigits);
    for (const char* limit : {"Eingabemaske_Min", "Eingabemaske_Max"})
        EXPECT_GE(QFontInfo(s.child<QLabel>(limit)->font()).pixelSize(), 14) << limit;
}

// Before, a field's digits were about 9 px high at 800 x 600 and 12 px at 1024 x 768.
INSTANTIATE_TEST_SUITE_P(Screens, ReadableValues,
                         ::testing::Values(ValueCase{"English800", 800, "en", 11},
                                           ValueCase{"German800", 800, "de", 11}, ValueCase{"Arabic800", 800, "ar", 11},
                                           ValueCase{"English1024", 1024, "en", 14},
                                           ValueCase{"Arabic1024", 1024, "ar", 14},
                                           ValueCase{"English1280", 1280, "en", 19},
                                           ValueCase{"Arabic1280", 1280, "ar", 19}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::test
