#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace dravon38::panel {

// Asks the operator whether to end the panel: an overlay over the whole
// panel window, dimming the screen, with the question and two finger-sized
// keys. Back is the default: Enter, Escape, the back key or a press beside the
// box keep the panel running; only a deliberate press on the end key, or the
// keyboard's End key, ends it. While it is open nothing reaches the screen.
class ExitConfirmation : public QFrame {
public:
    struct Texts {
        QString question = QStringLiteral("End the panel?");
        QString end = QStringLiteral("End");
        QString back = QStringLiteral("Back");
    };

    ExitConfirmation(QWidget* window, const Texts& texts, std::function<void()> confirmed);

    // Shows the question over the window and takes the keyboard.
    void ask();
    void confirm();
    void cancel();
    // The widget that gets the keyboard back when the question goes.
    void setReturnFocus(QWidget* w) { returnFocus_ = w; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void close();
    void arrange();

    std::function<void()> confirmed_;
    QWidget* returnFocus_ = nullptr;
    QFrame* box_;
    QLabel* question_;
    QPushButton* end_;
    QPushButton* back_;
};

} // namespace dravon38::panel
