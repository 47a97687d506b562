// A minimal host: the screen in a window of its own, on the host's own
// process variables and a file base. Options: --base DIR, --screenshot FILE,
// --quit-after MS.
#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace names = dravon38::variables;

// The host's process variables: a plain map, seeded with what the screen reads
// at start; every other variable the screen asks for reads as 0. It writes at
// once, so it needs only the two operations. A service whose machine answers
// later overrides startWrite as well: it returns a dravon38::PendingWrite and
// settles it when the answer comes, and the screen waits for that its own way.
class HostVariables : public dravon38::VariablenDienst {
public:
    HostVariables()
    {
        values_[std::string(names::CurrentMachine)] = std::int16_t{1};
        values_[names::machineDesignation(1)] = std::string("WR1");
        values_[std::string(names::AccessLevel)] = std::int16_t{5};
        values_[std::string(names::Resolution)] = std::int16_t{1024};
        values_[std::string(names::RightToLeft)] = false;
        values_[std::string(names::MachineCount)] = std::int16_t{1};
    }
    void VariableSchreiben(std::string_view name, const dravon38::Variant& value) override
    {
        values_[std::string(name)] = value;
    }
    dravon38::Variant VariableLesen(std::string_view name) override
    {
        const auto it = values_.find(std::string(name));
        return it == values_.end() ? dravon38::Variant(std::int16_t{0}) : it->second;
    }

private:
    std::map<std::string, dravon38::Variant> values_;
};

std::string option(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toStdString() : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::string screenshot = option(args, "--screenshot");

    dravon38::ScreenOptions options;
    options.variables = std::make_shared<HostVariables>();
    options.fileBase = option(args, "--base");
    if (!screenshot.empty()) {
        // A picture must never wait for an operator to confirm a message.
        options.messageBoxes = dravon38::MessageBoxes::Unattended;
        options.messageSink = [](const std::string& text) { std::cerr << "message: " << text << '\n'; };
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Host application")));
    auto* screen = new dravon38::Dravon38Widget(options, &window);
    layout->addWidget(screen);
    window.show();

    std::cout << "component: " << screen->componentName() << '\n';
    if (!screenshot.empty()) {
        QCoreApplication::processEvents();
        return window.grab().save(QString::fromStdString(screenshot), "PNG") ? 0 : 1;
    }
    const std::string quitAfter = option(args, "--quit-after");
    if (!quitAfter.empty())
        QTimer::singleShot(std::stoi(quitAfter), &app, &QCoreApplication::quit);
    return app.exec();
}
