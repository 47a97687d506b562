// Why the link is down, as the panel's side of it tells, against peers of the
// test's own: a broker that checks passwords, one over TLS with a certificate
// of its own CA, a listener that never answers, a port nobody listens on.
#include "platform/link/mqtt/MqttLink.h"

#include "platform/LinkReasons.h"
#include "platform/link/LinkErrors.h"

#include "support/CollectedReports.h"
#include "support/Processes.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <mutex>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

using Reports = test::CollectedReports;

// Says what SetUp starts, and nothing about how the link connects; that is set apart by the other
// fields of an attempt.
enum class Peer {
    PasswordBroker, // takes user "panel" with password "s3cret"
    TlsBroker,      // its certificate for 127.0.0.1 signed by the test's CA
    SilentListener, // takes the connection, never says a word
    ClosedPort,     // nobody listens
};

struct Attempt {
    const char* name;
    Peer peer;
    // The link's side only. It may disagree with the peer on purpose, as in TlsToAPlainBroker and
    // PlainToATlsBroker.
    bool tls;
    const char* user; // with the password that follows
    const char* password;
    bool strangerCa; // trusts a CA that did not sign the broker's certificate
    const char* host;
    // MachineOffline marks the rows where connecting works: the link got through to the broker,
    // and only the machine, which no test here starts, is missing.
    LinkProblem problem;
    const char* said; // part of the reason for the log
};

void PrintTo(const Attempt& a, std::ostream* os)
{
    *os << a.name;
}

class AnAttempt : public ::testing::TestWithParam<Attempt> {
protected:
    // Runs before the test body, so the port is known by the time settings() is called.
    void SetUp() override
    {
        const Attempt& a = GetParam();
        // The link needs a CA file whenever it speaks TLS, even to a peer that has no certificate,
        // as in SilentListenerOverTls. A TLS broker needs its files even when the link speaks
        // plain. Both sets are made in either case, so settings() can choose between them freely.
        if (a.tls || a.peer == Peer::TlsBroker) {
            ASSERT_TRUE(test::makeCertificates(certificates.path(), "dravon38-test-ca"));
            ASSERT_TRUE(test::makeCertificates(stranger.path(), "some-other-ca"));
        }
        switch (a.peer) {
        case Peer::PasswordBroker: {
            // The file has to exist before the broker starts, because the broker is handed its
            // path in its configuration.
            const auto passwords = folder.path() / "passwords";
            ASSERT_TRUE(test::makeBrokerPasswordFile(passwords, "panel", "s3cret"));
            broker.emplace("password_file " + passwords.string() + "\n");
            port = broker->port();
            break;
        }
        case Peer::TlsBroker: {
            // The broker gets its certificate from the first set. A link given the stranger's CA
            // therefore meets a certificate that its CA did not sign.
            const auto file = [&](const char* name) { return (certificates.path() / name).string(); };
            broker.emplace("cafile " + file("ca.pem") + "\ncertfile " + file("server.pem") + "\nkeyfile " +
                           file("server.key") + "\n");
            port = broker->port();
            break;
        }
        case Peer::SilentListener:
            listener.emplace();
            port = listener->port();
            break;
        case Peer::ClosedPort:
            // Nothing is started on this port, so a connection to it is turned away at once
            // instead of timing out.
            port = test::freeLoopbackPort();
            break;
        }
    }

    MqttLinkSettings settings() const
    {
        const Attempt& a = GetParam();
        MqttLinkSettings s;
        s.session.endpoint.host = a.host;
        s.session.endpoint.port = port;
        s.session.endpoint.tls = a.tls;
        if (a.tls)
            s.session.endpoint.caFile = ((a.strangerCa ? stranger : certificates).path() / "ca.pem").string();
        s.session.endpoint.user = a.user;
        s.session.endpoint.password = a.password;
        s.session.clientId = "panel-under-test";
        // This value shows up in the expected text: 500 ms is told as "0.5 s" in the
        // SilentListener rows, so the two have to change together.
        s.session.connectTimeout = 500ms;
        // Short retries leave room for several attempts within the 10 s the test waits, should the
        // first one end with another problem.
        s.session.firstRetry = 50ms;
        s.session.maxRetry = 200ms;
        return s;
    }

