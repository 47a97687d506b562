/*
 * Turns the codes of libmosquitto and OpenSSL into a LinkProblem plus a line for the log. Both
 * functions work the same way: a switch picks the problem by the kind of code, and the library's
 * own wording is added where it has some to offer. Neither keeps state or touches the connection.
 */
#include "platform/link/mqtt/MqttFailures.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <openssl/x509_vfy.h>

namespace dravon38::mqtt {

Failure refusedConnect(int code)
{
    // The two protocol versions number their refusals in separate ranges, so the code alone tells
    // which library table explains it: 5 goes to mosquitto_connack_string, 135 to
    // mosquitto_reason_string. For the same reason one switch can hold the constants of both.
    const bool v5 = code >= 128;
    const std::string said = v5 ? mosquitto_reason_string(code) : mosquitto_connack_string(code);
    const std::string why = "the broker refused the connection: " + said;
    switch (code) {
    case CONNACK_REFUSED_BAD_USERNAME_PASSWORD:
    case CONNACK_REFUSED_NOT_AUTHORIZED:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
    case MQTT_RC_NOT_AUTHORIZED:
    case MQTT_RC_BANNED:
    case MQTT_RC_BAD_AUTHENTICATION_METHOD:
        return {LinkProblem::NotAuthorized, why + " (check User and the password file)"};
    case CONNACK_REFUSED_SERVER_UNAVAILABLE:
    case MQTT_RC_SERVER_UNAVAILABLE:
    case MQTT_RC_SERVER_BUSY:
        return {LinkProblem::Unreachable, why};
    default:
        return {LinkProblem::Refused, why};
    }
}

Failure tlsFailure(long verifyResult, const std::string& hostNotNamed)
{
    switch (verifyResult) {
    case X509_V_OK:
        return {LinkProblem::TlsFailed, "the TLS handshake with the broker failed"};
    // No chain from the broker's certificate to a CA of CaFile (or of the
    // system, without one), or a signature in it that does not hold.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return {LinkProblem::CertificateNotTrusted,
                std::string("the broker's certificate is not signed by the configured CA: ") +
                    X509_verify_cert_error_string(verifyResult)};
    default:
        // The untrusted chain cases above come first, so a missing host name is mentioned only for
        // a certificate that failed for some other reason. It then takes precedence over OpenSSL's
        // text.
        if (!hostNotNamed.empty())
            return {LinkProblem::TlsFailed, "the broker's certificate is not made out for " + hostNotNamed};
        return {LinkProblem::TlsFailed, std::string("the broker's certificate was not accepted: ") +
                                            X509_verify_cert_error_string(verifyResult)};
    }
}

} // namespace dravon38::mqtt
