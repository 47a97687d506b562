#pragma once

#include "platform/store/PgConnection.h"
#include "platform/store/StoreSchema.h"
#include "platform/store/StoreSettings.h"
#include "support/PostgresServer.h"

#include <functional>
#include <memory>
#include <string>

// One PostgreSQL cluster for all tests of a test program, started on first
// use, with the store's schema in a template database: each test gets a
// fresh database of its own made from it.
namespace dravon38::test {

inline PostgresServer& sharedServer()
{
    static std::unique_ptr<PostgresServer> server = std::make_unique<PostgresServer>();
    return *server;
}

// A new database with the store's schema, named name; its URL for the superuser.
inline std::string freshStore(std::string name)
{
    // A database's name holds at most 63 bytes: a long test name is cut and told apart by its hash.
    if (name.size() > 50)
        name = name.substr(0, 40) + "_" + std::to_string(std::hash<std::string>{}(name) % 1000000);
    PostgresServer& s = sharedServer();
    static bool made = false;
    if (!made) {
        s.psql("CREATE DATABASE d38_template");
        store::StoreSettings t;
        std::string error;
        auto o = store::parseStoreUrl(s.url("postgres", "d38_template"), error);
        pg::Connection c(*o);
        store::initSchema(c);
        made = true;
    }
    s.psql("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", "postgres");
    s.psql("CREATE DATABASE " + name + " TEMPLATE d38_template", "postgres");
    return s.url("postgres", name);
}

inline pg::ConnectOptions optionsOf(const std::string& url)
{
    std::string error;
    auto o = store::parseStoreUrl(url, error);
    if (!o)
        throw std::runtime_error(error);
    return *o;
}

inline store::StoreSettings settingsOf(const std::string& url, const std::string& passwordFile = {})
{
    store::StoreSettings s;
    s.connect = optionsOf(url);
    s.passwordFile = passwordFile;
    return s;
}

} // namespace dravon38::test
