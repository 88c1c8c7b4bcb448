// ORVEX::ClientEncryption::ColumnValueCipher: the column cipher of one
// encrypted column as the translators and the reading code use it. It
// offers the translators' cipher interface (translators/column_cipher.h:
// parameter values encrypted with a fresh IV in front) and the decryption of
// a column value as it arrives: a value length header (0-245 the length,
// 246 a 2-byte and 247 a 4-byte little-endian length, 248-255 no data),
// then the IV, then the cipher text.
//
// It holds its column ciphers, one to encrypt and one to decrypt (the same
// one when it was made of one); one statement uses it at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/encryption/cipher.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"

namespace ORVEX::ClientEncryption {

class EncryptionItem;

// What the decryption of column values needs of an encrypted column (the
// translators' decryptData).
class EncryptedColumn {
 public:
  virtual ~EncryptedColumn() = default;
  virtual bool isEncrypted() const noexcept = 0;
  // 0 for an asymmetric cipher or one without IV, else its IV mode (1
  // random, 2 deterministic).
  virtual std::int32_t getEncryptionType() const noexcept = 0;
  // The plaintext of the wire value `value` (its length header first) in a
  // new block of the cipher's allocator (the connection's), `plainLength`
  // bytes long; an empty block with the error recorded on the item (also
  // for a header without data).
  virtual Conversion::OwnedBytes decryptData(const std::uint8_t* value, std::size_t available,
                                             std::size_t& plainLength, const EncryptionItem& item) const = 0;
};

class ColumnValueCipher final : public Cipher, public EncryptedColumn {
 public:
  // One cipher for both directions, as its mode does them.
  explicit ColumnValueCipher(ColumnCipherHandle cipher) noexcept
      : encrypting_(cipher), decrypting_(static_cast<ColumnCipherHandle&&>(cipher)) {
    describe();
  }
  // The two ciphers of one column key and kind of encryption: the values
  // of an IN OUT parameter go one way and come back the other.
  ColumnValueCipher(ColumnCipherHandle encrypting, ColumnCipherHandle decrypting) noexcept
      : encrypting_(static_cast<ColumnCipherHandle&&>(encrypting)),
        decrypting_(static_cast<ColumnCipherHandle&&>(decrypting)) {
    describe();
  }

  // The translators' interface.
  bool isAsymmetric() const noexcept override;
  bool hasIV() const noexcept override;
  std::int32_t getIVType() const noexcept override;
  std::uint64_t getCipherTextLength(std::uint64_t length) const noexcept override;
  std::int64_t encrypt(const std::uint8_t* plaintext, std::uint64_t length, std::uint8_t* out,
                       const char*& failure) const noexcept override;

  const EncryptedColumn* encryptedColumn() const noexcept override { return this; }

  bool isEncrypted() const noexcept override { return true; }
  std::int32_t getEncryptionType() const noexcept override { return encryptionType_; }
  Conversion::OwnedBytes decryptData(const std::uint8_t* value, std::size_t available,
                                     std::size_t& plainLength, const EncryptionItem& item) const override;

 private:
  // What the ciphers are, asked once: every value asks again.
  void describe() noexcept;

  ColumnCipherHandle encrypting_;
  ColumnCipherHandle decrypting_;
  bool asymmetric_ = false;
  bool usesIV_ = false;
  std::int32_t ivType_ = 0;
  std::int32_t encryptionType_ = 0;
};

// The data length a value length header announces and where the data
// starts; false for a header without data (248-255) or one cut short.
bool readLengthIndicator(const std::uint8_t* value, std::size_t available, std::size_t& length,
                         const std::uint8_t*& data) noexcept;

}  // namespace ORVEX::ClientEncryption
