// What a broker's refusal and a failed TLS handshake mean for the operator:
// the MQTT codes and OpenSSL's verification results, one row each.
#include "platform/link/mqtt/MqttFailures.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

namespace dravon38::mqtt {
namespace {

// Each row is one test. The name becomes the test's suffix through the generator below, so it has
// to be unique within the suite and made of letters, digits and underscores, or GoogleTest rejects
// it.
struct Refusal {
    const char* name;
    int code;
    LinkProblem problem;
    const char* said; // part of the reason for the log
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class ARefusedConnect : public ::testing::TestWithParam<Refusal> {};

TEST_P(ARefusedConnect, IsNamedForTheOperatorAndTheLog)
{
    const Failure f = refusedConnect(GetParam().code);
    EXPECT_EQ(f.problem, GetParam().problem);
    // The lead-in is checked apart from the row's own words, so it has to be there for every code,
    // the unknown one included.
    EXPECT_NE(f.why.find("the broker refused the connection: "), std::string::npos) << f.why;
    EXPECT_NE(f.why.find(GetParam().said), std::string::npos) << f.why;
}

// Codes 1 to 5 are MQTT 3.1.1 return codes and those from 133 on are MQTT 5 reason codes. The
// ranges do not overlap, so one function can take both without being told the version: 5 and 135
// both end as NotAuthorized. 99 belongs to neither row group and falls back to Refused. The match
// is case-sensitive, which is why the two groups are spelled differently.
INSTANTIATE_TEST_SUITE_P(
    Codes, ARefusedConnect,
    ::testing::Values(Refusal{"BadUserNameOrPassword", 4, LinkProblem::NotAuthorized, "bad user name or password"},
                      Refusal{"NotAuthorised", 5, LinkProblem::NotAuthorized, "not authorised"},
                      Refusal{"ServerUnavailable", 3, LinkProblem::Unreachable, "broker unavailable"},
                      Refusal{"ProtocolVersion", 1, LinkProblem::Refused, "protocol"},
                      Refusal{"IdentifierRejected", 2, LinkProblem::Refused, "identifier rejected"},
                      Refusal{"V5BadUserNameOrPassword", 134, LinkProblem::NotAuthorized, "Bad User Name or Password"},
                      Refusal{"V5NotAuthorized", 135, LinkProblem::NotAuthorized, "Not authorized"},
                      Refusal{"V5Banned", 138, LinkProblem::NotAuthorized, "Banned"},
                      Refusal{"V5ServerBusy", 137, LinkProblem::Unreachable, "Server busy"},
                      Refusal{"V5ClientIdNotValid", 133, LinkProblem::Refused, "Client Identifier not valid"},
                      Refusal{"UnknownCode", 99, LinkProblem::Refused, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Handshake {
    const char* name;
    long verifyResult;
    // The host the certificate fails to name, for the rows where that plays a part.
    const char* hostNotNamed;
    LinkProblem problem;
    const char* said;
};

void PrintTo(const Handshake& c, std::ostream* os)
{
    *os << c.name;
}

class AFailedHandshake : public ::testing::TestWithParam<Handshake> {};

TEST_P(AFailedHandshake, TellsAnUntrustedCertificateFromOtherFailures)
{
    // Two inputs decide the result together, because OpenSSL's verification result alone does not
    // say which host was asked for.
    const Failure f = tlsFailure(GetParam().verifyResult, GetParam().hostNotNamed);
    EXPECT_EQ(f.problem, GetParam().problem) << f.why;
    EXPECT_NE(f.why.find(GetParam().said), std::string::npos) << f.why;
}

// The verification result is weighed before the host: UntrustedEvenForAnotherHost passes both an
// issuer error and broker.plant and must still come out as CertificateNotTrusted. An expired
// certificate is a TlsFailed, since its signer is not in question. X509_V_OK means verification
// found nothing wrong, so only the general handshake text is left to give.
INSTANTIATE_TEST_SUITE_P(
    VerifyResults, AFailedHandshake,
    ::testing::Values(
        Handshake{"SelfSignedCaInChain", X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "", LinkProblem::CertificateNotTrusted,
                  "not signed by the configured CA: self-signed certificate in certificate chain"},
        Handshake{"NoLocalIssuer", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "", LinkProblem::CertificateNotTrusted,
                  "unable to get local issuer certificate"},
        Handshake{"SelfSignedBroker", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "", LinkProblem::CertificateNotTrusted,
                  "self-signed certificate"},
        Handshake{"BadSignature", X509_V_ERR_CERT_SIGNATURE_FAILURE, "", LinkProblem::CertificateNotTrusted,
                  "signature failure"},
        Handshake{"UntrustedEvenForAnotherHost", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "broker.plant",
                  LinkProblem::CertificateNotTrusted, "configured CA"},
        Handshake{"Expired", X509_V_ERR_CERT_HAS_EXPIRED, "", LinkProblem::TlsFailed, "certificate has expired"},
        Handshake{"MadeOutForAnotherHost", X509_V_ERR_UNSPECIFIED, "broker.plant", LinkProblem::TlsFailed,
                  "not made out for broker.plant"},
        Handshake{"NotTheCertificate", X509_V_OK, "", LinkProblem::TlsFailed, "TLS handshake with the broker failed"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::mqtt
