// The column ciphers of client-side encryption: AES-256-CBC and
// ARIA-256-CBC for column values, RSA-OAEP-2048 for wrapping column keys.
// All cryptography runs on the provider of the outside library
// (ClientEncryptionUtils::getCryptoProvider).
//
//   ColumnCipher        the mode (0 encrypt, 1 decrypt), fixed at construction
//     IVCipher          the current IV, the include-IV flag
//       BlockIVCipher   the IV mode (2 deterministic, else random), the key
//         CipherAES256CBC, CipherARIA256CBC
//     StreamCipher
//       CipherRSAOAEP2048
//
// An encrypted column value is the 16-byte IV followed by the CBC cipher
// text of the value padded as in PKCS #7: 16 + 16 * (n / 16 + 1) bytes.
// The deterministic IV is the first 16 bytes of SHA-256(key || plaintext),
// so that equal values under one key encrypt alike; the random IV comes
// from the provider's random source.
//
// Failures raise the ERR_ORVEX_CSE_ errors (200606 to 200610) or the
// provider's exceptions. A cipher is used by one thread at a time; its
// provider context lives only within one process call.
//
// The library orvex_encryption (interfaces/orvex/impl/encryption/) holds client-side column
// encryption: the algorithm numbers, keys, IVs and key ids (UUID), the column ciphers (AES-256-CBC
// and ARIA-256-CBC with deterministic or random IVs, RSA-OAEP-2048) and their factories, the column
// value cipher that offers the translators' cipher interface and decrypts wire values, the
// decryption of column values by SQL type (Decrypter), the key generator with the PEM form of keys,
// the process-wide key cache (ClientEncryptionKeyCache, which opens the key store inside each
// operation under its mutex), and what they need of the calling connection item
// (encryption_item.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/encryption/keys.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Crypto {
class CipherRSA;
namespace Provider {
class Provider;
}
}  // namespace Crypto

namespace ORVEX::ClientEncryption {

inline constexpr std::int32_t CIPHER_MODE_ENCRYPT = 0;
inline constexpr std::int32_t CIPHER_MODE_DECRYPT = 1;
inline constexpr std::int32_t IV_MODE_RANDOM = 1;
inline constexpr std::int32_t IV_MODE_DETERMINISTIC = 2;
inline constexpr std::int32_t CIPHER_KIND_BLOCK = 0;
inline constexpr std::int32_t CIPHER_KIND_STREAM = 1;

using Conversion::OwnedBytes;

class ColumnCipher : public zqtc::allocated_refcounted {
 public:
  ColumnCipher(zqtc::allocator& a, std::int32_t mode) noexcept : allocated_refcounted(a), mode_(mode) {}

  // The transformed `length` bytes in a new block of the cipher's allocator.
  virtual OwnedBytes process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) = 0;
  virtual std::int32_t getCipherKind() const noexcept = 0;
  // The IV operations raise 200608 where the cipher has no IV.
  virtual std::size_t getIVLength() const;
  virtual CipherIVHandle createIV(const std::uint8_t* plaintext, std::size_t length);
  virtual void setIV(CipherIVHandle iv);
  virtual CipherIVHandle setIVBytes(const std::uint8_t* iv, std::size_t length);
  virtual void setIncludeIV(bool include);
  virtual bool usesIV() const noexcept { return false; }
  zqtc::allocator& getAllocator() const noexcept { return get_allocator(); }
  std::int32_t getMode() const noexcept { return mode_; }
  virtual bool isIVIncluded() const;

 private:
  std::int32_t mode_;
};

class IVCipher : public ColumnCipher {
 public:
  using ColumnCipher::ColumnCipher;
  std::size_t getIVLength() const override = 0;
  void setIV(CipherIVHandle iv) override;
  CipherIVHandle setIVBytes(const std::uint8_t* iv, std::size_t length) override;
  void setIncludeIV(bool include) override { includeIV_ = include && getMode() == CIPHER_MODE_ENCRYPT; }
  bool usesIV() const noexcept override { return true; }
  bool isIVIncluded() const override { return includeIV_; }

 protected:
  // Raises 200607 unless `iv` holds getIVLength bytes.
  void checkIV(const CipherIV* iv) const;
  CipherIVHandle iv_;
  bool includeIV_ = false;
};

class BlockIVCipher : public IVCipher {
 public:
  // Checks the key (32 bytes: else 200606) and fetches the provider.
  BlockIVCipher(zqtc::allocator& a, CipherKeyHandle key, std::int32_t mode, std::int32_t ivMode);
  std::int32_t getCipherKind() const noexcept override { return CIPHER_KIND_BLOCK; }
  std::size_t getIVLength() const override { return 16; }
  CipherIVHandle createIV(const std::uint8_t* plaintext, std::size_t length) override;
  std::size_t getBlockSize() const noexcept { return 16; }
  std::int32_t getIVMode() const noexcept { return ivMode_; }
  std::size_t getKeyLength() const noexcept { return 32; }
  const CipherKey& key() const noexcept { return *key_; }

 protected:
  // The output block for `n` input bytes, with the IV in front when it is
  // included: its capacity and the IV's length.
  OwnedBytes outputFor(std::size_t n, std::size_t& ivLength);

  Crypto::Provider::Provider* provider_;
  CipherKeyHandle key_;
  std::int32_t ivMode_;
};

// Its provider context is made and keyed at the first process call and
// kept: each call starts it again from the current IV, as a new context
// would, without keying it anew.
class CipherAES256CBC final : public BlockIVCipher {
 public:
  CipherAES256CBC(zqtc::allocator& a, CipherKeyHandle key, std::int32_t mode, std::int32_t ivMode)
      : BlockIVCipher(a, static_cast<CipherKeyHandle&&>(key), mode, ivMode) {}
  ~CipherAES256CBC() override;
  OwnedBytes process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) override;

 private:
  void startContext();

  void* context_ = nullptr;  // the provider's AES context; owned
  bool contextInitialized_ = false;
};

class CipherARIA256CBC final : public BlockIVCipher {
 public:
  CipherARIA256CBC(zqtc::allocator& a, CipherKeyHandle key, std::int32_t mode, std::int32_t ivMode)
      : BlockIVCipher(a, static_cast<CipherKeyHandle&&>(key), mode, ivMode) {}
  OwnedBytes process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) override;
};

class StreamCipher : public ColumnCipher {
 public:
  using ColumnCipher::ColumnCipher;
};

class CipherRSAOAEP2048 final : public StreamCipher {
 public:
  static constexpr std::size_t MAX_PLAINTEXT_LENGTH = 7620;
  // Imports the pair's public key and, when it has one, its private key
  // (an empty pair: 200606). The RSA layer's exceptions pass through.
  CipherRSAOAEP2048(zqtc::allocator& a, KeyPairHandle keyPair, std::int32_t mode);
  ~CipherRSAOAEP2048() override;
  OwnedBytes process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) override;
  std::int32_t getCipherKind() const noexcept override { return CIPHER_KIND_STREAM; }
  // The key size in bytes (256).
  std::size_t getCipherTextLength() const;
  std::size_t getMaxPlainTextLength() const noexcept { return MAX_PLAINTEXT_LENGTH; }

 private:
  Crypto::CipherRSA* rsa_ = nullptr;  // owned
};

using ColumnCipherHandle = zqtc::smartptr_handle<ColumnCipher>;

}  // namespace ORVEX::ClientEncryption
