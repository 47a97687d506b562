/*
 * Converts a Modbus TCP server's address between URL text and Endpoint. parseEndpoint() strips the
 * scheme and one trailing slash, splits host from port and then checks both; text() puts back the
 * brackets that parsing removed.
 */
#include "platform/link/modbus/ModbusEndpoint.h"

#include <charconv>

namespace dravon38::modbus {

std::string Endpoint::text() const
{
    const bool v6 = host.find(':') != std::string::npos;
    std::string s = "modbus://";
    s.append(v6 ? "[" : "").append(host).append(v6 ? "]" : "").append(":").append(std::to_string(port));
    return s;
}

std::optional<Endpoint> parseEndpoint(std::string_view url, std::string& error)
{
    constexpr std::string_view Scheme = "modbus://";
    auto fail = [&](const std::string& why) -> std::optional<Endpoint> {
        error = "not a Modbus TCP link '" + std::string(url) + "': " + why + " (modbus://HOST:PORT)";
        return std::nullopt;
    };
    if (!url.starts_with(Scheme))
        return fail("it does not start with modbus://");
    std::string_view rest = url.substr(Scheme.size());
    // Only one slash is dropped; a second one stays in the host or port and fails the checks
    // below.
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    Endpoint e;
    std::string_view port;
    bool hasPort = false;
    // Brackets come first, because the colons inside an IPv6 address would otherwise be taken for
    // the port's separator.
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return fail("an IPv6 address without its closing ]");
        e.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return fail("text after the IPv6 address");
        hasPort = !rest.empty();
        if (hasPort)
            port = rest.substr(1);
    } else {
        // Without a colon, substr(0, npos) takes the whole rest as host.
        const auto colon = rest.find(':');
        e.host = std::string(rest.substr(0, colon));
        hasPort = colon != std::string_view::npos;
        if (hasPort)
            port = rest.substr(colon + 1);
    }
    if (e.host.empty())
        return fail("no host");
    if (e.host.find_first_of("/?#@ ") != std::string::npos)
        return fail("a path, query or user in the host");
    // Without a port, Endpoint's default of 502 stands.
    if (hasPort) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit, so "502x" parses as 502 and only the end
        // comparison refuses it. An empty port, as in "host:", fails through ec.
        if (ec != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535)
            return fail("port '" + std::string(port) + "' is not 1 to 65535");
        e.port = static_cast<std::uint16_t>(value);
    }
    return e;
}

} // namespace dravon38::modbus
