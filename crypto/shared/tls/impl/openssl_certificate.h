// An OpenSSL certificate as a certificate of the Windows-style provider
// (its DER encoding in a context of the provider's table), for the code of
// that provider that meets OpenSSL's certificates: the TLS engine's peer,
// the system store's bundle.
#pragma once

#include <openssl/x509.h>

#include "crypto/shared/x509/certificate.h"

namespace Crypto::X509::MSCrypto {

// Empty when the table is not loaded or the certificate cannot be encoded.
Certificate::Handle certificateOf(::X509* x509, zqtc::allocator& a);

}  // namespace Crypto::X509::MSCrypto
