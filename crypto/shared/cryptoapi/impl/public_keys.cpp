#include "crypto/shared/cryptoapi/public_keys.h"

#include "crypto/shared/openssl/openssl_calls.h"

#include <algorithm>
#include <new>
#include <vector>

#include "crypto/shared/cryptoapi/impl/certificate_data.h"
#include "crypto/shared/cryptoapi/impl/provider_data.h"
#include "crypto/shared/cryptoapi/last_error.h"

namespace Crypto::CryptoApi {

struct PublicKeyData {
  ~PublicKeyData() {
    EVP_PKEY_free(key);
    marker = 0;
  }
  std::uint32_t marker;
  EVP_PKEY* key;  // a reference of its own
  std::uint32_t algorithm;
};

struct HashData {
  ~HashData() {
    EVP_MD_CTX_free(context);
    marker = 0;
  }
  std::uint32_t marker;
  EVP_MD_CTX* context;
  const EVP_MD* digest;
  bool finished;
};

namespace {

constexpr std::uint32_t kPublicKeyMarker = 0x43415055u;
constexpr std::uint32_t kHashMarker = 0x43414853u;

bool isKey(PublicKeyHandle key) noexcept {
  return key != nullptr && key->marker == kPublicKeyMarker;
}
bool isHash(HashHandle hash) noexcept { return hash != nullptr && hash->marker == kHashMarker; }

// The identifier a key of `key`'s type reports; 0 for a type it has none.
std::uint32_t algorithmOf(const EVP_PKEY* key) noexcept {
  if (EVP_PKEY_is_a(key, "RSA") == 1) return ALGORITHM_RSA_KEY_EXCHANGE;
  if (EVP_PKEY_is_a(key, "DSA") == 1) return ALGORITHM_DSS_SIGN;
  if (EVP_PKEY_is_a(key, "DH") == 1 || EVP_PKEY_is_a(key, "DHX") == 1) {
    return ALGORITHM_DH_STORE_AND_FORWARD;
  }
  if (EVP_PKEY_is_a(key, "EC") == 1) return ALGORITHM_ECDSA;
  return 0;
}

}  // namespace

bool importPublicKey(ProviderHandle provider, CertificateHandle certificate,
                     PublicKeyHandle& key) noexcept {
  key = nullptr;
  if (!isProvider(provider) || provider->kind != ProviderKind::Full || certificate == nullptr ||
      certificate->marker != kCertificateMarker) {
    return failWith(Error::InvalidHandle);
  }
  EVP_PKEY* publicKey = X509_get_pubkey(certificate->certificate);
  if (publicKey == nullptr) return failWith(Error::BadData);
  const std::uint32_t algorithm = algorithmOf(publicKey);
  if (algorithm == 0) {
    EVP_PKEY_free(publicKey);
    return failWith(Error::BadData);
  }
  auto* made = new (std::nothrow) PublicKeyData{kPublicKeyMarker, publicKey, algorithm};
  if (made == nullptr) {
    EVP_PKEY_free(publicKey);
    return failWith(Error::NoMemory);
  }
  key = made;
  return true;
}

bool destroyPublicKey(PublicKeyHandle key) noexcept {
  if (!isKey(key)) return failWith(Error::InvalidHandle);
  delete key;
  return true;
}

bool publicKeyAlgorithm(PublicKeyHandle key, std::uint32_t& algorithm) noexcept {
  if (!isKey(key)) return failWith(Error::InvalidHandle);
  algorithm = key->algorithm;
  return true;
}

bool publicKeyLength(PublicKeyHandle key, std::uint32_t& bits) noexcept {
  if (!isKey(key)) return failWith(Error::InvalidHandle);
  const int length = EVP_PKEY_get_bits(key->key);
  if (length <= 0) return failWith(Error::LibraryFailure);
  bits = static_cast<std::uint32_t>(length);
  return true;
}

bool createHash(ProviderHandle provider, std::uint32_t algorithm, HashHandle& hash) noexcept {
  hash = nullptr;
  if (!isProvider(provider)) return failWith(Error::InvalidHandle);
  const EVP_MD* digest = algorithm == ALGORITHM_MD5      ? EVP_md5()
                         : algorithm == ALGORITHM_SHA1   ? EVP_sha1()
                         : algorithm == ALGORITHM_SHA256 ? EVP_sha256()
                                                         : nullptr;
  if (digest == nullptr) return failWith(Error::InvalidParameter);
  auto* made = new (std::nothrow) HashData{kHashMarker, EVP_MD_CTX_new(), digest, false};
  if (made == nullptr || made->context == nullptr) {
    delete made;
    return failWith(Error::NoMemory);
  }
  if (EVP_DigestInit_ex(made->context, digest, nullptr) != 1) {
    delete made;
    return failWith(Error::LibraryFailure);
  }
  hash = made;
  return true;
}

bool hashData(HashHandle hash, const void* data, std::uint32_t length) noexcept {
  if (!isHash(hash)) return failWith(Error::InvalidHandle);
  if (hash->finished || (data == nullptr && length > 0)) return failWith(Error::InvalidParameter);
  if (EVP_DigestUpdate(hash->context, data, length) != 1) return failWith(Error::LibraryFailure);
  return true;
}

bool destroyHash(HashHandle hash) noexcept {
  if (!isHash(hash)) return failWith(Error::InvalidHandle);
  delete hash;
  return true;
}

bool verifySignature(HashHandle hash, const std::uint8_t* signature, std::uint32_t length,
                     PublicKeyHandle key) noexcept {
  if (!isHash(hash) || !isKey(key)) return failWith(Error::InvalidHandle);
  if (signature == nullptr || length == 0 || hash->finished) {
    return failWith(Error::InvalidParameter);
  }
  if (key->algorithm != ALGORITHM_RSA_KEY_EXCHANGE) return failWith(Error::BadData);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  hash->finished = true;
  if (EVP_DigestFinal_ex(hash->context, digest, &digestLength) != 1) {
    return failWith(Error::LibraryFailure);
  }
  std::vector<std::uint8_t> bigEndian;
  try {
    bigEndian.assign(signature, signature + length);
  } catch (const std::bad_alloc&) {
    return failWith(Error::NoMemory);
  }
  std::reverse(bigEndian.begin(), bigEndian.end());
  EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(key->key, nullptr);
  const bool ready = check != nullptr && EVP_PKEY_verify_init(check) == 1 &&
                     EVP_PKEY_CTX_set_rsa_padding(check, RSA_PKCS1_PADDING) == 1 &&
                     EVP_PKEY_CTX_set_signature_md(check, hash->digest) == 1;
  const int verified =
      ready ? EVP_PKEY_verify(check, bigEndian.data(), bigEndian.size(), digest, digestLength) : -1;
  EVP_PKEY_CTX_free(check);
  if (!ready) return failWith(Error::LibraryFailure);
  if (verified != 1) return failWith(Error::BadData);
  ERR_clear_error();
  return true;
}

}  // namespace Crypto::CryptoApi
