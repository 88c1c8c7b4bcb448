// The error codes of the crypto layer (codes from 300004).
//
// Seven errors have error definitions: one getter per definition, named like
// it, in namespace Crypto; each builds its record on first use and links it
// into the process-wide list of definitions (zqt/base/error_definition.h).
// The other crypto codes have no record of their own: the exception classes
// of crypto/shared/common/exception.h carry them with the raise site's
// message. Parameters named in a template (such as $ErrorText$) are added by
// the raise site.
#pragma once

#include <cstdint>

#include "zqt/base/error_definition.h"

namespace Crypto {

// clang-format off
ZQTC_ERROR_DEFINITION(ErrorMSCryptoAPINotAvailable,     300004, "MS Crypto API is not available")
ZQTC_ERROR_DEFINITION(ErrorRerureDavizaLibNotAvailable, 300005, "Tessan crypto lib is not available: $ErrorText$")
ZQTC_ERROR_DEFINITION(ErrorX509StoreNameUnknown,        300006, "Cannot create certificate store")
ZQTC_ERROR_DEFINITION(ErrorSSLCreateContext,            300010, "Cannot create SSL context: $ErrorText$")
ZQTC_ERROR_DEFINITION(ErrorSSLCreateEngine,             300012, "Cannot create SSL engine: $ErrorText$")
ZQTC_ERROR_DEFINITION(ErrorSSLHandshake,                300013, "SSL handshake failed: $ErrorText$")
ZQTC_ERROR_DEFINITION(ErrorSSLCertificateValidation,    300015, "SSL certificate validation failed: $ErrorText$")
// clang-format on

// The numeric codes without a definition record.
namespace ErrorCode {
inline constexpr std::int32_t CRYPTO_LIB_INVALID = 300005;  // CryptoLibInvalidException
inline constexpr std::int32_t NOT_INITIALIZED = 301101;     // InitializationException
inline constexpr std::int32_t CERTIFICATE_DEFINITION_INVALID = 301116;
inline constexpr std::int32_t SET_OWN_CERTIFICATE = 301119;
inline constexpr std::int32_t SET_OWN_CERTIFICATE_MISSING_CERTIFICATE = 301120;
inline constexpr std::int32_t SET_OWN_CERTIFICATE_INCOMPLETE_CHAIN = 301121;
inline constexpr std::int32_t SET_OWN_CERTIFICATE_INVALID_CHAIN = 301122;
inline constexpr std::int32_t SET_OWN_CERTIFICATE_DANGLING_CERTIFICATES = 301123;
inline constexpr std::int32_t MISSING_PRIVATE_KEY = 301136;
// "The RSA Encryption failed." and TLS write failures.
inline constexpr std::int32_t RSA_ENCRYPTION = 301141;
// "The RSA Decryption failed." and TLS read failures.
inline constexpr std::int32_t RSA_DECRYPTION = 301142;
inline constexpr std::int32_t RSA_KEYPAIR_GENERATION = 301170;
inline constexpr std::int32_t RSA_PUBLIC_KEY_EXPORT = 301171;
inline constexpr std::int32_t RSA_PRIVATE_KEY_EXPORT = 301172;
inline constexpr std::int32_t RSA_PUBLIC_KEY_IMPORT = 301173;
inline constexpr std::int32_t RSA_PRIVATE_KEY_IMPORT = 301174;
inline constexpr std::int32_t RSA_KEYPAIR_VALIDATION = 301175;
}  // namespace ErrorCode

}  // namespace Crypto
