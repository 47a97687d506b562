// A minimal host: the screen in a window of its own, on the host's own
// process variables and a file base. Options: --base DIR, --screenshot FILE,
// --quit-after MS.
#include <control/Dravon38.h>
#include <platform/defaults/DefaultPlatform.h>
#include <platform/qt/Dravon38Widget.h>
#include <platform/qt/QtMessageBox.h>
#include <platform/qt/QtPictureLoader.h>
#include <services/ProcessContext.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <map>
#include <string>

namespace {

// The host's process variables: a plain map, seeded with what the screen reads
// at start; every setpoint the screen asks for starts at 0.
class HostVariables : public dravon38::VariablenDienst {
public:
    HostVariables()
    {
        values_["Ch-1.intern<.aktuelle_maschine>"] = std::int16_t{1};
        values_["parameter<.maschinenbez_1>"] = std::string("WR1");
        values_["Ch-1.intern<.passwort>"] = std::int16_t{5};
        values_["parameter<.aufloesung>"] = std::int16_t{1024};
        values_["Ch-1.param_client<.arabisch>"] = false;
        values_["parameter<.maschinenanzahl>"] = std::int16_t{1};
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

    dravon38::DefaultSettings settings;
    settings.fileBase = option(args, "--base");
    settings.variables = std::make_shared<HostVariables>();
    dravon38::Platform platform = dravon38::defaultPlatform(settings);
    platform.bildLader = [] { return std::make_unique<dravon38::qt::QtPictureLoader>(); };
    const std::string screenshot = option(args, "--screenshot");
    platform.meldungsfenster = [unattended = !screenshot.empty()] {
        return std::make_unique<dravon38::qt::QtMessageBox>(
            nullptr, unattended ? dravon38::qt::QtMessageBox::autoAccept() : dravon38::qt::QtMessageBox::Runner{});
    };
    dravon38::ProcessContext context(std::move(platform));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Host application")));
    auto* screen = new dravon38::qt::Dravon38Widget(context, {}, &window);
    layout->addWidget(screen);
    window.show();

    std::cout << "component: " << screen->component().OcxName << '\n';
    if (!screenshot.empty()) {
        QCoreApplication::processEvents();
        return window.grab().save(QString::fromStdString(screenshot), "PNG") ? 0 : 1;
    }
    const std::string quitAfter = option(args, "--quit-after");
    if (!quitAfter.empty())
        QTimer::singleShot(std::stoi(quitAfter), &app, &QCoreApplication::quit);
    return app.exec();
}
