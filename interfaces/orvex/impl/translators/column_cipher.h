// ORVEX::ClientEncryption::Cipher: the column cipher of client-side
// encryption, as far as the translators use it to encrypt parameter values.
//
// The translators hold a cipher by shared reference (ColumnCipherRef); the
// client-side encryption layer supplies the implementations. A cipher is
// used by one statement at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ORVEX::ClientEncryption {

class EncryptedColumn;

class Cipher {
 public:
  virtual ~Cipher() = default;

  // The decryption side of the cipher, when it has one.
  virtual const EncryptedColumn* encryptedColumn() const noexcept { return nullptr; }

  // True for an asymmetric (public-key) cipher.
  virtual bool isAsymmetric() const noexcept = 0;
  // True when the cipher uses an initialisation vector.
  virtual bool hasIV() const noexcept = 0;
  // 1 random encryption (a fresh IV per value), 2 deterministic encryption.
  virtual std::int32_t getIVType() const noexcept = 0;
  // The exact cipher text length of `length` plaintext bytes.
  virtual std::uint64_t getCipherTextLength(std::uint64_t length) const noexcept = 0;
  // Encrypts `length` bytes into `out` (getCipherTextLength(length) bytes);
  // returns the bytes written, or -1 on failure with `failure` set to a
  // text (static storage) or null.
  virtual std::int64_t encrypt(const std::uint8_t* plaintext, std::uint64_t length,
                               std::uint8_t* out, const char*& failure) const noexcept = 0;
};

using ColumnCipherRef = std::shared_ptr<const Cipher>;

// What a parameter or column does with its values: an IN parameter
// encrypts them, a result column or OUT parameter decrypts them, an IN OUT
// parameter does both.
enum class CipherUse : std::uint8_t { Encrypt, Decrypt, EncryptAndDecrypt };

}  // namespace ORVEX::ClientEncryption
