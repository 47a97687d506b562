#pragma once

#include <QFrame>
#include <QPointer>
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
// The panel asks its other yes-or-no questions the same way (log out?, a
// change waits), each under a name of its own.
class ExitConfirmation : public QFrame {
public:
    struct Texts {
        QString question = QStringLiteral("End the panel?");
        QString end = QStringLiteral("End");
        QString back = QStringLiteral("Back");
    };

    // name is the object name of the overlay and the prefix of its parts'
    // ("ExitConfirmation_Question", "_End", "_Back"); declined runs on the back
    // key and Escape, and on a press beside the box unless pressBesideDeclines is false.
    // Enter takes the back key, unless enterConfirms: a question without a safe side
    // (a change waits: OK or ESC) lets Enter mean OK, as the keypad's Enter does.
    ExitConfirmation(QWidget* window, const Texts& texts, std::function<void()> confirmed,
                     std::function<void()> declined = {}, const QString& name = QStringLiteral("ExitConfirmation"),
                     bool pressBesideDeclines = true, bool enterConfirms = false);

    // Shows the question over the window and takes the keyboard.
    void ask();
    // The same with another question ("Log out Anna Weber?").
    void ask(const QString& question);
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
    void build();
    void arrange();

    std::function<void()> confirmed_;
    std::function<void()> declined_;
    bool pressBesideDeclines_;
    bool enterConfirms_;
    QPointer<QWidget> returnFocus_;
    Texts texts_;
    QFrame* box_ = nullptr;
    QLabel* question_ = nullptr;
    QPushButton* end_ = nullptr;
    QPushButton* back_ = nullptr;
};

} // namespace dravon38::panel
