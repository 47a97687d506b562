/*
 * Draws a FieldWidget into an image at several device pixel ratios and offsets, then reads the
 * pixels back. Each Scale sets up the painter and also the expected edge positions, so drawing and
 * expectation share the same numbers. The red fill makes any device pixel that the field leaves
 * uncovered differ from both the grey border and the white inside.
 */
#include "platform/qt/ScreenWidgets.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace dravon38::qt {
namespace {

// A scale, and where the field starts on the device (a fraction of a device
// pixel when a host's scaled layout puts it there).
struct Scale {
    const char* name;
    double ratio;
    double offset;
};

class FieldFrame : public ::testing::TestWithParam<Scale> {};

TEST_P(FieldFrame, KeepsAllFourEdgesOnWholeDevicePixels)
{
    const Scale& s = GetParam();
    test::app();
    FieldWidget field(nullptr);
    field.resize(80, 21);
    // Two spare logical units leave room for the offset: at 1.25 the width is ceil(102.5) = 103,
    // and the field ends at 101.25.
    QImage image(static_cast<int>(std::ceil((80 + 2) * s.ratio)), static_cast<int>(std::ceil((21 + 2) * s.ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(s.ratio);
    image.fill(Qt::red);
    {
        QPainter p(&image);
        // The offset counts device pixels but the painter moves in logical units, hence the
        // division.
        p.translate(s.offset / s.ratio, s.offset / s.ratio);
        field.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // The device pixels whose centres lie inside the field.
    const auto first = [&](double at) { return static_cast<int>(std::ceil(at - 0.5)); };
    // With ratio 1.25 and offset 1.25, left is ceil(0.75) = 1 and right is ceil(100.75) - 1 = 100.
    const int left = first(s.offset), top = first(s.offset);
    const int right = first(s.offset + 80 * s.ratio) - 1, bottom = first(s.offset + 21 * s.ratio) - 1;
    const QRgb grey = qRgb(0x80, 0x80, 0x80), white = qRgb(0xFF, 0xFF, 0xFF);
    for (int x = left; x <= right; ++x) {
        EXPECT_EQ(image.pixel(x, top), grey) << "top edge at " << x;
        EXPECT_EQ(image.pixel(x, bottom), grey) << "bottom edge at " << x;
    }
    for (int y = top; y <= bottom; ++y) {
        EXPECT_EQ(image.pixel(left, y), grey) << "left edge at " << y;
        EXPECT_EQ(image.pixel(right, y), grey) << "right edge at " << y;
    }
    // White one pixel further in means the border is one device pixel thick, even at ratio 2.
    EXPECT_EQ(image.pixel(left + 1, top + 1), white);
    EXPECT_EQ(image.pixel(right - 1, bottom - 1), white);
}

INSTANTIATE_TEST_SUITE_P(Scales, FieldFrame,
                         ::testing::Values(Scale{"One", 1, 0}, Scale{"OneAndAQuarter", 1.25, 0},
                                           Scale{"OneAndAQuarterOffByAQuarter", 1.25, 1.25},
                                           Scale{"OneAndAHalf", 1.5, 0.75}, Scale{"OneAndThreeQuarters", 1.75, 0},
                                           Scale{"Two", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::qt
