#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravon38::modbus {

// The Modbus TCP server a link talks to.
struct Endpoint {
    std::string host;         // a name, an IPv4 address or an IPv6 address without brackets
    std::uint16_t port = 502; // the protocol's own port when the URL names none
    std::string text() const; // "modbus://host:port", IPv6 in brackets
};

// Reads "modbus://HOST[:PORT][/]"; nullopt with error set for anything else
// (another scheme, no host, a port outside 1 to 65535, a path or query).
std::optional<Endpoint> parseEndpoint(std::string_view url, std::string& error);

} // namespace dravon38::modbus
