// ORVEX::Decrypter: one encrypted column value on its way to the output
// conversion. It tells whether the value is NULL and gives its plaintext
// in the form the output conversion expects of the column's SQL type. The
// wire type table says which types it decrypts, their plaintext's form and
// size (WireTypes::EncryptedForm).
//
// How NULL travels depends on the column's encryption type:
// * random (1): NULL is encrypted like a value. TINYINT to BIGINT and the
//   variable-length types carry an indicator byte in front (0 NULL, 1
//   value); DECIMAL, REAL, DOUBLE, BOOLEAN and the date and time types are
//   their type's NULL value.
// * deterministic (any other): NULL is the unencrypted wire byte 0xFF; a
//   value's plaintext is its bytes alone (integers are given back with the
//   indicator byte 1 in front, as they travel unencrypted).
//
// A value is decrypted once: decrypt takes the plaintext isNull made, as a
// new decryption would give it. The reading code builds a decrypter per
// value on its stack; one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"

namespace ORVEX {

class Decrypter {
 public:
  struct Plaintext {
    const std::uint8_t* data = nullptr;  // owned by the decrypter; null: failed
    std::uint32_t length = 0;            // set for the variable-length types
  };

  // `value` points at the reading code's pointer to the wire bytes
  // (`available` of them from there).
  Decrypter(std::int32_t type, const std::uint8_t* const* value, std::size_t available,
            Conversion::ConversionOptions& context, const ClientEncryption::EncryptedColumn& column,
            const ClientEncryption::EncryptionItem& item) noexcept
      : type_(type), value_(value), available_(available), context_(context), column_(column), item_(item) {}

  // May raise the output conversion exception (an indicator byte that is
  // neither 0 nor 1).
  bool isNull();
  Plaintext decrypt();

  // Whether the reading code sends values of SQL type `type` through a
  // decrypter.
  static bool decryptsType(std::int32_t type) noexcept;

 private:
  bool randomEncryption() const noexcept { return column_.getEncryptionType() == 1; }
  // Decrypts into plaintext_; its length, or -1 when there is none.
  std::int64_t decryptValue();
  // decrypt's result of the plaintext of `n` bytes: of a value of `size`
  // bytes behind an indicator under random encryption, or of data of any
  // length.
  Plaintext sizedValue(std::size_t n, std::size_t size, bool random);
  Plaintext anyLengthData(std::size_t n, bool random);

  std::int32_t type_;
  const std::uint8_t* const* value_;
  std::size_t available_;
  Conversion::ConversionOptions& context_;
  const ClientEncryption::EncryptedColumn& column_;
  const ClientEncryption::EncryptionItem& item_;
  Conversion::OwnedBytes plaintext_;
  std::int64_t keptLength_ = -1;  // isNull's plaintext, kept for decrypt; -1: none
};

}  // namespace ORVEX
