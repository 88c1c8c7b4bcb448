// The objects of the crypto interface "TESSANVCX_1" as the library keeps
// them. Every object starts with a marker and its kind, which each entry
// checks before it uses an object, so that a wrong or released pointer of
// the caller is refused rather than used.
//
// Secret bytes live in SecretBytes, which wipes them before its storage is
// given back.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vaultcore/impl/library_state.h"

namespace vaultcore::impl {

enum class Kind : std::uint32_t {
  Factory = 1,
  AlgParam,
  HashCtx,
  SecretKey,
  CipherCtx,
  PrivateKey,
  PublicKey,
  EncryptionCtx,
  DecryptionCtx,
  SignatureCtx,
  VerificationCtx,
  KdfCtx,
};

inline constexpr std::uint32_t kObjectMarker = 0x56435830u;  // "VCX0"

struct ObjectHeader {
  explicit ObjectHeader(Kind k) noexcept : kind(k) {}
  ~ObjectHeader() { marker = 0; }
  ObjectHeader(const ObjectHeader&) = delete;
  ObjectHeader& operator=(const ObjectHeader&) = delete;

  std::uint32_t marker = kObjectMarker;
  Kind kind;
};

// Bytes that are wiped whenever they are replaced or destroyed.
class SecretBytes {
 public:
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { clear(); }

  // False when memory runs out (the old content is then gone).
  bool assign(const void* data, std::size_t length) noexcept {
    clear();
    try {
      bytes_.resize(length);
    } catch (...) {
      return false;
    }
    if (length > 0) std::memcpy(bytes_.data(), data, length);
    return true;
  }
  // `length` zero bytes; false when memory runs out.
  bool resize(std::size_t length) noexcept {
    clear();
    try {
      bytes_.resize(length);
    } catch (...) {
      return false;
    }
    return true;
  }
  void clear() noexcept {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    std::vector<std::uint8_t>().swap(bytes_);
  }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  std::uint8_t* data() noexcept { return bytes_.data(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A cast from the caller's pointer that checks marker and kind; null when
// they do not match.
template <class T>
T* checked(T* object, Kind kind) noexcept {
  if (object == nullptr) return nullptr;
  return object->header.marker == kObjectMarker && object->header.kind == kind ? object : nullptr;
}

// The key pair's public half alone: a new key of its own (null when it
// cannot be made).
EVP_PKEY* publicHalf(EVP_PKEY* key) noexcept;

// The length of the longest blob `key` exports in any of the three
// formats, private parts included when `privateKey`; 0 on failure.
std::uint64_t longestBlob(EVP_PKEY* key, bool privateKey) noexcept;

}  // namespace vaultcore::impl

namespace vaultcore {

struct VcxFactory {
  impl::ObjectHeader header{impl::Kind::Factory};
};

struct VcxAlgParam {
  enum class Type { Hash, Cipher, KeyPair, Encryption, Signature, KDF1, KDF2, PBKDF2 };
  explicit VcxAlgParam(Type t) noexcept : type(t) {}
  ~VcxAlgParam() { EVP_MD_free(digest); }

  impl::ObjectHeader header{impl::Kind::AlgParam};
  Type type;
  EVP_MD* digest = nullptr;  // hash, signature, KDF parameters; owned
  std::string hashName;      // the name the caller gave
  bool padding = false;      // cipher: "PEM" (PKCS #7) or "RAW"
  std::uint32_t bits = 0;    // key pair
  std::uint64_t keyLength = 0;
  std::uint64_t iterations = 0;
  std::vector<std::uint8_t> input;  // KDF info, PBKDF2 salt
};

struct VcxHashCtx {
  ~VcxHashCtx() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(digest);
  }
  impl::ObjectHeader header{impl::Kind::HashCtx};
  EVP_MD* digest = nullptr;
  EVP_MD_CTX* context = nullptr;
  bool finished = false;  // after getValue, until reset
};

struct VcxSecretKey {
  impl::ObjectHeader header{impl::Kind::SecretKey};
  impl::SecretBytes bytes;
};

struct VcxCipherCtx {
  ~VcxCipherCtx() { EVP_CIPHER_CTX_free(context); }
  impl::ObjectHeader header{impl::Kind::CipherCtx};
  EVP_CIPHER_CTX* context = nullptr;
  bool encrypt = true;
  bool padding = false;
  impl::SecretBytes key;
  std::uint8_t iv[16] = {};
  bool haveIV = false;
  bool finished = false;
  std::uint32_t buffered = 0;  // input bytes the context holds, not yet transformed
};

struct VcxPrivateKey {
  ~VcxPrivateKey() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::PrivateKey};
  EVP_PKEY* key = nullptr;
  std::uint64_t size = 0;
};

struct VcxPublicKey {
  ~VcxPublicKey() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::PublicKey};
  EVP_PKEY* key = nullptr;
  std::uint64_t size = 0;
};

// The two RSA encryption contexts and the two signature contexts: a key
// bound by init (a reference of their own) and, for signatures, the hash.
struct VcxEncryptionCtx {
  ~VcxEncryptionCtx() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::EncryptionCtx};
  EVP_PKEY* key = nullptr;
};

struct VcxDecryptionCtx {
  ~VcxDecryptionCtx() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::DecryptionCtx};
  EVP_PKEY* key = nullptr;
};

struct VcxSignatureCtx {
  ~VcxSignatureCtx() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::SignatureCtx};
  std::string hashName;
  EVP_PKEY* key = nullptr;
};

struct VcxVerificationCtx {
  ~VcxVerificationCtx() { EVP_PKEY_free(key); }
  impl::ObjectHeader header{impl::Kind::VerificationCtx};
  std::string hashName;
  EVP_PKEY* key = nullptr;
};

struct VcxKdfCtx {
  impl::ObjectHeader header{impl::Kind::KdfCtx};
  VcxAlgParam::Type type = VcxAlgParam::Type::KDF1;
  std::string hashName;
  std::uint64_t keyLength = 0;
  std::uint64_t iterations = 0;
  std::vector<std::uint8_t> input;
  impl::SecretBytes derived;
  bool haveDerived = false;
};

}  // namespace vaultcore
