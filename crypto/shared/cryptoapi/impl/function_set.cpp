#include "crypto/shared/cryptoapi/function_set.h"

#include "crypto/shared/openssl/openssl_entries.h"

namespace Crypto::CryptoApi {

const FunctionSet& functions() noexcept {
  static constexpr FunctionSet set = {
      &acquireContext,
      &releaseContext,
      &importAes256Key,
      &duplicateKey,
      &destroyKey,
      &setKeyIV,
      &setKeyPadding,
      &encrypt,
      &decrypt,
      &generateRandom,
      &createCertificateContext,
      &freeCertificateContext,
      &certificateEncoded,
      &certificateName,
      &certificateDnsName,
      &importPublicKey,
      &destroyPublicKey,
      &publicKeyAlgorithm,
      &publicKeyLength,
      &createHash,
      &hashData,
      &destroyHash,
      &verifySignature,
      &lastError,
      &errorText,
  };
  static constexpr FunctionSet none = {};
  // The layer runs on OpenSSL: where it cannot be loaded, the layer has no
  // entries, and a table filled from them stays unloaded.
  return OpenSsl::load() ? set : none;
}

}  // namespace Crypto::CryptoApi
