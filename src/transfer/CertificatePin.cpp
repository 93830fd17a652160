/*
 * Replaces OpenSSL's own certificate verification in libcurl's TLS context with a callback that
 * works from the caller's pin. With a trusted fingerprint set, the leaf certificate alone decides;
 * without one, the normal chain verification runs. Either way the callback writes what it saw into
 * the pin, which must therefore outlive the handshakes made with the context.
 */
#include "transfer/CertificatePin.h"

#include "core/TextUtil.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace zor {
namespace {

std::string FingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &size) != 1) {
        return {};
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    // Two hex digits a byte, high half first, with colons between: 0x3A gives "3A", and the 32
    // bytes of SHA-256 give 95 characters.
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) {
            text += ':';
        }
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

int CheckChain(X509_STORE_CTX* store, void* arg) {
    auto& pin = *static_cast<CertificatePin*>(arg);
    pin.seen = FingerprintOf(X509_STORE_CTX_get0_cert(store));
    if (!pin.trusted.empty()) {
        // The trusted certificate stands for the board's name too: self-signed ones seldom
        // name the host they serve.
        if (!pin.seen.empty() && EqualsNoCase(pin.seen, pin.trusted)) {
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
        pin.changed = true;
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        return 0;
    }
    if (X509_verify_cert(store) == 1) {
        return 1;
    }
    // X509_verify_cert has already left its reason in the store, so only the flag is added.
    pin.unknown = true;
    return 0;
}

} // namespace

int InstallCertificateCheck(void*, void* sslContext, void* pin) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    // A failed check ends the handshake, whatever libcurl's own peer setting.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, CheckChain, pin);
    return CURLE_OK;
}

} // namespace zor
