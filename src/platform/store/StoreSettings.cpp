/*
 * Turns a store URL or the store's ini file into connection settings, and those into the options a
 * connection is opened with. parseStoreUrl takes the URL apart from left to right,
 * storeSettingsFromUrl adds the panel's timeouts, and readStoreSettings finds the URL in the file
 * and lays the other keys over the result. A bad URL ends the reading; a bad value of another key
 * leaves a problem line and the settings are still returned. The password is read in
 * connectOptions, so the settings hold just the path of its file.
 */
#include "platform/store/StoreSettings.h"

#include "platform/PlatformError.h"
#include "platform/files/Credentials.h"
#include "platform/files/ProfileFile.h"
#include "platform/link/SecretFile.h"

#include <charconv>
#include <filesystem>

namespace dravon38::store {

namespace {

// Lets a host hold a slash, which the URL would otherwise take as the start of the database:
// "%2Frun" becomes "/run". An escape cut short by the end of the text gives nothing.
std::optional<std::string> percentDecoded(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size())
            return std::nullopt;
        int v = 0;
        const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
        // Both characters must be used up: of "%2G" from_chars reads the 2 and stops, which is
        // refused here. A zero byte is refused too, since it would end the host early wherever it
        // is read as a C string.
        if (r.ec != std::errc{} || r.ptr != s.data() + i + 3 || v == 0)
            return std::nullopt;
        out.push_back(static_cast<char>(v));
        i += 2;
    }
    return out;
}

// The 1 to 63 characters are ASCII letters, digits, '_', '-' and '.'. As '?' and '/' fail, a query
// as in "plant?x=1" is refused with the database name, not silently dropped.
bool plainName(std::string_view s)
{
    if (s.empty() || s.size() > 63)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

constexpr std::string_view SslModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

} // namespace

std::optional<pg::ConnectOptions> parseStoreUrl(std::string_view url, std::string& error)
{
    std::string_view rest;
    // At most one scheme can match. A URL with neither, and one that ends after its scheme, both
    // leave rest empty and get the same error.
    for (std::string_view scheme : {"postgresql://", "postgres://"})
        if (url.starts_with(scheme))
            rest = url.substr(scheme.size());
    if (rest.empty()) {
        error = "a store URL reads postgresql://USER@HOST:PORT/DB";
        return std::nullopt;
    }
    const auto at = rest.find('@');
    if (at == std::string_view::npos) {
        error = "a store URL names the panel's role: postgresql://USER@HOST:PORT/DB";
        return std::nullopt;
    }
    // The colon is looked for before plainName runs, which would refuse it as well but without
    // pointing to PasswordFile.
    const std::string_view user = rest.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
        // The URL lands in logs and process lists; the password has its own file.
        error = "a store URL carries no password: PasswordFile names it";
        return std::nullopt;
    }
    if (!plainName(user)) {
        error = "the store URL's role is not a plain name";
        return std::nullopt;
    }
    rest = rest.substr(at + 1);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        error = "a store URL names its database: postgresql://USER@HOST:PORT/DB";
        return std::nullopt;
    }
    std::string_view hostPort = rest.substr(0, slash);
    const std::string_view database = rest.substr(slash + 1);
    if (!plainName(database)) {
        error = "the store URL's database is not a plain name (nothing may follow it)";
        return std::nullopt;
    }
    pg::ConnectOptions o;
    o.user = std::string(user);
    o.database = std::string(database);
    std::string_view host = hostPort;
    // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:5433" gives host
    // "::1" and hostPort ":5433". From here on hostPort is the port with its colon, or empty.
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) {
            error = "the store URL's address is not closed with ]";
            return std::nullopt;
        }
        hostPort = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!hostPort.empty() && !hostPort.starts_with(':')) {
            error = "the store URL has something after its address";
            return std::nullopt;
        }
    } else {
        // Without a colon, substr(0, npos) keeps the whole host and hostPort becomes empty;
        // "db1:5433" splits into "db1" and ":5433".
        const auto colon = host.rfind(':');
        hostPort = colon == std::string_view::npos ? std::string_view{} : host.substr(colon);
        host = host.substr(0, colon);
    }
    // Decoded after the splitting, so that an escaped colon or slash in the host cannot move the
    // borders between the parts.
    const auto decoded = percentDecoded(host);
    if (!decoded || decoded->empty()) {
        error = "the store URL names no host";
        return std::nullopt;
    }
    o.host = *decoded;
    // No port leaves the default of ConnectOptions. A colon with nothing behind it is an error, as
    // from_chars finds no digits.
    if (!hostPort.empty()) {
        const std::string_view p = hostPort.substr(1);
        int port = 0;
        const auto r = std::from_chars(p.data(), p.data() + p.size(), port);
        if (r.ec != std::errc{} || r.ptr != p.data() + p.size() || port < 1 || port > 65535) {
            error = "the store URL's port is not 1 to 65535";
            return std::nullopt;
        }
        o.port = port;
    }
    return o;
}

