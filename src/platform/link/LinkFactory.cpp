#include "platform/link/LinkFactory.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/MqttLink.h"
#include "platform/link/SecretFile.h"

namespace dravon38 {

MqttSessionSettings mqttSessionSettings(const LinkSettings& s, std::string_view role)
{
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
    m.keepAlive = std::max(s.keepAlive, std::chrono::seconds(5));
    m.connectTimeout = s.connectTimeout;
    return m;
}

std::unique_ptr<MachineLink> makeMachineLink(const LinkSettings& s, Fehlermelder* reporter, std::string_view role)
{
    MqttLinkSettings m;
    m.session = mqttSessionSettings(s, role);
    m.prefix = s.prefix;
    m.writeTimeout = s.writeTimeout;
    return std::make_unique<MqttLink>(std::move(m), reporter);
}

} // namespace dravon38
