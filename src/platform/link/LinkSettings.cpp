/*
 * Turns the text of the link file into LinkSettings and decides whether a link can be made from
 * them. readLinkFile looks up the keys, hands the URL to parseLinkUrl and turns file names into
 * full paths; a bad value adds a line to problems and reading goes on, so one pass can report
 * several. settingsProblem judges how the settings fit together, so it belongs after the last
 * source has filled them in. The client id is worked out when asked for.
 */
#include "platform/link/LinkSettings.h"

#include "platform/files/Credentials.h"

#include "platform/PlatformError.h"
#include "platform/files/ProfileFile.h"
#include "platform/link/mqtt/MqttContract.h"

#include <charconv>
#include <unistd.h>

namespace dravon38 {

namespace {

std::optional<int> portNumber(std::string_view text)
{
    int port = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so 80x yields 80 and is refused
    // only because the end pointer falls short of the text; 70000 parses and fails the range.
    if (text.empty() || r.ec != std::errc{} || r.ptr != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool hostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

std::string clientIdOf(std::string_view text)
{
    std::string id;
    // Each byte outside the set becomes one underscore: "Hall 2" turns into "Hall_2", and ids that
    // differ only in such bytes end up the same.
    for (const char c : text)
        id += hostCharacter(c) ? c : '_';
    return id;
}

} // namespace

std::string LinkUrl::text() const
{
    // The parser strips the brackets of an IPv6 address, so they are put back here: host ::1 with
    // port 502 gives [::1]:502, which parses again.
    const bool v6 = host.find(':') != std::string::npos;
    return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<LinkUrl> parseLinkUrl(std::string_view text, std::string& error)
{
    LinkUrl url;
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos) {
        error = "a link URL looks like mqtt://HOST:PORT or modbus://HOST:PORT";
        return std::nullopt;
    }
    url.scheme = std::string(text.substr(0, colon));
    if (url.scheme != "mqtt" && url.scheme != "mqtts" && url.scheme != "modbus") {
        error = "links of the kind '" + url.scheme + "' are not known; mqtt://, mqtts:// and modbus:// are";
        return std::nullopt;
    }
    std::string_view rest = text.substr(colon + 3);
    // One closing slash is forgiven; a longer path stays in rest and fails as part of the host or
    // the port.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.find('@') != std::string_view::npos) {
        error = "a link URL carries no user or password: the link file names them (User, PasswordFile)";
        return std::nullopt;
    }
    std::string_view host = rest;
    std::string_view port;
    bool portGiven = false;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            error = "an IPv6 address in a link URL ends with ']'";
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            error = "':' and the port follow the address in a link URL";
            return std::nullopt;
        }
        portGiven = !after.empty();
        port = portGiven ? after.substr(1) : after;
        // Clearing host marks it as bad for the check below. The loop still runs over the old
        // characters, because its bounds were taken before and the text belongs to the caller.
        for (const char c : host)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                host = {};
    } else {
        // An IPv6 address without brackets fails: fe80::1 splits at its last colon, and the colon
        // left in "fe80:" is no host character.
        const std::size_t c = rest.rfind(':');
        if (c != std::string_view::npos) {
            portGiven = true;
            host = rest.substr(0, c);
            port = rest.substr(c + 1);
        }
        for (const char ch : host)
            if (!hostCharacter(ch))
                host = {};
    }
    if (host.empty()) {
        error = "the link URL names no host, or a host with characters a host name has not";
        return std::nullopt;
    }
    url.host = std::string(host);
    // A colon with nothing after it counts as a port given, so "broker:" is refused instead of
    // getting the default.
    if (!portGiven) {
        url.port = url.scheme == "mqtts" ? 8883 : url.scheme == "modbus" ? 502 : 1883;
    } else if (const auto p = portNumber(port)) {
        url.port = *p;
    } else {
        error = "the port of a link URL is a number 1 to 65535";
        return std::nullopt;
    }
    return url;
}

std::string LinkSettings::effectiveClientId(std::string_view role) const
{
    if (!clientId.empty())
        return clientIdOf(clientId);
    if (!panelId.empty())
        return clientIdOf("dravon38-" + panelId);
    char host[256] = {};
    // The last byte is kept back as terminator, since gethostname may cut a long name without
    // ending it.
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    // The process id keeps two tools on one host apart; an MQTT broker disconnects the earlier
    // client when another connects with the same id.
    return clientIdOf("dravon38-" + std::string(role) + "-" + std::string(host) + "-" + std::to_string(::getpid()));
}

