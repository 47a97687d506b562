// dravon38-machine: the embedded machine simulator as the machines of a line
// on a broker or as a Modbus TCP server, serving the panels exactly as a real
// control would.
#include "app/common/InstalledLayout.h"
#include "app/common/LinkOptions.h"
#include "app/common/SplitOptionValues.h"
#include "app/common/StreamReporter.h"
#include "app/machine/ServedVariables.h"
#include "app/machine/SimulatedLine.h"
#include "platform/PlatformError.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/modbus/ModbusTagServer.h"
#include "platform/link/mqtt/MqttMachineEndpoint.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sstream>

namespace {

using namespace dravon38;
using namespace std::chrono_literals;

constexpr const char* Usage =
    "usage: dravon38-machine --link mqtt://HOST:PORT [--machines 1,2,3,4 | --machine N] [--prefix P] [--base DIR | "
    "--config DIR ...]\n"
    "       dravon38-machine --serve modbus://ADDRESS:PORT --map FILE [--machines 1,2,3,4 | --machine N]\n"
    "       dravon38-machine --version\n"
    "Serves the simulated machines on the broker, or as a Modbus TCP server on ADDRESS (IPv4) through the\n"
    "tag map FILE (or Parameter\\Modbus.csv below --base), until SIGINT or SIGTERM.\n"
    "  --machines LIST  machine numbers 1 to 99, comma-separated (default 1,2,3,4)\n"
    "  --machine N      one machine\n"
    "  --prefix P       topic prefix (default dravon38)\n"
    "  --base DIR       file base whose Parameter\\Link.ini gives prefix, user, password file, TLS files\n"
    "  --config DIR, --state DIR, --data DIR   its places one by one (default: the one installed beside the tool)\n";

// Gives the numbers in the order typed, repeats included, or nothing as soon as one item is bad,
// so "1,x,3" yields no partial list. An empty item, as in "1,,2", is bad too.
std::optional<std::vector<int>> machineList(const std::string& text)
{
    std::vector<int> list;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        // At most two characters, all digits, so std::stoi below can neither throw nor overflow; a
        // sign or a blank is refused here as well. "07" passes and becomes 7.
        if (item.empty() || item.size() > 2 || item.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int m = std::stoi(item);
        // Two digits cannot exceed 99, so in practice this turns away "0" and "00".
        if (m < 1 || m > 99)
            return std::nullopt;
        list.push_back(m);
    }
    // An empty text gives the loop no item at all and would otherwise pass as a line without
    // machines.
    if (list.empty())
        return std::nullopt;
    return list;
}

// Whole milliseconds pass; the rest is carried to the next step.
std::chrono::milliseconds passed(std::chrono::steady_clock::time_point& last)
{
    // The cast cuts off the fraction, and last moves on by the cut value rather than to now. With
    // 100.7 ms gone, 100 is returned and last stays 0.7 ms behind; another 100.5 ms then make
    // 101.2, so 101 is returned. Setting last to now would lose a fraction at every step and let
    // the simulation run slow.
    const auto dt = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last);
    last += dt;
    return dt;
}

// Polls without waiting: the zero timeout makes sigtimedwait return at once, with -1 when no
// signal is pending, which matches neither number. The signals must already be blocked, as main
// does, or they would end the process by their default action.
bool stopRequested(const sigset_t& stopSignals)
{
    const timespec now{0, 0};
    const int sig = sigtimedwait(&stopSignals, nullptr, &now);
    return sig == SIGINT || sig == SIGTERM;
}

