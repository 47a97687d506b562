// dravon38-panel: the bobbin-station screen on its own window, against the
// embedded machine simulator or the machines behind a link, and a file base.
#include "PanelHost.h"
#include "PanelLink.h"
#include "PanelOptions.h"
#include "PanelWindow.h"
#include "SimulatedLink.h"
#include "StopSignals.h"
#include "VariableDump.h"

#include <dravon38/Dravon38Widget.h>

#include "platform/files/LogFileErrorReporter.h"
#include "platform/link/LinkReports.h"
#include "platform/memory/MemoryMachineLink.h"
#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

using namespace dravon38;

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
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(name), QKeySequence::PortableText);
    if (sequence.count() != 1)
        return false;
    const QKeyCombination combination = sequence[0];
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

// The machine's variables go to the file asked for; a failure is said, and the exit status shows it.
int dumped(const MemoryVariableStore& store, const std::string& file, int status)
{
    std::string error;
    if (file.empty() || panel::dumpVariables(store, file, error))
        return status;
    std::cerr << error << '\n';
    return status == 0 ? 1 : status;
}

} // namespace

int main(int argc, char** argv)
{
    panel::StopSignals::block();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argc > 0)
        program = std::filesystem::absolute(argv[0], ec);
    std::string error;
    const auto options = panel::parsePanelOptions(
        arguments, panel::defaultFileBase(program, DRAVON38_INSTALLED_FILEBASE, DRAVON38_DEMO_FILEBASE), error);
    if (!options) {
        if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
            std::cout << error;
            return 0;
        }
        std::cerr << "dravon38-panel: " << error << '\n';
        return 2;
    }
    if (options->version) {
        std::cout << "dravon38-panel " DRAVON38_VERSION "\n";
        return 0;
    }
    // A picture needs no display: without one it is drawn offscreen.
    if (!options->screenshot.empty() && !hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    panel::drawOnDevicePixels();
    QApplication app(argc, argv);
    panel::StopSignals stopSignals;

    // Over a link, what goes wrong on it is logged beside the screen's own reports.
    LogFileErrorReporter linkLogFile(std::filesystem::path(options->base) / "Dravon38.log", &std::cerr);
    SharedReporter linkLog(linkLogFile);
    const auto linked = panel::connectPanel(*options, linkLog, error);
    if (!linked && !error.empty()) {
        std::cerr << "--link: " << error << '\n';
        return 2;
    }

    // Over a link, the screen is made once the machine's values are there (a
    // moment at most), so that it starts from them rather than from nothing.
    if (linked) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (options->screenshot.empty() ? 2000 : 5000) && !linked->hasValues(options->machine)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }

    auto store = std::make_shared<MemoryVariableStore>();
    SimulatorSettings sim;
    sim.machineNr = options->machine;
    sim.accessLevel = options->accessLevel;
    sim.resolution = options->resolution;
    sim.rightToLeft = panel::isRightToLeft(options->language);
    MachineSimulator simulator(*store, sim);

    ScreenOptions screenOptions;
    screenOptions.variables = store;
    if (linked) {
        screenOptions.variables = linked->variables;
        screenOptions.valueStates = linked->variables;
    }
    // The machine behind a link held in memory, in the state asked for.
    std::shared_ptr<MemoryMachineLink> link;
    if (!options->simulateLink.empty()) {
        link = std::make_shared<MemoryMachineLink>(*store);
        panel::simulateLink(*link, options->simulateLink);
        screenOptions.variables = link;
        screenOptions.valueStates = link;
    }
    screenOptions.fileBase = options->base;
    screenOptions.language = options->language;
    screenOptions.operationPermitted = !options->operationLocked;
    screenOptions.panelId = options->panelId.empty() ? panel::linkFilePanelId(options->base) : options->panelId;
    const bool picture = !options->screenshot.empty();
    // A screenshot run must never wait for an operator. With --show-messages the
    // boxes are the screen's own, taken into the picture and confirmed at once.
    QPixmap boxShot;
    QTimer boxWatcher;
    if (picture && options->showMessages) {
        QObject::connect(&boxWatcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            std::cerr << "message: " << box->text().toStdString() << '\n';
            if (QWidget* window = box->parentWidget() ? box->parentWidget()->window() : nullptr)
                boxShot = withBox(*window, *box);
            box->accept();
        });
        boxWatcher.start(10);
    } else if (picture) {
        screenOptions.messageBoxes = MessageBoxes::Unattended;
        screenOptions.messageSink = [](const std::string& text) { std::cerr << "message: " << text << '\n'; };
    }

    const QSize panelSize(options->resolution, options->resolution == 800    ? 600
                                               : options->resolution == 1024 ? 768
                                                                             : 1024);
    panel::PanelWindow window(panelSize);
    auto* screen = new Dravon38Widget(screenOptions, &window);
    window.setScreen(screen);
    if (link)
        link->waiter = &screen->writeWaiter();
    // A write over the link waits for the machine's answer with the screen
    // painting. The screen writes only while it lives, so its waiter does too.
    if (linked)
        linked->machine->setWriteWaiter(screen->writeWaiter());
    // A window of its own has the panel's size; full screen it may be larger.
    if (!options->fullscreen)
        window.setFixedSize(panelSize);
    panel::PanelHost host(window, *screen, [&app] { app.quit(); });

    if (picture) {
        window.show();
        screen->setFocus();
        for (int i = 0; i < options->ticks; ++i) {
            if (!linked)
                simulator.advance(std::chrono::milliseconds(500));
            screen->refresh();
        }
        // Pictures of the dialogs: keys and a field pressed the way an operator would.
        for (int k : options->pressKeys) {
            if (auto* key = window.findChild<QAbstractButton*>(QStringLiteral("Fusszeile_Taste_%1").arg(k)))
                key->click();
        }
        if (options->pressField > 0) {
            if (auto* field = window.findChild<QWidget*>(QStringLiteral("Sollwert_%1").arg(options->pressField))) {
                const QPointF at(field->width() / 2.0, field->height() / 2.0);
                QMouseEvent press(QEvent::MouseButtonPress, at, field->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(field, &press);
            }
        }
        for (const std::string& key : options->typeKeys) {
            if (!typeKey(window, key)) {
                std::cerr << "dravon38-panel: --type: no such key '" << key << "'\n";
                return 2;
            }
        }
        // What the screen reads off its thread (the view of the last changes) is in the picture too.
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::processEvents();
        const QPixmap shot = boxShot.isNull() ? window.grab() : boxShot;
        if (!shot.save(QString::fromStdString(options->screenshot), "PNG")) {
            std::cerr << "cannot write " << options->screenshot << '\n';
            return 1;
        }
        std::cout << options->screenshot << '\n';
        return dumped(linked ? *linked->snapshot() : *store, options->dumpVariables, 0);
    }

    // The machine runs on the wall clock, in small steps.
    QElapsedTimer clock;
    clock.start();
    QTimer machine;
    QObject::connect(&machine, &QTimer::timeout,
                     [&] { simulator.advance(std::chrono::milliseconds(clock.restart())); });
    if (!linked)
        machine.start(100);
    if (options->fullscreen) {
        // The whole monitor also where no window manager honours the request (a kiosk on a bare X server).
        if (const QScreen* monitor = window.screen())
            window.setGeometry(monitor->geometry());
        window.showFullScreen();
    } else
        window.show();
    screen->setFocus();
    const int status = stopSignals.arrived() ? 0 : app.exec();
    return dumped(linked ? *linked->snapshot() : *store, options->dumpVariables, status);
}
