#include "platform/store/StoreSettings.h"
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace dravon38;

namespace {

struct UrlCase {
    const char* name;
    const char* url;
    const char* user; // nullptr: refused
    const char* host;
    int port;
    const char* database;
    const char* error; // part of the refusal
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoreUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(StoreUrl, IsReadOrRefusedWithItsReason)
{
    const UrlCase& c = GetParam();
    std::string error;
    const auto o = store::parseStoreUrl(c.url, error);
    if (!c.user) {
        EXPECT_FALSE(o) << c.url;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->user, c.user);
    EXPECT_EQ(o->host, c.host);
    EXPECT_EQ(o->port, c.port);
    EXPECT_EQ(o->database, c.database);
    EXPECT_TRUE(o->password.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, StoreUrl,
    ::testing::Values(
        UrlCase{"Full", "postgresql://panel_a@10.1.2.3:5433/plant", "panel_a", "10.1.2.3", 5433, "plant", ""},
        UrlCase{"ShortScheme", "postgres://p@db.plant/plant", "p", "db.plant", 5432, "plant", ""},
        UrlCase{"Ipv6", "postgresql://p@[::1]:6000/plant", "p", "::1", 6000, "plant", ""},
        UrlCase{"SocketFolder", "postgresql://p@%2Frun%2Fpostgresql/plant", "p", "/run/postgresql", 5432, "plant", ""},
        UrlCase{"Password", "postgresql://p:secret@host/plant", nullptr, "", 0, "", "carries no password"},
        UrlCase{"NoUser", "postgresql://host:5432/plant", nullptr, "", 0, "", "names the panel's role"},
        UrlCase{"NoDatabase", "postgresql://p@host:5432", nullptr, "", 0, "", "names its database"},
        UrlCase{"Options", "postgresql://p@host/plant?sslmode=disable", nullptr, "", 0, "", "nothing may follow"},
        UrlCase{"BadPort", "postgresql://p@host:99999/plant", nullptr, "", 0, "", "port"},
        UrlCase{"OtherScheme", "mysql://p@host/plant", nullptr, "", 0, "", "postgresql://"},
        UrlCase{"Empty", "", nullptr, "", 0, "", "postgresql://"},
        UrlCase{"QuoteInUser", "postgresql://p'x@host/plant", nullptr, "", 0, "", "plain name"},
        UrlCase{"BadEscape", "postgresql://p@%2/plant", nullptr, "", 0, "", "no host"}),
    [](const auto& info) { return std::string(info.param.name); });

class AStoreFile : public ::testing::Test {
protected:
    std::optional<store::StoreSettings> read()
    {
        problems.clear();
        FileBasePathService paths(base.path(), -1);
        return store::readStoreSettings(paths, problems);
    }
    test::TempFolder base;
    std::vector<std::string> problems;
};

TEST_F(AStoreFile, MissingOrWithoutUrlKeepsEverythingInTheFileBase)
{
    EXPECT_FALSE(read());
    base.write("Parameter/Store.ini", "[Store]\nSslMode=require\n");
    EXPECT_FALSE(read());
    EXPECT_TRUE(problems.empty());
}

TEST_F(AStoreFile, NamesServerPasswordFileAndTimeouts)
{
    base.write("Parameter/Store.ini", "[Store]\nUrl=postgresql://panel_a@127.0.0.1:5999/plant\n"
                                      "PasswordFile=Parameter\\store.pw\nSslMode=require\n"
                                      "ConnectTimeoutMilliseconds=900\n");
    const auto s = read();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->connect.user, "panel_a");
    EXPECT_EQ(s->connect.port, 5999);
    EXPECT_EQ(s->connect.sslMode, "require");
    EXPECT_EQ(s->connect.connectTimeout, std::chrono::milliseconds(900));
    EXPECT_EQ(s->passwordFile, (base.path() / "Parameter" / "store.pw").string());
    EXPECT_TRUE(problems.empty());
}

TEST_F(AStoreFile, BadValuesAreReportedAndTheDefaultsKept)
{
    base.write("Parameter/Store.ini", "[Store]\nUrl=postgresql://p@h/plant\nSslMode=sometimes\n"
                                      "ConnectTimeoutMilliseconds=5\n");
    const auto s = read();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->connect.sslMode, "prefer");
    EXPECT_EQ(s->connect.connectTimeout, store::PanelTimeout);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("SslMode"), std::string::npos);
    EXPECT_NE(problems[1].find("ConnectTimeoutMilliseconds"), std::string::npos);
}

TEST_F(AStoreFile, WithAPasswordInItsUrlIsRefusedWhole)
{
    base.write("Parameter/Store.ini", "[Store]\nUrl=postgresql://p:hunter2@h/plant\n");
    EXPECT_FALSE(read()) << "a panel must not guess where its store is";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].find("hunter2"), std::string::npos) << "the password is never repeated";
}

TEST_F(AStoreFile, NamesACredentialOfTheServiceManager)
{
    base.write("Parameter/Store.ini", "[Store]\nUrl=postgresql://p@h/plant\nPasswordFile=credential:store-password\n");
    ::setenv("CREDENTIALS_DIRECTORY", "/run/credentials/dravon38-panel.service", 1);
    const auto s = read();
    ::unsetenv("CREDENTIALS_DIRECTORY");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->passwordFile, "/run/credentials/dravon38-panel.service/store-password");
}

TEST_F(AStoreFile, PasswordFileReadableByOthersIsRefusedWithoutItsContent)
{
    const auto pw = base.write("Parameter/store.pw", "hunter2\n");
    store::StoreSettings s;
    s.connect.user = "p";
    s.passwordFile = pw.string();
    ::chmod(pw.c_str(), 0644);
    try {
        store::connectOptions(s);
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_NE(e.description().find("every user"), std::string::npos) << e.description();
        EXPECT_EQ(e.description().find("hunter2"), std::string::npos);
    }
    ::chmod(pw.c_str(), 0600);
    EXPECT_EQ(store::connectOptions(s).password, "hunter2");
    EXPECT_EQ(store::connectOptions(s).describe().find("hunter2"), std::string::npos);
}

} // namespace