    // Members are destroyed in reverse order, so the broker and the listener are gone before the
    // folders that hold their files.
    test::TempFolder folder, certificates, stranger;
    // Optional, because each row starts at most one of the two, and the broker needs a
    // configuration that is known only in SetUp.
    std::optional<test::Broker> broker;
    std::optional<test::SilentListener> listener;
    int port = 0;
};

TEST_P(AnAttempt, SaysWhyTheLinkIsDown)
{
    const Attempt& a = GetParam();
    // Declared before the link, which keeps a pointer to it while it runs.
    Reports reports;
    MqttLink link(settings(), &reports);
    link.start();
    // Waits for the expected problem and not just for a link that is down, as the link is not up
    // before its first attempt either. On a timeout the message shows the problem it had instead.
    ASSERT_TRUE(waitFor([&] { return link.cache().link().problem == a.problem; }, 10s))
        << linkProblemName(link.cache().link().problem) << ": " << link.cache().link().reason << "\n"
        << reports.all();
    // Taken once, so the checks below look at one status even while the link goes on retrying.
    const LinkStatus status = link.cache().link();
    EXPECT_FALSE(status.up);
    EXPECT_NE(status.reason.find(a.said), std::string::npos) << status.reason;
    // Has its use in the rows that send this very password, UnknownUser and
    // RightPasswordReachesTheBroker.
    EXPECT_EQ(status.reason.find("s3cret"), std::string::npos) << "never the password";
    // A link that reached the broker is only waiting for the machine, and these rows make no
    // demand on the log. In the others the report may arrive after the cache has changed, hence
    // the second wait.
    if (a.problem != LinkProblem::MachineOffline) {
        ASSERT_TRUE(waitFor([&] { return !reports.all().empty(); }));
        // The space after the number keeps the code from matching the beginning of a longer one.
        EXPECT_NE(reports.all().find(std::to_string(linkError::LinkLost) + " "), std::string::npos) << reports.all();
        EXPECT_NE(reports.all().find(a.said), std::string::npos) << "the log has it too: " << reports.all();
    }
    link.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, AnAttempt,
    ::testing::Values(Attempt{"WrongPassword", Peer::PasswordBroker, false, "panel", "wrong", false, "127.0.0.1",
                              LinkProblem::NotAuthorized, "not authorised"},
                      Attempt{"UnknownUser", Peer::PasswordBroker, false, "nobody", "s3cret", false, "127.0.0.1",
                              LinkProblem::NotAuthorized, "not authorised"},
                      Attempt{"RightPasswordReachesTheBroker", Peer::PasswordBroker, false, "panel", "s3cret", false,
                              "127.0.0.1", LinkProblem::MachineOffline, "waiting for the machine's status"},
                      Attempt{"CaThatDidNotSignTheBrokersCertificate", Peer::TlsBroker, true, "", "", true, "127.0.0.1",
                              LinkProblem::CertificateNotTrusted, "not signed by the configured CA"},
                      Attempt{"CertificateMadeOutForAnotherHost", Peer::TlsBroker, true, "", "", false, "localhost",
                              LinkProblem::TlsFailed, "not made out for localhost"},
                      Attempt{"TlsToAPlainBroker", Peer::PasswordBroker, true, "", "", false, "127.0.0.1",
                              LinkProblem::TlsFailed, "TLS handshake"},
                      Attempt{"PlainToATlsBroker", Peer::TlsBroker, false, "", "", false, "127.0.0.1",
                              LinkProblem::NoAnswer, "accepted the connection but closed it without an answer"},
                      Attempt{"RightCaReachesTheBroker", Peer::TlsBroker, true, "", "", false, "127.0.0.1",
                              LinkProblem::MachineOffline, "waiting for the machine's status"},
                      Attempt{"SilentListener", Peer::SilentListener, false, "", "", false, "127.0.0.1",
                              LinkProblem::NoAnswer, "accepted the connection but did not answer within 0.5 s"},
                      Attempt{"SilentListenerOverTls", Peer::SilentListener, true, "", "", false, "127.0.0.1",
                              LinkProblem::NoAnswer, "accepted the connection but did not answer within 0.5 s"},
                      Attempt{"ClosedPort", Peer::ClosedPort, false, "", "", false, "127.0.0.1",
                              LinkProblem::Unreachable, "can not be reached: Connection refused"},
                      Attempt{"UnknownHost", Peer::ClosedPort, false, "", "", false, "no-such-broker.invalid",
                              LinkProblem::Unreachable, "its name 'no-such-broker.invalid' is not known"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38
