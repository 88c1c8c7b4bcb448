#include "crypto/shared/provider/derive_pbkdf2.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/pbkdf2.h"
#include "crypto/shared/provider/provider.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {

void derivePBKDF2HMACSHA256(const zqtc::basic_string<char>& password, const Buffer& salt,
                            std::uint64_t outputLength, std::uint64_t iterations, Buffer& output) {
  Provider* provider = Provider::getConfiguredInstance();
  if (provider != nullptr && provider->isAvailable()) {
    try {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "Using VCX PBKDF2 implementation";
      provider->deriveKeyPBKDF2(password, salt, outputLength, iterations, output);
      return;
    } catch (const zqtc::runtime_error& e) {
      // The provider lacks the derivation or refuses the input: the
      // in-house one answers instead.
      e.caught();
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "PBKDF2 not available";
    }
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "Using own PBKDF2 implementation";
  Primitive::PBKDF2HMACSHA256::derive(password, salt, outputLength, iterations, output);
}

}  // namespace Crypto::Provider
