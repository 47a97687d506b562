#pragma once

#include <dravon38/ValueState.h>

#include <string>

// Why an attempt to reach an MQTT broker failed, for the operator and for the
// log, from what libmosquitto and OpenSSL said of it.
namespace dravon38::mqtt {

struct Failure {
    LinkProblem problem = LinkProblem::Lost;
    std::string why; // English, for the log: what failed and the library's word for it, never a secret
};

// The broker answered our CONNECT with a refusal: an MQTT 3.1.1 return code
// (1 to 5) or an MQTT 5 reason code (128 and up). A refused user name or
// password (4, 5; 134, 135) is NotAuthorized; a broker that says it is not
// available (3; 136, 137) Unreachable; every other refusal says what the broker
// refused of our settings (Refused).
Failure refusedConnect(int code);

// The TLS handshake failed. verifyResult is OpenSSL's verification result for
// the broker's certificate (SSL_get_verify_result; X509_V_OK when the
// certificate was never the matter). A chain that ends at no CA we trust, or
// a certificate its issuer did not sign, is CertificateNotTrusted; anything
// else (expired, made out for another host, no TLS on the other side) is
// TlsFailed. hostNotNamed: the host we asked for, when the certificate does
// not name it; empty when it does or was not seen.
Failure tlsFailure(long verifyResult, const std::string& hostNotNamed = {});

} // namespace dravon38::mqtt
