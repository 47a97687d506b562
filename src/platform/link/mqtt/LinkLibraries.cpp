// The MQTT link's libraries, loaded when a link first uses them. A panel
// that runs the embedded machine, or a Modbus link, never loads libmosquitto
// nor, with it, OpenSSL: their loading and relocation is a good part of a
// panel's start-up, and their pages of its memory. The functions the link
// calls are defined here with the libraries' own signatures and forward to
// the library, loaded on the first call; without the library each answers
// as the library does for a call it cannot carry out, and says why.
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <string>

namespace {

// A library by its run-time name, loaded once; nullptr when it cannot be.
void* library(const char* name, std::string& why)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = std::string(name) + " cannot be loaded: " + (e ? e : "unknown reason");
    }
    return handle;
}

struct Loaded {
    explicit Loaded(const char* name) : handle(library(name, why)) {}
    void* handle;
    std::string why;
};

Loaded& mosquittoLibrary()
{
    static Loaded l("libmosquitto.so.1");
    return l;
}

Loaded& sslLibrary()
{
    static Loaded l("libssl.so.3");
    return l;
}

Loaded& cryptoLibrary()
{
    static Loaded l("libcrypto.so.3");
    return l;
}

template <class F> F symbol(Loaded& from, const char* name)
{
    return from.handle ? reinterpret_cast<F>(dlsym(from.handle, name)) : nullptr;
}

} // namespace

// The function of the library named like the one it stands in, resolved once.
#define DRAVON38_FORWARD(library, name) static const auto forward = symbol<decltype(&::name)>(library(), #name)

extern "C" {

int mosquitto_lib_init(void)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_lib_init);
    return forward ? forward() : MOSQ_ERR_NOT_SUPPORTED;
}

struct mosquitto* mosquitto_new(const char* id, bool clean_session, void* obj)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_new);
    return forward ? forward(id, clean_session, obj) : nullptr;
}

void mosquitto_destroy(struct mosquitto* mosq)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_destroy);
    if (forward)
        forward(mosq);
}

int mosquitto_connect_async(struct mosquitto* mosq, const char* host, int port, int keepalive)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_connect_async);
    return forward ? forward(mosq, host, port, keepalive) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_disconnect(struct mosquitto* mosq)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_disconnect);
    return forward ? forward(mosq) : MOSQ_ERR_NOT_SUPPORTED;
}

void mosquitto_connect_callback_set(struct mosquitto* mosq, void (*on_connect)(struct mosquitto*, void*, int))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_connect_callback_set);
    if (forward)
        forward(mosq, on_connect);
}

void mosquitto_disconnect_callback_set(struct mosquitto* mosq, void (*on_disconnect)(struct mosquitto*, void*, int))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_disconnect_callback_set);
    if (forward)
        forward(mosq, on_disconnect);
}

void mosquitto_publish_callback_set(struct mosquitto* mosq, void (*on_publish)(struct mosquitto*, void*, int))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_publish_callback_set);
    if (forward)
        forward(mosq, on_publish);
}

void mosquitto_message_callback_set(struct mosquitto* mosq,
                                    void (*on_message)(struct mosquitto*, void*, const struct mosquitto_message*))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_message_callback_set);
    if (forward)
        forward(mosq, on_message);
}

void mosquitto_log_callback_set(struct mosquitto* mosq, void (*on_log)(struct mosquitto*, void*, int, const char*))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_log_callback_set);
    if (forward)
        forward(mosq, on_log);
}

int mosquitto_int_option(struct mosquitto* mosq, enum mosq_opt_t option, int value)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_int_option);
    return forward ? forward(mosq, option, value) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_loop(struct mosquitto* mosq, int timeout, int max_packets)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_loop);
    return forward ? forward(mosq, timeout, max_packets) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_publish(struct mosquitto* mosq, int* mid, const char* topic, int payloadlen, const void* payload, int qos,
                      bool retain)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_publish);
    return forward ? forward(mosq, mid, topic, payloadlen, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_subscribe(struct mosquitto* mosq, int* mid, const char* sub, int qos)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_subscribe);
    return forward ? forward(mosq, mid, sub, qos) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_will_set(struct mosquitto* mosq, const char* topic, int payloadlen, const void* payload, int qos,
                       bool retain)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_will_set);
    return forward ? forward(mosq, topic, payloadlen, payload, qos, retain) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_username_pw_set(struct mosquitto* mosq, const char* username, const char* password)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_username_pw_set);
    return forward ? forward(mosq, username, password) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_tls_set(struct mosquitto* mosq, const char* cafile, const char* capath, const char* certfile,
                      const char* keyfile, int (*pw_callback)(char* buf, int size, int rwflag, void* userdata))
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_tls_set);
    return forward ? forward(mosq, cafile, capath, certfile, keyfile, pw_callback) : MOSQ_ERR_NOT_SUPPORTED;
}

int mosquitto_socket(struct mosquitto* mosq)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_socket);
    return forward ? forward(mosq) : -1;
}

bool mosquitto_want_write(struct mosquitto* mosq)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_want_write);
    return forward ? forward(mosq) : false;
}

void* mosquitto_ssl_get(struct mosquitto* mosq)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_ssl_get);
    return forward ? forward(mosq) : nullptr;
}

const char* mosquitto_strerror(int mosq_errno)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_strerror);
    // Without the library, why it is missing is the reason of every failure.
    return forward ? forward(mosq_errno) : mosquittoLibrary().why.c_str();
}

const char* mosquitto_connack_string(int connack_code)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_connack_string);
    return forward ? forward(connack_code) : mosquittoLibrary().why.c_str();
}

const char* mosquitto_reason_string(int reason_code)
{
    DRAVON38_FORWARD(mosquittoLibrary, mosquitto_reason_string);
    return forward ? forward(reason_code) : mosquittoLibrary().why.c_str();
}

// What the link asks OpenSSL of a TLS session that libmosquitto has set up,
// and so has loaded OpenSSL for.

long SSL_get_verify_result(const SSL* ssl)
{
    DRAVON38_FORWARD(sslLibrary, SSL_get_verify_result);
    return forward ? forward(ssl) : X509_V_ERR_UNSPECIFIED;
}

STACK_OF(X509) * SSL_get_peer_cert_chain(const SSL* s)
{
    DRAVON38_FORWARD(sslLibrary, SSL_get_peer_cert_chain);
    return forward ? forward(s) : nullptr;
}

const char* X509_verify_cert_error_string(long n)
{
    DRAVON38_FORWARD(cryptoLibrary, X509_verify_cert_error_string);
    return forward ? forward(n) : cryptoLibrary().why.c_str();
}

int X509_check_host(X509* x, const char* chk, size_t chklen, unsigned int flags, char** peername)
{
    DRAVON38_FORWARD(cryptoLibrary, X509_check_host);
    return forward ? forward(x, chk, chklen, flags, peername) : -1;
}

int X509_check_ip_asc(X509* x, const char* address, unsigned int flags)
{
    DRAVON38_FORWARD(cryptoLibrary, X509_check_ip_asc);
    return forward ? forward(x, address, flags) : -1;
}

int OPENSSL_sk_num(const OPENSSL_STACK* st)
{
    DRAVON38_FORWARD(cryptoLibrary, OPENSSL_sk_num);
    return forward ? forward(st) : -1;
}

void* OPENSSL_sk_value(const OPENSSL_STACK* st, int i)
{
    DRAVON38_FORWARD(cryptoLibrary, OPENSSL_sk_value);
    return forward ? forward(st, i) : nullptr;
}

} // extern "C"