std::optional<StoreSettings> storeSettingsFromUrl(std::string_view url, std::string& error)
{
    auto o = parseStoreUrl(url, error);
    if (!o)
        return std::nullopt;
    StoreSettings s;
    s.connect = std::move(*o);
    s.connect.connectTimeout = PanelTimeout;
    s.connect.statementTimeout = PanelTimeout;
    return s;
}

std::optional<StoreSettings> readStoreSettings(PfadDienst& paths, std::vector<std::string>& problems)
{
    std::string file;
    try {
        file = paths.PfadErmitteln(StoreFileName);
    } catch (const PlatformError& e) {
        problems.push_back(e.description());
        return std::nullopt;
    }
    // With an error code, a missing or unreachable file counts as no store and adds no problem.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    std::optional<profile::ProfileParser> ini;
    try {
        ini.emplace(profile::readProfileFile(file));
    } catch (const PlatformError& e) {
        problems.push_back("Store file: " + e.description());
        return std::nullopt;
    }
    const auto text = [&](std::string_view key) { return ini->value("Store", key).value_or(std::string{}); };
    const std::string url = text("Url");
    if (url.empty())
        return std::nullopt;
    std::string error;
    auto s = storeSettingsFromUrl(url, error);
    if (!s) {
        problems.push_back("Store file: Url: " + error);
        return std::nullopt;
    }
    if (const std::string name = text("PasswordFile"); !name.empty()) {
        try {
            // A credential name is tried first, then an absolute path is taken as it stands;
            // anything else is resolved like the file base's other paths.
            if (auto credential = credentialFile(name))
                s->passwordFile = *credential;
            else if (name.front() == '/')
                s->passwordFile = name;
            else
                s->passwordFile = paths.PfadErmitteln(name);
        } catch (const PlatformError& e) {
            s->problems.push_back("Store file: PasswordFile: " + e.description());
        }
    }
    if (const std::string mode = text("SslMode"); !mode.empty()) {
        bool known = false;
        for (std::string_view m : SslModes)
            known = known || m == mode;
        if (known)
            s->connect.sslMode = mode;
        else
            s->problems.push_back("Store file: SslMode takes disable, allow, prefer, require, verify-ca or "
                                  "verify-full, not '" +
                                  mode + "'");
    }
    if (const std::string t = text("ConnectTimeoutMilliseconds"); !t.empty()) {
        // Replaces the connection's timeout alone; statements keep PanelTimeout.
        const int n = profile::readInteger(t);
        if (n < 100 || n > 60000)
            s->problems.push_back("Store file: ConnectTimeoutMilliseconds takes 100 to 60000, not '" + t + "'");
        else
            s->connect.connectTimeout = std::chrono::milliseconds(n);
    }
    // Reached with a good URL: the caller's list gets these lines too, and the settings keep their
    // own copy.
    for (const std::string& p : s->problems)
        problems.push_back(p);
    return s;
}

pg::ConnectOptions connectOptions(const StoreSettings& s)
{
    // Works on a copy, so the password never enters the settings, and each call reads its file
    // anew.
    pg::ConnectOptions o = s.connect;
    if (!s.passwordFile.empty()) {
        try {
            o.password = readSecretFile(s.passwordFile);
        } catch (const PlatformError& e) {
            throw PlatformError(pg::storeError::Refused, "Plant store " + o.describe() + ": " + e.description(),
                                "PlantStore");
        }
    }
    return o;
}

} // namespace dravon38::store
