// Raising the TLS errors of the crypto layer (crypto_errors.h) with their
// ErrorText parameter: ErrorSSLCreateContext, ErrorSSLCreateEngine,
// ErrorSSLHandshake, ErrorSSLCertificateValidation.
#pragma once

#include <cstdint>

#include "zqt/base/error_definition.h"

namespace Crypto::SSL {

[[noreturn]] void raiseTlsError(const char* file, std::int32_t line,
                                const zqtc::error_definition& definition, const char* text);

}  // namespace Crypto::SSL
