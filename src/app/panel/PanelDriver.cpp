#include "PanelDriver.h"

#include "platform/files/JournalStream.h"
#include "platform/qt/ScreenWidgets.h"

#include "PanelMachine.h"

#include "platform/PlatformError.h"
#include "platform/files/SafeFileWriter.h"

#include <dravon38/Dravon38Widget.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <chrono>
#include <iostream>

namespace dravon38::panel {

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The window with a message box over its middle, as the operator sees them together.
QPixmap withBox(QWidget& window, QMessageBox& box)
{
    QPixmap shot = window.grab();
    const QPixmap b = box.grab();
    QPainter p(&shot);
    const QPoint at((shot.width() - b.width()) / 2, (shot.height() - b.height()) / 2);
    p.drawPixmap(at, b);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRect(at, b.size()).adjusted(-1, -1, 0, 0));
    return shot;
}

// Types one key by its name ("F10", "Tab", "Return", "5") on the widget that
// has the keyboard; false when the name is no key.
bool typeKey(QWidget& window, const std::string& name)
{
    const auto key = keyNamed(name);
    if (!key)
        return false;
    const QKeyCombination combination = *key;
    const QString text = name.size() == 1 ? QString::fromStdString(name) : QString();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.focusWidget();
    if (!target)
        target = &window;
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(), text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
    return true;
}

// A press in the middle of setpoint field k, as a finger makes it.
void pressField(QWidget& window, int k)
{
    auto* field = window.findChild<QWidget*>(QStringLiteral("Sollwert_%1").arg(k));
    if (!field)
        return;
    const QPointF at(field->width() / 2.0, field->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, field->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(field, &press);
}

} // namespace

void PanelDriver::prepareDisplay(const PanelOptions& options)
{
    if ((drives(options) || options.firstFrameOnly) && !hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void PanelDriver::adapt(ScreenOptions& screen)
{
    if (!options_.showMessages) {
        screen.messageBoxes = MessageBoxes::Unattended;
        screen.messageSink = [](const std::string& text) {
            writeLines(std::cerr, JournalPriority::Warning, "message: " + text + '\n');
        };
        return;
    }
    QObject::connect(&boxWatcher_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        std::cerr << "message: " << box->text().toStdString() << '\n';
        if (QWidget* window = box->parentWidget() ? box->parentWidget()->window() : nullptr)
            boxShot_ = withBox(*window, *box);
        box->accept();
    });
    boxWatcher_.start(10);
}

int PanelDriver::run(QWidget& window, const std::function<Dravon38Widget&()>& current, PanelMachine& machine)
{
    window.show();
    Dravon38Widget* screen = &current();
    screen->setFocus();
    auto tick = [&](Dravon38Widget& s) {
        for (int i = 0; i < options_.ticks; ++i) {
            machine.advance(std::chrono::milliseconds(500));
            s.refresh();
        }
    };
    tick(*screen);
    for (int k : options_.pressKeys) {
        if (auto* key = window.findChild<QAbstractButton*>(QStringLiteral("Fusszeile_Taste_%1").arg(k)))
            key->click();
    }
    if (options_.pressField > 0)
        pressField(window, options_.pressField);
    for (const std::string& key : options_.typeKeys) {
        if (!typeKey(window, key)) {
            std::cerr << "dravon38-panel: --type: no such key '" << key << "'\n";
            return 2;
        }
    }
    // A screen made anew for an operator who logged in shows the machine as the first one did.
    if (&current() != screen)
        tick(current());
    // Work the screen hands to other threads (the changes view reads the audit
    // trail there) is done before the picture, so that it shows its result.
    QThreadPool::globalInstance()->waitForDone(5000);
    QCoreApplication::processEvents();
    const QPixmap shot = boxShot_.isNull() ? window.grab() : boxShot_;
    // The picture is made in memory and written as a tool writes a file: only
    // a regular file (or none) is replaced, never a device or a link.
    QByteArray png;
    QBuffer buffer(&png);
    // zlib's fastest level: a screen of flat colours packs almost as small
    // (some 7 % larger) in less than two thirds of the time of its default.
    constexpr int FastestDeflate = 80;
    if (!buffer.open(QIODevice::WriteOnly) || !shot.save(&buffer, "PNG", FastestDeflate)) {
        std::cerr << "dravon38-panel: --screenshot: the picture could not be made\n";
        return 1;
    }
    try {
        writeFileSafely(options_.screenshot, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-panel: --screenshot: " << e.description() << '\n';
        return 1;
    }
    std::cout << options_.screenshot << '\n';
    // What the picture's band says of a link that is down, in words a script can read.
    if (const auto* band = window.findChild<QWidget*>(QStringLiteral("Header_LinkLost")); band && band->isVisible())
        std::cerr << "link band: " << band->accessibleName().toStdString() << " | "
                  << band->accessibleDescription().toStdString() << '\n';
    // And what the header tells the operator beside the designation (the band lies on the header).
    const auto* band = window.findChild<QWidget*>(QStringLiteral("Header_LinkLost"));
    if (const auto* header = band ? dynamic_cast<const qt::HeaderBand*>(band->parentWidget()) : nullptr)
        for (const QString& notice : header->shownNotices())
            std::cerr << "header notice: " << notice.toStdString() << '\n';
    return 0;
}

} // namespace dravon38::panel
