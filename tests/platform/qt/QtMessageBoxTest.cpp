/*
 * Runs QtMessageBox with a callback in place of a user, so that no test waits for a tap. The
 * callback receives the prepared QMessageBox and inspects it, and show() then returns to the test.
 * Counting the calls matters, since expectations inside a callback that never ran would pass
 * unnoticed.
 */
#include "platform/qt/QtMessageBox.h"

#include "QtTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

TEST(QtMessageBox, ShowsTheTextWithAnOkButtonOnlyNoIconNoCaption)
{
    test::app();
    int shown = 0;
    QtMessageBox box(nullptr, [&](QMessageBox& b) {
        ++shown;
        EXPECT_EQ(b.text().toStdString(), "Picture 'C:\\x<1>.gif' can not be loaded !");
        EXPECT_EQ(b.textFormat(), Qt::PlainText) << "file names are never markup";
        EXPECT_EQ(b.icon(), QMessageBox::NoIcon);
        EXPECT_TRUE(b.windowTitle().trimmed().isEmpty());
        // Stops the callback here if there is no button, as front() on an empty list is undefined.
        ASSERT_EQ(b.buttons().size(), 1);
        EXPECT_EQ(b.standardButton(b.buttons().front()), QMessageBox::Ok);
    });
    box.show("Picture 'C:\\x<1>.gif' can not be loaded !");
    EXPECT_EQ(shown, 1);
}

TEST(QtMessageBox, OkKeyIsFingerSizedAndTextReadableOnTheSmallestPanel)
{
    test::app();
    QWidget panel;
    panel.resize(800, 600);
    int shown = 0;
    QtMessageBox box(&panel, [&](QMessageBox& b) {
        ++shown;
        ASSERT_EQ(b.buttons().size(), 1);
        const QSize key = b.buttons().front()->minimumSize();
        EXPECT_GE(key.height(), 40);
        EXPECT_GE(key.width(), 96);
        // A font sized in points reports -1 here, so the size has to be set in pixels.
        EXPECT_GE(b.font().pixelSize(), 14);
    });
    box.show("Operation not permitted");
    EXPECT_EQ(shown, 1);
}

TEST(QtMessageBox, AutoAcceptHandsOnTheTextAndReturns)
{
    test::app();
    std::vector<std::string> seen;
    QtMessageBox box(nullptr, QtMessageBox::autoAccept([&](const QString& t) { seen.push_back(t.toStdString()); }));
    box.show("File 'a' not found");
    // The literal is split because the letters b and e are hex digits and would be read as part of
    // the escape before them.
    box.show("\xC3\x9C"
             "berlauf");
    EXPECT_EQ(seen, (std::vector<std::string>{"File 'a' not found", "\xC3\x9C"
                                                                    "berlauf"}));
}

} // namespace
} // namespace dravon38::qt
