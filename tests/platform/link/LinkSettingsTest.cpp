// Where a link goes and how it proves who it is: URLs, the link file below
// the file base, and the password file.
#include "platform/link/LinkSettings.h"
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/LinkRefused.h"
#include "platform/link/SecretFile.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sys/stat.h>

namespace dravon38 {
namespace {

struct UrlCase {
    const char* name;
    const char* text;
    const char* scheme = nullptr; // null: refused
    const char* host = nullptr;
    int port = 0;
    const char* error = "";
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ALinkUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ALinkUrl, NamesBrokerAndPortOrSaysWhyNot)
{
    const UrlCase& c = GetParam();
    std::string error;
    const auto url = parseLinkUrl(c.text, error);
    if (!c.scheme) {
        ASSERT_FALSE(url) << url->text();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ALinkUrl,
    ::testing::Values(UrlCase{"HostAndPort", "mqtt://broker.plant:1884", "mqtt", "broker.plant", 1884},
                      UrlCase{"DefaultPort", "mqtt://10.0.0.5", "mqtt", "10.0.0.5", 1883},
                      UrlCase{"TlsDefaultPort", "mqtts://broker", "mqtts", "broker", 8883},
                      UrlCase{"TrailingSlash", "mqtt://broker:1/", "mqtt", "broker", 1},
                      UrlCase{"Ipv6", "mqtt://[::1]:1883", "mqtt", "::1", 1883},
                      UrlCase{"Ipv6DefaultPort", "mqtt://[fe80::1]", "mqtt", "fe80::1", 1883},
                      UrlCase{"Modbus", "modbus://192.168.0.10:1502", "modbus", "192.168.0.10", 1502},
                      UrlCase{"ModbusDefaultPort", "modbus://plc", "modbus", "plc", 502},
                      UrlCase{"NoScheme", "broker:1883", nullptr, nullptr, 0, "mqtt://HOST:PORT"},
                      UrlCase{"OtherScheme", "http://broker", nullptr, nullptr, 0, "not known"},
                      UrlCase{"Credentials", "mqtt://user:secret@broker", nullptr, nullptr, 0, "no user or password"},
                      UrlCase{"PortZero", "mqtt://broker:0", nullptr, nullptr, 0, "port"},
                      UrlCase{"PortTooLarge", "mqtt://broker:65536", nullptr, nullptr, 0, "port"},
                      UrlCase{"PortNotNumber", "mqtt://broker:mqtt", nullptr, nullptr, 0, "port"},
                      UrlCase{"EmptyPort", "mqtt://broker:", nullptr, nullptr, 0, "port"},
                      UrlCase{"NoHost", "mqtt://:1883", nullptr, nullptr, 0, "no host"},
                      UrlCase{"HostWithSpace", "mqtt://bro ker", nullptr, nullptr, 0, "no host"},
                      UrlCase{"UnclosedIpv6", "mqtt://[::1", nullptr, nullptr, 0, "']'"}),
    [](const auto& info) { return std::string(info.param.name); });

class ALinkFile : public ::testing::Test {
protected:
    test::TempFolder base;
    FileBasePathService paths{base.path(), -1};
    LinkSettings settings;
    std::vector<std::string> problems;
};

TEST_F(ALinkFile, ThatIsMissingLeavesTheDefaults)
{
    EXPECT_FALSE(readLinkFile(paths, settings, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(settings.url);
    EXPECT_EQ(settings.prefix, "dravon38");
    EXPECT_EQ(settings.writeTimeout, std::chrono::milliseconds(2000));
    EXPECT_EQ(settingsProblem(settings),
              "no link URL: give --link mqtt://HOST:PORT (or modbus://HOST:PORT) or Url in the link file");
}

TEST_F(ALinkFile, NamesTheTagMapOfAModbusLinkBelowTheFileBaseOrWhereItSays)
{
    readLinkFile(paths, settings, problems);
    EXPECT_EQ(std::filesystem::path(settings.mapFile), base.path() / "Parameter" / "Modbus.csv")
        << "without a link file too";
    base.write("Parameter/Link.ini", "[Link]\nUrl=modbus://plc.hall2\nMapFile=/etc/plc/tags.csv\n");
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    EXPECT_EQ(settings.url->text(), "modbus://plc.hall2:502");
    EXPECT_EQ(settings.mapFile, "/etc/plc/tags.csv");
    EXPECT_FALSE(settingsProblem(settings)) << "a Modbus link has no topic prefix to check";
    settings.mapFile.clear();
    EXPECT_NE(settingsProblem(settings)->find("tag map"), std::string::npos);
}

// A map that is refused makes no link: the problem names the file and every wrong line.
TEST_F(ALinkFile, MakesNoModbusLinkFromAMalformedMap)
{
    base.write("Parameter/Modbus.csv", "name,unit,table,address,type,order,scale\n"
                                       "a,1,holdings,0,int16,,\n"
                                       "b,1,holding,0,int64,,\n");
    base.write("Parameter/Link.ini", "[Link]\nUrl=modbus://127.0.0.1:1502\n");
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    try {
        makeMachineLink(settings, nullptr);
        ADD_FAILURE() << "a link was made";
    } catch (const LinkRefused& e) {
        EXPECT_NE(e.description().find("Modbus.csv"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("line 2: unknown table 'holdings'"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("line 3"), std::string::npos) << e.description();
        EXPECT_EQ(e.number(), linkError::Configuration);
        // The screen has room for the first line that is wrong.
        EXPECT_EQ(e.detail("Parameter\\Modbus.csv"), "Parameter\\Modbus.csv line 2: unknown table 'holdings'");
    }
    // A map that is not there at all is named as the screen names it.
    std::filesystem::remove(base.path() / "Parameter/Modbus.csv");
    try {
        makeMachineLink(settings, nullptr);
        ADD_FAILURE() << "a link was made";
    } catch (const LinkRefused& e) {
        EXPECT_EQ(e.detail("Parameter\\Modbus.csv").find(base.path().string()), std::string::npos) << e.detail("X");
        EXPECT_NE(e.detail("Parameter\\Modbus.csv").find("Parameter\\Modbus.csv"), std::string::npos)
            << e.detail("Parameter\\Modbus.csv");
    }
}

TEST_F(ALinkFile, GivesEverySettingAndTheLine)
{
    base.write("parameter/link.ini", "[Link]\r\n"
                                     "Url=mqtt://broker:1884\r\n"
                                     "Prefix=hall2/dravon38\r\n"
                                     "PanelId=p2\r\n"
                                     "User=panel\r\n"
                                     "PasswordFile=Parameter\\secret\r\n"
                                     "CaFile=/etc/ssl/ca.pem\r\n"
                                     "KeepAliveSeconds=7\r\n"
                                     "WriteTimeoutMilliseconds=500\r\n"
                                     "ConnectTimeoutMilliseconds=900\r\n"
                                     "[Line]\r\n"
                                     "MachineCount=2\r\n"
                                     "Designation1=L1\r\n");
    ASSERT_TRUE(readLinkFile(paths, settings, problems)) << "found without regard to letter case";
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_TRUE(settings.url);
    EXPECT_EQ(settings.url->text(), "mqtt://broker:1884");
    EXPECT_EQ(settings.prefix, "hall2/dravon38");
    EXPECT_EQ(settings.effectiveClientId(), "dravon38-p2");
    EXPECT_EQ(settings.user, "panel");
    EXPECT_EQ(std::filesystem::path(settings.passwordFile), base.path() / "parameter" / "secret");
    EXPECT_EQ(settings.caFile, "/etc/ssl/ca.pem") << "an absolute name is taken as it is";
    EXPECT_EQ(settings.keepAlive, std::chrono::seconds(7));
    EXPECT_EQ(settings.writeTimeout, std::chrono::milliseconds(500));
    EXPECT_EQ(settings.connectTimeout, std::chrono::milliseconds(900));
    EXPECT_EQ(settings.machineCount, 2);
    EXPECT_EQ(settings.designations, (std::vector<std::string>{"L1", ""}));
    EXPECT_FALSE(settingsProblem(settings));
}

TEST_F(ALinkFile, ReportsWhatIsWrongAndKeepsTheDefaultThere)
{
    base.write("Parameter/Link.ini", "[Link]\n"
                                     "Url=mqtt://user:pw@broker\n"
                                     "KeepAliveSeconds=1\n"
                                     "WriteTimeoutMilliseconds=many\n"
                                     "PasswordFile=..\\..\\etc\\shadow\n"
                                     "Prefix=a/#\n"
                                     "[Line]\nMachineCount=500\n");
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    EXPECT_EQ(problems.size(), 5u);
    EXPECT_FALSE(settings.url) << "credentials in the URL are refused";
    EXPECT_EQ(settings.keepAlive, std::chrono::seconds(5));
    EXPECT_EQ(settings.writeTimeout, std::chrono::milliseconds(2000)) << "a text is no number of milliseconds";
    EXPECT_TRUE(settings.passwordFile.empty()) << "the path service refuses a way out of the file base";
    EXPECT_FALSE(settings.machineCount);
    settings.url = LinkUrl{"mqtt", "broker", 1883};
    EXPECT_EQ(settingsProblem(settings), "the topic prefix holds '+', '#' or a NUL");
}

// Under systemd the password comes as a credential only the panel's user reads.
TEST_F(ALinkFile, NamesACredentialOfTheServiceManager)
{
    base.write("Parameter/Link.ini", "[Link]\nUrl=mqtt://broker\nUser=panel\nPasswordFile=credential:link-password\n");
    ::unsetenv("CREDENTIALS_DIRECTORY");
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("started without credentials"), std::string::npos) << problems[0];
    EXPECT_TRUE(settings.passwordFile.empty());

    ::setenv("CREDENTIALS_DIRECTORY", "/run/credentials/dravon38-panel.service", 1);
    problems.clear();
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(settings.passwordFile, "/run/credentials/dravon38-panel.service/link-password");

    // A credential is named, never a way to another folder.
    base.write("Parameter/Link.ini", "[Link]\nPasswordFile=credential:../../etc/shadow\n");
    problems.clear();
    settings = {};
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_TRUE(settings.passwordFile.empty());
    ::unsetenv("CREDENTIALS_DIRECTORY");
}

struct PollCase {
    const char* name;
    const char* lines; // of [Link]
    int responseTimeout;
    int poll;
    const char* problem = nullptr; // what the link file reports, if anything
};
void PrintTo(const PollCase& c, std::ostream* os)
{
    *os << c.name;
}

class AModbusLinkFile : public ALinkFile, public ::testing::WithParamInterface<PollCase> {};

// The panel and dravon38-link --base read the same keys through this: a
// control that answers slowly is waited for as long as the link file says.
TEST_P(AModbusLinkFile, GivesThePollItsTimeoutAndPeriod)
{
    const PollCase& c = GetParam();
    base.write("Parameter/Link.ini", std::string("[Link]\nUrl=modbus://plc:502\n") + c.lines);
    ASSERT_TRUE(readLinkFile(paths, settings, problems));
    EXPECT_EQ(settings.responseTimeout, std::chrono::milliseconds(c.responseTimeout));
    EXPECT_EQ(settings.pollPeriod, std::chrono::milliseconds(c.poll));
    if (c.problem) {
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems.front(), c.problem);
    } else {
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    const modbus::PollerSettings poller = modbusPollerSettings(settings);
    EXPECT_EQ(poller.responseTimeout, std::chrono::milliseconds(c.responseTimeout));
    EXPECT_EQ(poller.period, std::chrono::milliseconds(c.poll));
    EXPECT_EQ(poller.connectTimeout, settings.connectTimeout) << "the connection's own timeout, not the request's";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AModbusLinkFile,
    ::testing::Values(PollCase{"Defaults", "", 1000, 500},
                      PollCase{"BothSet", "ResponseTimeoutMilliseconds=3000\nPollMilliseconds=2000\n", 3000, 2000},
                      PollCase{"TheBoundsThemselves", "ResponseTimeoutMilliseconds=100\nPollMilliseconds=100\n", 100,
                               100},
                      PollCase{"TheLongestResponseTimeout", "ResponseTimeoutMilliseconds=10000\n", 10000, 500},
                      PollCase{"AnHourBetweenPolls", "PollMilliseconds=3600000\n", 1000, 3600000},
                      PollCase{"ResponseTimeoutTooShort", "ResponseTimeoutMilliseconds=99\n", 1000, 500,
                               "Link file: ResponseTimeoutMilliseconds takes 100 to 10000, not '99'"},
                      PollCase{"ResponseTimeoutTooLong", "ResponseTimeoutMilliseconds=10001\n", 1000, 500,
                               "Link file: ResponseTimeoutMilliseconds takes 100 to 10000, not '10001'"},
                      PollCase{"ResponseTimeoutNoNumber", "ResponseTimeoutMilliseconds=slow\n", 1000, 500,
                               "Link file: ResponseTimeoutMilliseconds takes 100 to 10000, not 'slow'"},
                      PollCase{"PollTooOften", "PollMilliseconds=50\n", 1000, 500,
                               "Link file: PollMilliseconds takes 100 or more, not '50'"},
                      PollCase{"PollNegative", "PollMilliseconds=-500\n", 1000, 500,
                               "Link file: PollMilliseconds takes 100 or more, not '-500'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AClientId, IsMadeUniqueAndTopicSafe)
{
    LinkSettings s;
    const std::string made = s.effectiveClientId("tool");
    EXPECT_TRUE(made.starts_with("dravon38-tool-")) << made;
    EXPECT_TRUE(made.ends_with("-" + std::to_string(::getpid()))) << made;
    s.clientId = "panel #1/a";
    EXPECT_EQ(s.effectiveClientId(), "panel__1_a");
}

class APasswordFile : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::string write(const std::string& content, mode_t mode)
    {
        const auto p = folder.write("pw", content);
        ::chmod(p.c_str(), mode);
        return p.string();
    }
    std::string refusal(const std::string& path)
    {
        try {
            readSecretFile(path);
        } catch (const PlatformError& e) {
            return e.description();
        }
        return "not refused";
    }
};

TEST_F(APasswordFile, GivesItsFirstLine)
{
    EXPECT_EQ(readSecretFile(write("s3cret\r\nsecond line\n", 0600)), "s3cret");
    EXPECT_EQ(readSecretFile(write("s3cret", 0640)), "s3cret") << "a group of the panel's may read it";
}

TEST_F(APasswordFile, ThatEveryoneCanReadIsRefusedWithoutShowingIt)
{
    const std::string why = refusal(write("s3cret\n", 0644));
    EXPECT_NE(why.find("every user"), std::string::npos) << why;
    try {
        readSecretFile(write("s3cret\n", 0644));
    } catch (const LinkRefused& e) {
        EXPECT_EQ(e.detail("Parameter\\Link.pw"), "Parameter\\Link.pw can be read or written by every user")
            << "the screen's line, without the advice";
    }
    EXPECT_EQ(why.find("s3cret"), std::string::npos) << "the secret is never in a message";
    EXPECT_NE(refusal(write("\nafter an empty line", 0600)).find("no password"), std::string::npos);
    EXPECT_NE(refusal((folder.path() / "missing").string()).find("can not be read"), std::string::npos);
    EXPECT_NE(refusal(folder.path().string()).find("not a regular file"), std::string::npos);
    EXPECT_NE(refusal(write(std::string(5000, 'p'), 0600)).find("larger than"), std::string::npos);
}

TEST_F(APasswordFile, ReachesTheSessionAndNothingElse)
{
    LinkSettings s;
    s.url = LinkUrl{"mqtt", "broker", 1883};
    s.user = "panel";
    s.passwordFile = write("s3cret\n", 0600);
    const MqttSessionSettings m = mqttSessionSettings(s, "panel");
    EXPECT_EQ(m.endpoint.password, "s3cret");
    EXPECT_EQ(m.endpoint.user, "panel");
    EXPECT_FALSE(m.endpoint.tls);
    const auto link = makeMachineLink(s, nullptr);
    EXPECT_EQ(link->describe(), "mqtt://broker:1883, prefix dravon38");
    s.passwordFile = write("s3cret\n", 0604);
    EXPECT_THROW(makeMachineLink(s, nullptr), PlatformError);
    s.passwordFile = write("s3cret\n", 0600);
    s.user.clear();
    EXPECT_EQ(settingsProblem(s), "a password file needs the User it belongs to") << "never dropped unnoticed";
}

} // namespace
} // namespace dravon38
