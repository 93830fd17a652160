// The certificate check of a TLS connection: the system's authorities by default, or one
// certificate the user trusted by its SHA-256 fingerprint, the only one then accepted.
#pragma once

#include <string>

namespace zor {

struct CertificatePin {
    std::string trusted; // "AB:CD:…"; empty: the system's authorities decide
    // Filled in by the check:
    std::string seen;     // the fingerprint of the last leaf certificate shown
    bool unknown = false; // no authority vouched for it (and none was trusted)
    bool changed = false; // it is not the trusted one
};

// Installs the check into libcurl's OpenSSL context; for CURLOPT_SSL_CTX_FUNCTION with the
// pin as CURLOPT_SSL_CTX_DATA. It covers every connection of a transfer, FTPS data ones too.
int InstallCertificateCheck(void* curl, void* sslContext, void* pin);

} // namespace zor
