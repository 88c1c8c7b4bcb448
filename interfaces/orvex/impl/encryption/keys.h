// The keys, IVs and key ids of client-side encryption. Every object is
// reference counted (zqtc::smartptr_handle), lives on the allocator it was
// made with, and owns its bytes: key and IV bytes are overwritten with
// zeros before they are freed.
//
//   CipherKey   a symmetric column key
//   CipherIV    an initialisation vector
//   RSAKeyPair  a client key pair as PEM texts (public part, private part
//               or none)
//   UUID        a 128-bit key id: high and low halves, text
//               XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX in upper case
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace ORVEX::ClientEncryption {

class EncryptionItem;

class Key : public zqtc::allocated_refcounted {
 public:
  using allocated_refcounted::allocated_refcounted;
};

// Bytes taken from an allocator, wiped and given back on destruction.
class OwnedKeyBytes {
 public:
  OwnedKeyBytes(zqtc::allocator& a, std::uint8_t* bytes, std::size_t length) noexcept
      : allocator_(&a), bytes_(bytes), length_(length) {}
  ~OwnedKeyBytes();
  OwnedKeyBytes(const OwnedKeyBytes&) = delete;
  OwnedKeyBytes& operator=(const OwnedKeyBytes&) = delete;
  const std::uint8_t* data() const noexcept { return bytes_; }
  std::uint8_t* writable() noexcept { return bytes_; }
  std::size_t length() const noexcept { return length_; }

 private:
  zqtc::allocator* allocator_;
  std::uint8_t* bytes_;  // owned; may be null
  std::size_t length_;
};

class CipherKey final : public Key {
 public:
  // Takes over `bytes` (from `a`).
  CipherKey(zqtc::allocator& a, std::uint8_t* bytes, std::size_t length) noexcept
      : Key(a), bytes_(a, bytes, length) {}
  const std::uint8_t* getKey() const noexcept { return bytes_.data(); }
  std::size_t getKeyLength() const noexcept { return bytes_.length(); }

 private:
  OwnedKeyBytes bytes_;
};

class CipherIV final : public zqtc::allocated_refcounted {
 public:
  CipherIV(zqtc::allocator& a, std::uint8_t* bytes, std::size_t length) noexcept
      : allocated_refcounted(a), bytes_(a, bytes, length) {}
  const std::uint8_t* getIV() const noexcept { return bytes_.data(); }
  std::size_t getIVLength() const noexcept { return bytes_.length(); }
  // New bytes of the same length, for the one holder of this IV.
  void overwrite(const std::uint8_t* iv) noexcept { std::memcpy(bytes_.writable(), iv, bytes_.length()); }

 private:
  OwnedKeyBytes bytes_;
};

class KeyPair : public Key {
 public:
  using Key::Key;
  virtual const std::uint8_t* getPublicKey() const noexcept = 0;
  virtual std::size_t getPublicKeyLength() const noexcept = 0;
  virtual const std::uint8_t* getPrivateKey() const noexcept = 0;
  virtual std::size_t getPrivateKeyLength() const noexcept = 0;
};

class RSAKeyPair final : public KeyPair {
 public:
  // Take over the texts (from `a`); a missing or empty public key, or a
  // private key given empty, raises ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY.
  RSAKeyPair(zqtc::allocator& a, std::uint8_t* publicKey, std::size_t publicLength, std::uint8_t* privateKey,
             std::size_t privateLength);
  RSAKeyPair(zqtc::allocator& a, std::uint8_t* publicKey, std::size_t publicLength);
  const std::uint8_t* getPublicKey() const noexcept override { return public_.data(); }
  std::size_t getPublicKeyLength() const noexcept override { return public_.length(); }
  const std::uint8_t* getPrivateKey() const noexcept override { return private_.data(); }
  std::size_t getPrivateKeyLength() const noexcept override { return private_.length(); }

 private:
  OwnedKeyBytes public_;
  OwnedKeyBytes private_;
};

class UUID final : public zqtc::allocated_refcounted {
 public:
  UUID(zqtc::allocator& a, std::uint64_t high, std::uint64_t low) noexcept
      : allocated_refcounted(a), high_(high), low_(low) {}
  // Bytes 0-7 the high half, 8-15 the low half, most significant first.
  UUID(const std::uint8_t* bytes, zqtc::allocator& a) noexcept;
  ~UUID() override;
  std::uint64_t getHigh() const noexcept { return high_; }
  std::uint64_t getLow() const noexcept { return low_; }
  // 36 characters, upper case.
  zqtc::string toString() const;
  // The 32 digits.
  zqtc::string toHexString() const;
  // The 16 bytes, most significant first.
  void toBytes(std::uint8_t (&out)[16]) const noexcept;

 private:
  std::uint64_t high_;
  std::uint64_t low_;
};

using CipherKeyHandle = zqtc::smartptr_handle<CipherKey>;
using CipherIVHandle = zqtc::smartptr_handle<CipherIV>;
using KeyPairHandle = zqtc::smartptr_handle<KeyPair>;
using RSAKeyPairHandle = zqtc::smartptr_handle<RSAKeyPair>;
using UUIDHandle = zqtc::smartptr_handle<UUID>;

// Copies `length` bytes into a new block of `a` (null when memory runs
// out; length 0 takes one byte).
std::uint8_t* copyBytes(zqtc::allocator& a, const void* bytes, std::size_t length) noexcept;

class UUIDGenerator {
 public:
  // A new id from the basis identifier generator (per-process high half,
  // counter low half); an empty handle with the error recorded on `item`
  // when memory runs out.
  static void generateUUID(UUIDHandle& out, zqtc::allocator& a, const EncryptionItem& item);
};

}  // namespace ORVEX::ClientEncryption
