// The entries of the CryptoAPI-like layer as one set of function
// addresses, which the Windows-style provider's run-time table is filled
// from (crypto/shared/provider/mscrypto/mscrypto_api.h). Tests hand that
// table a set with an entry missing.
//
// The library crypto_cryptoapi (crypto/shared/cryptoapi/) holds the CryptoAPI-like layer over
// OpenSSL: provider contexts, AES-256 keys with IV and chaining, random bytes, certificate
// contexts, a last error per thread.
#pragma once

#include "crypto/shared/cryptoapi/aes_keys.h"
#include "crypto/shared/cryptoapi/certificates.h"
#include "crypto/shared/cryptoapi/last_error.h"
#include "crypto/shared/cryptoapi/public_keys.h"

namespace Crypto::CryptoApi {

struct FunctionSet {
  decltype(&CryptoApi::acquireContext) acquireContext;
  decltype(&CryptoApi::releaseContext) releaseContext;
  decltype(&CryptoApi::importAes256Key) importAes256Key;
  decltype(&CryptoApi::duplicateKey) duplicateKey;
  decltype(&CryptoApi::destroyKey) destroyKey;
  decltype(&CryptoApi::setKeyIV) setKeyIV;
  decltype(&CryptoApi::setKeyPadding) setKeyPadding;
  decltype(&CryptoApi::encrypt) encrypt;
  decltype(&CryptoApi::decrypt) decrypt;
  decltype(&CryptoApi::generateRandom) generateRandom;
  decltype(&CryptoApi::createCertificateContext) createCertificateContext;
  decltype(&CryptoApi::freeCertificateContext) freeCertificateContext;
  decltype(&CryptoApi::certificateEncoded) certificateEncoded;
  decltype(&CryptoApi::certificateName) certificateName;
  decltype(&CryptoApi::certificateDnsName) certificateDnsName;
  decltype(&CryptoApi::importPublicKey) importPublicKey;
  decltype(&CryptoApi::destroyPublicKey) destroyPublicKey;
  decltype(&CryptoApi::publicKeyAlgorithm) publicKeyAlgorithm;
  decltype(&CryptoApi::publicKeyLength) publicKeyLength;
  decltype(&CryptoApi::createHash) createHash;
  decltype(&CryptoApi::hashData) hashData;
  decltype(&CryptoApi::destroyHash) destroyHash;
  decltype(&CryptoApi::verifySignature) verifySignature;
  decltype(&CryptoApi::lastError) lastError;
  decltype(&CryptoApi::errorText) errorText;
};

// This layer's entries; all null when OpenSSL cannot be loaded (loading it
// is the first thing the call does, once for the process).
const FunctionSet& functions() noexcept;

}  // namespace Crypto::CryptoApi