// The line as a Modbus TCP server through the tag map: one thread answers
// the requests and lets the machines run between them.
int serveModbus(const LinkSettings& settings, const std::vector<int>& machines, const sigset_t& stopSignals)
{
    modbus::TagMapRead read = modbus::loadTagMap(settings.mapFile);
    if (!read.map) {
        std::cerr << "dravon38-machine: the tag map '" << settings.mapFile << "' is refused:\n";
        for (const std::string& p : read.problems)
            std::cerr << "  " << p << "\n";
        return 2;
    }
    machine::SimulatedLine line(machines);
    machine::ServedVariables variables(line);
    // Held by pointer so that it can be built inside the try block and outlive it. Declared after
    // line and variables, it is destroyed before them.
    std::unique_ptr<modbus::ModbusTagServer> server;
    try {
        server = std::make_unique<modbus::ModbusTagServer>(std::move(*read.map), variables, settings.url->host,
                                                           static_cast<std::uint16_t>(settings.url->port));
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-machine: " << e.description() << "\n";
        return 2;
    }
    server->onProblem = [](std::string_view text) { std::cerr << "dravon38-machine: " << text << std::endl; };
    std::cout << "dravon38-machine: " << line.names().size() << " variables of " << machines.size() << " machine(s) on "
              << settings.url->text() << ", tag map " << settings.mapFile << std::endl;
    // The clock starts once the server stands, so the time spent setting up is not simulated.
    auto last = std::chrono::steady_clock::now();
    while (!stopRequested(stopSignals)) {
        // The loop has no wait of its own, so its pace rests on this call. However long a round
        // takes, passed() measures it and the machines advance by the real time.
        server->serve(100ms);
        line.advance(passed(last), variables.serve());
    }
    std::cout << "dravon38-machine: stopped" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Leaves out the program name; with an argc of 0 the range is empty instead of running
    // backwards.
    std::vector<std::string> arguments = tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    // --serve says it better for a server; it is --link by another name.
    for (std::string& a : arguments)
        if (a == "--serve")
            a = "--link";
    // Searched before anything is parsed, so --version and --help answer even beside arguments
    // that would be refused. The first of them wins.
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
    auto options = tools::parseLinkOptions(
        arguments, error, tools::installedFolders(tools::ownProgram(argv[0]), tools::configuredInstallDirs()));
    if (!options) {
        std::cerr << "dravon38-machine: " << error << "\n" << Usage;
        return 2;
    }
    std::vector<int> machines = {1, 2, 3, 4};
    const auto& rest = options->rest;
    // What the link parser left over must be machine options. A later one replaces an earlier one:
    // "--machine 2 --machine 3" simulates machine 3 alone.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const bool list = rest[i] == "--machines";
        if ((list || rest[i] == "--machine") && i + 1 < rest.size()) {
            // The increment takes the value along with its option, which is why the message below
            // names the option as rest[i - 1].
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
    // These are only reported; the program goes on with the settings it has.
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
    // With --serve rewritten to --link above, the scheme of the URL alone decides between server
    // and broker. The signals are blocked by now, which both loops depend on.
    if (options->settings.url->scheme == "modbus")
        return serveModbus(options->settings, machines, stopSignals);
    MqttSessionSettings session;
    try {
        session = mqttSessionSettings(options->settings, "machine");
    } catch (const PlatformError& e) {
        std::cerr << "dravon38-machine: " << e.description() << "\n";
        return 2;
    }
    machine::SimulatedLine line(machines);
    // Declared after line and reporter, both of which it is given, so it is destroyed before them.
    MqttMachineEndpoint endpoint(std::move(session), options->settings.prefix, line, &reporter);
    endpoint.start();
    std::cout << "dravon38-machine: " << line.names().size() << " variables of " << machines.size() << " machine(s) on "
              << options->settings.url->text() << ", prefix " << options->settings.prefix << std::endl;

    const auto serve = [&](const std::string& name, const Variant& value) { endpoint.publish(name, value); };
    auto last = std::chrono::steady_clock::now();
    // 100,000,000 ns are 100 ms, the longest pause between two steps of the machines.
    const timespec step{0, 100'000'000};
    for (;;) {
        // One wait does two jobs: it paces the steps and ends early on a stop signal. A timeout
        // returns -1 and falls through to the next step; a wait cut short only makes that step
        // smaller, since passed() measures the time.
        const int sig = sigtimedwait(&stopSignals, nullptr, &step);
        if (sig == SIGINT || sig == SIGTERM)
            break;
        line.advance(passed(last), serve);
    }
    endpoint.stop(1000ms);
    std::cout << "dravon38-machine: stopped" << std::endl;
    return 0;
}