bool readLinkFile(PfadDienst& paths, LinkSettings& s, std::vector<std::string>& problems)
{
    std::string file;
    try {
        // Set before the link file is looked for, so that a modbus URL from elsewhere has its tag
        // map path even when there is no link file.
        s.mapFile = paths.PfadErmitteln(TagMapFileName);
        file = paths.PfadErmitteln(LinkFileName);
    } catch (const PlatformError& e) {
        problems.push_back(e.description());
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    const profile::ProfileParser ini(profile::readProfileFile(file));
    const auto text = [&](std::string_view section, std::string_view key) {
        return ini.value(section, key).value_or(std::string{});
    };
    // hi 0: no upper bound.
    const auto number = [&](std::string_view key, int lo, int hi, int current) {
        const auto v = ini.value("Link", key);
        if (!v || v->empty())
            return current;
        const int n = profile::readInteger(*v);
        // KeepAliveSeconds=2 is below 5: the complaint quotes the range and the text, and the
        // value s came in with stays.
        if (n < lo || (hi != 0 && n > hi)) {
            const std::string range =
                hi != 0 ? std::to_string(lo) + " to " + std::to_string(hi) : std::to_string(lo) + " or more";
            problems.push_back("Link file: " + std::string(key) + " takes " + range + ", not '" + *v + "'");
            return current;
        }
        return n;
    };
    // A file the link file names lies below the file base, unless it is given absolute.
    const auto path = [&](std::string_view key) -> std::string {
        // An empty result means not set or refused; only problems tells the two apart.
        const std::string name = text("Link", key);
        if (name.empty())
            return {};
        if (name.front() == '/')
            return name;
        try {
            if (auto credential = credentialFile(name))
                return *credential;
            return paths.PfadErmitteln(name);
        } catch (const PlatformError& e) {
            problems.push_back("Link file: " + std::string(key) + ": " + e.description());
            return {};
        }
    };

    if (const std::string url = text("Link", "Url"); !url.empty()) {
        std::string error;
        if (auto u = parseLinkUrl(url, error))
            s.url = std::move(*u);
        else
            problems.push_back("Link file: Url: " + error);
    }
    if (const std::string prefix = text("Link", "Prefix"); !prefix.empty())
        s.prefix = prefix;
    // Assigned even when the key is missing, which empties whatever s held; a value from another
    // source must be put in after this call to survive.
    s.clientId = text("Link", "ClientId");
    s.panelId = text("Link", "PanelId");
    s.user = text("Link", "User");
    s.passwordFile = path("PasswordFile");
    s.caFile = path("CaFile");
    s.certFile = path("CertFile");
    s.keyFile = path("KeyFile");
    s.keepAlive = std::chrono::seconds(number("KeepAliveSeconds", 5, 3600, static_cast<int>(s.keepAlive.count())));
    s.writeTimeout = std::chrono::milliseconds(
        number("WriteTimeoutMilliseconds", 100, 60000, static_cast<int>(s.writeTimeout.count())));
    s.connectTimeout = std::chrono::milliseconds(
        number("ConnectTimeoutMilliseconds", 100, 60000, static_cast<int>(s.connectTimeout.count())));
    s.responseTimeout = std::chrono::milliseconds(
        number("ResponseTimeoutMilliseconds", 100, 10000, static_cast<int>(s.responseTimeout.count())));
    s.pollPeriod =
        std::chrono::milliseconds(number("PollMilliseconds", 100, 0, static_cast<int>(s.pollPeriod.count())));

    // An unset or refused MapFile leaves the default path set at the start.
    if (const std::string map = path("MapFile"); !map.empty())
        s.mapFile = map;

    if (const auto count = ini.value("Line", "MachineCount"); count && !count->empty()) {
        const int n = profile::readInteger(*count);
        if (n >= 0 && n <= 99)
            s.machineCount = n;
        else
            problems.push_back("Link file: MachineCount takes 0 to 99, not '" + *count + "'");
    }
    // Without a count four names are read, while machineCount itself is left alone; a count of 0
    // gives an empty list.
    const int designations = s.machineCount.value_or(4);
    s.designations.assign(static_cast<std::size_t>(designations), {});
    for (int m = 1; m <= designations; ++m)
        s.designations[static_cast<std::size_t>(m - 1)] = text("Line", "Designation" + std::to_string(m));
    return true;
}

std::optional<std::string> settingsProblem(const LinkSettings& s)
{
    // This comes first because the checks below dereference url, as the link factory does once
    // this function has returned nullopt.
    if (!s.url)
        return "no link URL: give --link mqtt://HOST:PORT (or modbus://HOST:PORT) or Url in the link file";
    // Prefix, user and certificate are not judged for Modbus, which returns before those checks.
    if (s.url->scheme == "modbus") {
        if (s.mapFile.empty())
            return "a Modbus link needs its tag map: Parameter\\Modbus.csv below the file base, or --map FILE";
        return std::nullopt;
    }
    if (auto p = mqtt::prefixProblem(s.prefix))
        return *p;
    if (!s.passwordFile.empty() && s.user.empty())
        return "a password file needs the User it belongs to";
    if (s.certFile.empty() != s.keyFile.empty())
        return "a certificate needs its key and a key its certificate (CertFile, KeyFile)";
    return std::nullopt;
}

} // namespace dravon38
