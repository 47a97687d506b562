#pragma once

#include "platform/Services.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// Where a machine link goes: "mqtt://HOST[:PORT]" (1883 when left out),
// "mqtts://HOST[:PORT]" (TLS, 8883) or "modbus://HOST[:PORT]" (a Modbus TCP
// server, 502). HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct LinkUrl {
    std::string scheme; // "mqtt", "mqtts" or "modbus"
    std::string host;
    int port = 0;

    std::string text() const; // back as a URL
};

// Nullopt with error set for anything else, credentials in the URL among
// them: a password does not belong on a command line.
std::optional<LinkUrl> parseLinkUrl(std::string_view text, std::string& error);

// Everything a panel or tool needs to reach its machines, from the link file
// "Parameter\Link.ini" below the file base and the command line:
//
//   [Link]
//   Url=mqtt://broker.plant:1883
//   Prefix=dravon38                 ; of every topic
//   ClientId=                       ; unique on the broker; empty: from PanelId
//   PanelId=panel-hall2             ; empty: host name and process id
//   User=panel                      ; empty: anonymous
//   PasswordFile=Parameter\Link.pw  ; below the file base or absolute, never world-readable;
//                                   ; credential:NAME: the unit's LoadCredential=NAME:... (Credentials.h)
//   CaFile= CertFile= KeyFile=      ; TLS, below the file base or absolute
//   KeepAliveSeconds=5
//   WriteTimeoutMilliseconds=2000
//   ConnectTimeoutMilliseconds=5000
//   MapFile=Parameter\Modbus.csv   ; the tag map of a modbus:// link, below the file base or absolute
//   ResponseTimeoutMilliseconds=1000 ; a modbus:// link: how long one request waits for its answer, 100 to 10000
//   PollMilliseconds=500             ; a modbus:// link: from one poll's start to the next's, at least 100
//   [Line]
//   MachineCount=4                  ; the panel's own variables
//   Designation1=WR1
struct LinkSettings {
    std::optional<LinkUrl> url;
    std::string prefix = "dravon38";
    std::string clientId;
    std::string panelId;
    std::string user;
    std::string passwordFile; // full path; empty: no password
    std::string caFile, certFile, keyFile;
    std::chrono::seconds keepAlive{5};
    std::chrono::milliseconds writeTimeout{2000};
    std::chrono::milliseconds connectTimeout{5000};
    std::string mapFile;                             // full path of a modbus:// link's tag map; empty: none known
    std::chrono::milliseconds responseTimeout{1000}; // a modbus:// request's wait for its answer
    std::chrono::milliseconds pollPeriod{500};       // a modbus:// link's polls, start to start
    std::optional<int> machineCount;
    std::vector<std::string> designations; // Designation1 first; empty where not set

    // The client id to use: ClientId, else "dravon38-" + PanelId, else
    // "dravon38-" + host name + "-" + process id; only letters, digits, '-', '_' and '.'.
    std::string effectiveClientId(std::string_view role = "panel") const;
};

inline constexpr std::string_view LinkFileName = "Parameter\\Link.ini";
inline constexpr std::string_view TagMapFileName = "Parameter\\Modbus.csv";

// Reads the link file into settings through the path service; false when
// there is none. The tag map is "Parameter\Modbus.csv" below the file base
// unless the link file's MapFile names another, link file or not. What is wrong in it (a value out of range, a file it
// names that the path service refuses) is added to problems, and the setting keeps its default.
bool readLinkFile(PfadDienst& paths, LinkSettings& settings, std::vector<std::string>& problems);

// Why settings cannot make a link (no URL, a bad prefix, a password file
// without a user, a certificate without its key), or nullopt.
std::optional<std::string> settingsProblem(const LinkSettings& settings);

} // namespace dravon38
