// A host on its machines' broker: the screen in a window of its own, on the
// link a URL (or the file base's Parameter\Link.ini) names, MQTT or Modbus
// TCP as dravon38-panel reaches them, and the host listening to what the
// screen tells it. Options: --link URL, --base DIR, --machine N,
// --access-level N, --wait MS (for the machine's first values, 5000),
// --screenshot FILE, --quit-after MS.
#include <dravon38/Dravon38Widget.h>
#include <dravon38/MachineLink.h>
#include <dravon38/VariableNames.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

namespace {

namespace names = dravon38::variables;

std::string option(const QStringList& args, const QString& name, const std::string& otherwise = {})
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toStdString() : otherwise;
}

// A value as text for the host's own lines.
std::string shown(const dravon38::Variant& v)
{
    if (const auto* i = v.get<std::int16_t>())
        return std::to_string(*i);
    if (const auto* i = v.get<std::int32_t>())
        return std::to_string(*i);
    if (const auto* d = v.get<double>())
        return std::to_string(*d);
    if (const auto* s = v.get<std::string>())
        return *s;
    return "?";
}

std::mutex outputLock; // the link reports from its own thread

void say(const std::string& line)
{
    const std::lock_guard<std::mutex> l(outputLock);
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::string screenshot = option(args, "--screenshot");

    // The link and the panel's own variables beside it: the machine shown,
    // the operator's access level, the line's designations from the link file.
    dravon38::LinkOptions link;
    link.url = option(args, "--link");
    link.fileBase = option(args, "--base");
    link.machine = std::stoi(option(args, "--machine", "1"));
    link.accessLevel = std::stoi(option(args, "--access-level", "5"));
    link.reports = [](const dravon38::LinkReport& r) {
        say("link report " + std::to_string(r.number) + ": " + r.text);
    };
    const std::unique_ptr<dravon38::MachineLinkHandle> machines = dravon38::openMachineLink(link);
    say("link: " + machines->describe());

    // The screen starts from the machine's values rather than from nothing.
    const bool values = machines->waitForValues(std::chrono::milliseconds(std::stoi(option(args, "--wait", "5000"))));
    const dravon38::LinkStatus status = machines->status();
    say(std::string("link state: ") + (status.up ? "up" : "down: " + status.reason));
    const std::string designation =
        shown(machines->variables()->VariableLesen(names::machineDesignation(link.machine)));
    if (values) {
        const std::string setpoint = names::bobbinVariable(designation, 1, names::MaxDiameter);
        say(designation + " bobbin 1 maximum diameter: " + shown(machines->variables()->VariableLesen(setpoint)));
    }

    dravon38::ScreenOptions options;
    options.variables = machines->variables();
    options.valueStates = machines->valueStates();
    options.fileBase = link.fileBase;
    if (!screenshot.empty()) {
        // A picture must never wait for an operator to confirm a message.
        options.messageBoxes = dravon38::MessageBoxes::Unattended;
        options.messageSink = [](const std::string& text) { say("message: " + text); };
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* band = new QLabel(QString::fromStdString("Host on " + machines->describe()));
    layout->addWidget(band);
    auto* screen = new dravon38::Dravon38Widget(options, &window);
    layout->addWidget(screen);

    // What the screen tells its host.
    QObject::connect(screen, &dravon38::Dravon38Widget::linkStateChanged,
                     [band](bool up, dravon38::LinkProblem, const QString& reason) {
                         say(std::string("screen: link ") + (up ? "up" : "down: " + reason.toStdString()));
                         band->setText(up ? QStringLiteral("Machine online") : QStringLiteral("No machine: ") + reason);
                     });
    QObject::connect(screen, &dravon38::Dravon38Widget::setpointWritten,
                     [](int bobbin, int setpoint, const QString& value, bool written, const QString& reason) {
                         say("screen: setpoint " + std::to_string(setpoint) + " of bobbin " + std::to_string(bobbin) +
                             " = " + value.toStdString() +
                             (written ? " written" : " not written: " + reason.toStdString()));
                     });
    QObject::connect(screen, &dravon38::Dravon38Widget::hostKeyPressed, [&app](int key) {
        say("screen: host key " + std::to_string(key));
        if (key == 11)
            app.quit();
    });
    window.show();

    say("screen: " + screen->componentName() + " of " + screen->machineDesignation());
    if (!screenshot.empty()) {
        QCoreApplication::processEvents();
        return window.grab().save(QString::fromStdString(screenshot), "PNG") ? 0 : 1;
    }
    const std::string quitAfter = option(args, "--quit-after");
    if (!quitAfter.empty())
        QTimer::singleShot(std::stoi(quitAfter), &app, &QCoreApplication::quit);
    return app.exec();
}
