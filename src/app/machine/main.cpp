// dravon38-machine: the embedded machine simulator as the machines of a line
// on a broker, serving the panels exactly as a real control would.
#include "app/common/LinkOptions.h"
#include "app/common/StreamReporter.h"
#include "app/machine/SimulatedLine.h"
#include "platform/PlatformError.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/MqttMachineEndpoint.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sstream>

namespace {

using namespace dravon38;
using namespace std::chrono_literals;

constexpr const char* Usage =
    "usage: dravon38-machine --link mqtt://HOST:PORT [--machines 1,2,3,4 | --machine N] [--prefix P] [--base DIR]\n"
    "       dravon38-machine --version\n"
    "Serves the simulated machines on the broker until SIGINT or SIGTERM.\n"
    "  --machines LIST  machine numbers 1 to 99, comma-separated (default 1,2,3,4)\n"
    "  --machine N      one machine\n"
    "  --prefix P       topic prefix (default dravon38)\n"
    "  --base DIR       file base whose Parameter\\Link.ini gives prefix, user, password file, TLS files\n";

std::optional<std::vector<int>> machineList(const std::string& text)
{
    std::vector<int> list;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        if (item.empty() || item.size() > 2 || item.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int m = std::stoi(item);
        if (m < 1 || m > 99)
            return std::nullopt;
        list.push_back(m);
    }
    if (list.empty())
        return std::nullopt;
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "--version") {
            std::cout << "dravon38-machine " DRAVON38_VERSION "\n";
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::cout << Usage;
            return 0;
        }
    }
    std::string error;
    auto options = tools::parseLinkOptions(arguments, error);
    if (!options) {
        std::cerr << "dravon38-machine: " << error << "\n" << Usage;
        return 2;
    }
    std::vector<int> machines = {1, 2, 3, 4};
    const auto& rest = options->rest;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const bool list = rest[i] == "--machines";
        if ((list || rest[i] == "--machine") && i + 1 < rest.size()) {
            const auto m = machineList(rest[++i]);
            if (!m || (!list && m->size() != 1)) {
                std::cerr << "dravon38-machine: " << rest[i - 1] << " takes machine numbers 1 to 99\n";
                return 2;
            }
            machines = *m;
            continue;
        }
        std::cerr << "dravon38-machine: unknown argument '" << rest[i] << "'\n" << Usage;
        return 2;
    }
    for (const std::string& p : options->problems)
        std::cerr << "dravon38-machine: " << p << "\n";

    // The signals are taken by the main loop alone, so the link's thread
    // (started below, inheriting the mask) is never interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tools::StreamReporter reporter(std::cerr, "dravon38-machine");
    MqttSessionSettings session;
    try {
        session = mqttSessionSettings(options->settings, "machine");
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-machine: " << e.description() << "\n";
        return 2;
    }
    machine::SimulatedLine line(machines);
    MqttMachineEndpoint endpoint(std::move(session), options->settings.prefix, line, &reporter);
    endpoint.start();
    std::cout << "dravon38-machine: " << line.names().size() << " variables of " << machines.size() << " machine(s) on "
              << options->settings.url->text() << ", prefix " << options->settings.prefix << std::endl;

    const auto serve = [&](const std::string& name, const Variant& value) { endpoint.publish(name, value); };
    auto last = std::chrono::steady_clock::now();
    const timespec step{0, 100'000'000};
    for (;;) {
        const int sig = sigtimedwait(&stopSignals, nullptr, &step);
        if (sig == SIGINT || sig == SIGTERM)
            break;
        // Whole milliseconds pass; the rest is carried to the next step.
        const auto dt = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last);
        last += dt;
        line.advance(dt, serve);
    }
    endpoint.stop(1000ms);
    std::cout << "dravon38-machine: stopped" << std::endl;
    return 0;
}
