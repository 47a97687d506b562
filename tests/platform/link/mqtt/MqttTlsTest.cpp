// The link over TLS: a broker of the test's own with a certificate made for
// the test by its own CA. Both sides of the contract connect and talk; a link
// that does not trust the broker's CA never connects and says why.
#include "platform/link/LinkVariables.h"
#include "platform/link/mqtt/MqttLink.h"
#include "platform/link/mqtt/MqttMachineEndpoint.h"

#include "support/CollectedReports.h"
#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

using Reports = test::CollectedReports;

// The machine's side in its smallest form: one variable, "sp", which starts at 600 and takes
// whatever is written to it.
class OneValue : public ServedMachine {
public:
    void everything(const Serve& serve) override { serve("sp", Variant(std::int16_t{600})); }
    // The name is ignored, as there is only one variable. Serving the value publishes it, which is
    // how the panel gets to read it back; returning nullopt accepts the write.
    std::optional<std::string> write(std::string_view, const Variant& value, const Serve& serve) override
    {
        serve("sp", value);
        return std::nullopt;
    }
};

class ALinkOverTls : public ::testing::Test {
protected:
    test::TempFolder certificates;
    test::TempFolder stranger;
    // A pointer, because the broker can start only once SetUp has made its certificate files.
    // Declared after the folders, so it is destroyed before them.
    std::unique_ptr<test::Broker> broker;

    void SetUp() override
    {
        ASSERT_TRUE(test::makeCertificates(certificates.path(), "dravon38-test-ca"));
        ASSERT_TRUE(test::makeCertificates(stranger.path(), "some-other-ca"));
        const auto file = [&](const char* name) { return (certificates.path() / name).string(); };
        broker = std::make_unique<test::Broker>("cafile " + file("ca.pem") + "\ncertfile " + file("server.pem") +
                                                "\nkeyfile " + file("server.key") + "\n");
    }
    // Used for both ends of the link. The ids must differ: a broker drops a client when another
    // one connects with the same id.
    MqttSessionSettings session(const std::string& ca, const std::string& id) const
    {
        MqttSessionSettings s;
        s.endpoint.port = broker->port();
        s.endpoint.tls = true;
        s.endpoint.caFile = ca;
        s.clientId = id;
        s.firstRetry = 50ms;
        s.maxRetry = 200ms;
        return s;
    }
};

TEST_F(ALinkOverTls, CarriesValuesAndWritesBothWays)
{
    // Declared before the endpoint, which calls it for as long as it runs.
    OneValue machine;
    MqttMachineEndpoint endpoint(session((certificates.path() / "ca.pem").string(), "machine"), "dravon38", machine,
                                 nullptr);
    endpoint.start();
    MqttLinkSettings s;
    s.session = session((certificates.path() / "ca.pem").string(), "panel");
    Reports reports;
    auto link = std::make_shared<MqttLink>(s, &reports);
    LinkVariables variables(link);
    link->start();
    // A good value proves the whole path: both handshakes, the machine online and its value
    // delivered.
    ASSERT_TRUE(waitFor([&] { return link->cache().state("sp") == ValueState::Good; })) << reports.all();
    variables.VariableSchreiben("sp", Variant(std::int16_t{650}));
    // The accepted write and the published value are separate messages, so the new value may come
    // a little after the call returns.
    ASSERT_TRUE(waitFor([&] { return variables.VariableLesen("sp") == Variant(std::int16_t{650}); }));
    EXPECT_EQ(reports.all(), "");
}

TEST_F(ALinkOverTls, NeverConnectsToABrokerItsCaDidNotSign)
{
    MqttLinkSettings s;
    // The same settings as in the test above but for the CA, so a failure can come from nothing
    // else.
    s.session = session((stranger.path() / "ca.pem").string(), "panel");
    Reports reports;
    MqttLink link(s, &reports);
    link.start();
    ASSERT_TRUE(waitFor([&] { return !reports.all().empty(); })) << "the failure is reported";
    EXPECT_NE(reports.all().find("down"), std::string::npos) << reports.all();
    // A link that gets through to the broker gives waiting for the machine as its reason. Its
    // absence shows that the connection was stopped earlier.
    EXPECT_EQ(link.cache().link().reason.find("waiting for the machine"), std::string::npos)
        << "it never got as far as the broker: " << link.cache().link().reason;
}

} // namespace
} // namespace dravon38
