#pragma once

#include "platform/Services.h"
#include "platform/store/PgConnection.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the plant store is, from "Parameter\Store.ini" or --store URL:
//   [Store]
//   Url=postgresql://USER@HOST:PORT/DB   ; no password here, ever: a URL with one is refused
//   PasswordFile=Parameter\store.pw       ; or credential:NAME ($CREDENTIALS_DIRECTORY); not readable by others
//   SslMode=prefer                        ; disable, allow, prefer, require, verify-ca, verify-full
//   ConnectTimeoutMilliseconds=400        ; 100 to 60000 (the screen waits that long at most)
// Without the file (or without Url in it) everything stays in the file base.
namespace dravon38::store {

inline constexpr const char* StoreFileName = "Parameter\\Store.ini";

// How long a panel's screen waits on the store at most, for the connection and
// for each statement: less than a refresh tick, so that a server away never
// freezes the screen.
inline constexpr std::chrono::milliseconds PanelTimeout{400};

struct StoreSettings {
    pg::ConnectOptions connect;        // host, port, database and user from the URL; the password stays unread
    std::string passwordFile;          // the file that holds the password (a credential resolved); empty: none
    std::vector<std::string> problems; // one line each, for the log and the tool's message
};

// Parses "postgresql://USER@HOST:PORT/DB" (or postgres://; the port may be
// left out, 5432; a host "%2Fdir" is a unix socket folder). Nothing, with
// error set, for another scheme, a password in the URL, no user, no
// database, a bad port or anything after the database name.
std::optional<pg::ConnectOptions> parseStoreUrl(std::string_view url, std::string& error);

// The store named by the file base's "Parameter\Store.ini"; nothing when the
// file or its Url is missing (the file base keeps everything), or when its
// Url is bad (then problems says why and nothing is used: a panel must not
// guess where its plant's store is).
std::optional<StoreSettings> readStoreSettings(PfadDienst& paths, std::vector<std::string>& problems);

// The settings of a --store URL given on a command line, with a panel's timeouts.
std::optional<StoreSettings> storeSettingsFromUrl(std::string_view url, std::string& error);

// The options to connect with: the password read from its file by the rules of
// the link's password file (readSecretFile: not readable by others, at most 4 KiB).
// Throws PlatformError (pg::storeError::Refused) naming the file, never its content.
pg::ConnectOptions connectOptions(const StoreSettings& s);

} // namespace dravon38::store
