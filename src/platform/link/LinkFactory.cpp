#include "platform/link/LinkFactory.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/LinkRefused.h"
#include "platform/link/SecretFile.h"
#include "platform/link/modbus/ModbusLink.h"
#include "platform/link/mqtt/MqttLink.h"

#include <filesystem>

namespace dravon38 {

MqttSessionSettings mqttSessionSettings(const LinkSettings& s, std::string_view role)
{
    // Also guarantees that s.url is set, which the dereferences below rely on.
    if (auto problem = settingsProblem(s))
        throw PlatformError(linkError::Configuration, *problem, "MachineLink");
    MqttSessionSettings m;
    m.endpoint.host = s.url->host;
    m.endpoint.port = s.url->port;
    // Any TLS file asks for TLS: a certificate must never go unused over plain TCP.
    m.endpoint.tls = s.url->scheme == "mqtts" || !s.caFile.empty() || !s.certFile.empty();
    m.endpoint.caFile = s.caFile;
    m.endpoint.certFile = s.certFile;
    m.endpoint.keyFile = s.keyFile;
    m.endpoint.user = s.user;
    if (!s.passwordFile.empty())
        m.endpoint.password = readSecretFile(s.passwordFile);
    m.clientId = s.effectiveClientId(role);
    // A floor, not a default: 2 s becomes 5 s, 30 s stays 30 s.
    m.keepAlive = std::max(s.keepAlive, std::chrono::seconds(5));
    m.connectTimeout = s.connectTimeout;
    return m;
}

modbus::PollerSettings modbusPollerSettings(const LinkSettings& s)
{
    modbus::PollerSettings p;
    p.writeTimeout = s.writeTimeout;
    p.responseTimeout = s.responseTimeout;
    p.period = s.pollPeriod;
    p.connectTimeout = s.connectTimeout;
    return p;
}

namespace {

std::unique_ptr<MachineLink> makeModbusLink(const LinkSettings& s, Fehlermelder* reporter)
{
    std::string error;
    auto endpoint = modbus::parseEndpoint(s.url->text(), error);
    if (!endpoint)
        throw PlatformError(linkError::Configuration, error, "MachineLink");
    modbus::TagMapRead read = modbus::loadTagMap(s.mapFile);
    if (!read.map) {
        // Every problem is named, so that one round of corrections is enough.
        std::string text = "Modbus tag map '" + s.mapFile + "' refused:";
        for (const std::string& p : read.problems)
            text += " " + p + ";";
        text.back() = '.';
        // The screen has room for the first of them, without the file's own
        // name before it (the screen names it as the file base does) and
        // without the hint in parentheses after it, which the log keeps.
        std::string first = read.problems.empty() ? "is refused" : read.problems.front();
        if (const std::string named = std::filesystem::path(s.mapFile).filename().string() + ", ";
            first.starts_with(named))
            first.erase(0, named.size());
        if (const std::size_t hint = first.rfind(" ("); hint != std::string::npos && first.ends_with(')'))
            first.resize(hint);
        throw LinkRefused(text, s.mapFile, first);
    }
    return std::make_unique<modbus::ModbusLink>(std::move(*endpoint), std::move(*read.map), modbusPollerSettings(s),
                                                reporter);
}

} // namespace

std::unique_ptr<MachineLink> makeMachineLink(const LinkSettings& s, Fehlermelder* reporter, std::string_view role)
{
    // For a modbus URL this also ensures that mapFile is not empty before makeModbusLink loads it.
    if (auto problem = settingsProblem(s))
        throw PlatformError(linkError::Configuration, *problem, "MachineLink");
    if (s.url->scheme == "modbus")
        return makeModbusLink(s, reporter);
    MqttLinkSettings m;
    m.session = mqttSessionSettings(s, role);
    m.prefix = s.prefix;
    m.writeTimeout = s.writeTimeout;
    return std::make_unique<MqttLink>(std::move(m), reporter);
}

} // namespace dravon38
