#include "crypto/shared/cryptoapi/function_set.h"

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
  return set;
}

}  // namespace Crypto::CryptoApi
