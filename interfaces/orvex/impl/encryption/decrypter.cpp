#include "interfaces/orvex/impl/encryption/decrypter.h"

#include <cstring>
#include <new>

#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/datetime/calendar.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

using WireTypes::EncryptedForm;

EncryptedForm formOf(std::int32_t type) noexcept {
  if (type < 0 || type > 255) return EncryptedForm::None;
  return WireTypes::wireType(static_cast<std::uint8_t>(type)).encrypted;
}

// The value size of a fixed-size form (`type` is one of the table's codes).
std::size_t sizeOf(std::int32_t type) noexcept {
  return WireTypes::wireType(static_cast<std::uint8_t>(type)).valueSize;
}

// The high 64-bit word of DECIMAL's NULL (its low word is 0).
constexpr std::uint64_t DECIMAL_NULL_HIGH_WORD = 8070450532247928832ull;

std::uint64_t little64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t little32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool allBytes(const std::uint8_t* p, std::size_t n, std::uint8_t b) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != b) return false;
  }
  return true;
}

// OwnedBytes moves only by construction: the old bytes go, the new take
// their place.
void replace(Conversion::OwnedBytes& target, Conversion::OwnedBytes&& source) noexcept {
  target.~OwnedBytes();
  ::new (&target) Conversion::OwnedBytes(static_cast<Conversion::OwnedBytes&&>(source));
}

// Whether the plaintext of `n` bytes at `p` of a bare-sized `type` under
// random encryption is the type's NULL value.
bool isBareNull(std::int32_t type, const std::uint8_t* p, std::size_t n) noexcept {
  const std::size_t size = sizeOf(type);
  switch (type) {
    case ORVEX_SQLTYPE_DECIMAL:
      return n == size && little64(p) == 0 && little64(p + 8) == DECIMAL_NULL_HIGH_WORD;
    case ORVEX_SQLTYPE_REAL:
    case ORVEX_SQLTYPE_DOUBLE:
      return n == size && allBytes(p, n, 0xFF);
    case ORVEX_SQLTYPE_BOOLEAN:
      return n == size && p[0] == 1;
    case ORVEX_SQLTYPE_LONGDATE:
      return n == size &&
             (little64(p) == std::uint64_t{DateTime::LONGDATE_NULL} || little64(p) == 0);
    case ORVEX_SQLTYPE_DAYDATE:
      // LONGDATE's test: a DAYDATE plaintext has 4 bytes, so it never
      // holds, and the DAYDATE conversion tells its own NULL value.
      return isBareNull(ORVEX_SQLTYPE_LONGDATE, p, n);
    case ORVEX_SQLTYPE_SECONDDATE:
      return n == size &&
             (little64(p) == std::uint64_t{DateTime::SECONDDATE_NULL} || little64(p) == 0);
    case ORVEX_SQLTYPE_SECONDTIME:
      return n == size &&
             (little32(p) == std::uint32_t{DateTime::SECONDTIME_NULL} || little32(p) == 0);
    default:
      return false;
  }
}

}  // namespace

bool Decrypter::decryptsType(std::int32_t type) noexcept {
  return formOf(type) != EncryptedForm::None;
}

std::int64_t Decrypter::decryptValue() {
  if (keptLength_ >= 0) {
    const std::int64_t kept = keptLength_;
    keptLength_ = -1;
    return kept;
  }
  std::size_t length = 0;
  replace(plaintext_, column_.decryptData(*value_, available_, length, item_));
  if (plaintext_.data() == nullptr) return -1;
  return static_cast<std::int64_t>(length);
}

bool Decrypter::isNull() {
  const std::uint8_t first = *value_ != nullptr && available_ > 0 ? (*value_)[0] : 0xFF;
  if (!randomEncryption()) return first == 0xFF;
  if (first >= 248) return true;
  const std::int64_t length = decryptValue();
  if (length < 0) return false;
  const std::uint8_t* p = plaintext_.data();
  const auto n = static_cast<std::size_t>(length);
  bool null = false;
  const EncryptedForm form = formOf(type_);
  if (form == EncryptedForm::IndicatedSize || form == EncryptedForm::IndicatedData) {
    const std::uint8_t marker = n == 0 ? 0xFF : p[0];
    if (marker > 1) {
      plaintext_.reset();
      Conversion::raiseInvalidNullMarker(__FILE__, __LINE__, marker, context_);
    }
    null = marker == 0;
  } else if (form == EncryptedForm::BareSize) {
    null = isBareNull(type_, p, n);
  }
  if (null) {
    plaintext_.reset();
  } else {
    keptLength_ = length;  // decrypt goes on with it
  }
  return null;
}

Decrypter::Plaintext Decrypter::decrypt() {
  const std::int64_t decrypted = decryptValue();
  if (decrypted < 0) return {};
  const auto n = static_cast<std::size_t>(decrypted);
  const bool random = randomEncryption();
  switch (formOf(type_)) {
    case EncryptedForm::IndicatedSize:
      return sizedValue(n, sizeOf(type_), random);
    case EncryptedForm::BareSize:
      if (n != sizeOf(type_)) break;
      return {plaintext_.data(), 0};
    case EncryptedForm::IndicatedData:
      return anyLengthData(n, random);
    case EncryptedForm::None:
      break;
  }
  plaintext_.reset();
  return {};
}

Decrypter::Plaintext Decrypter::sizedValue(std::size_t n, std::size_t size, bool random) {
  if (n != (random ? size + 1 : size)) {
    plaintext_.reset();
    return {};
  }
  if (random) return {plaintext_.data(), 0};
  // The wire form of these types: the byte 1, then the value.
  Conversion::OwnedBytes withMarker;
  if (!withMarker.allocate(item_.allocator(), size + 1)) {
    item_.error().addMemoryAllocationFailed(size + 1);
    plaintext_.reset();
    return {};
  }
  withMarker.block()[0] = 1;
  std::memcpy(withMarker.block() + 1, plaintext_.data(), size);
  replace(plaintext_, static_cast<Conversion::OwnedBytes&&>(withMarker));
  return {plaintext_.data(), 0};
}

Decrypter::Plaintext Decrypter::anyLengthData(std::size_t n, bool random) {
  context_.startPosition = 0;
  if (!random) return {plaintext_.data(), static_cast<std::uint32_t>(n)};
  if (n == 0) {
    plaintext_.reset();
    return {};
  }
  Conversion::OwnedBytes rest;
  if (!rest.allocate(item_.allocator(), n - 1)) {
    item_.error().addMemoryAllocationFailed(n - 1);
    plaintext_.reset();
    return {};
  }
  if (n > 1) std::memcpy(rest.block(), plaintext_.data() + 1, n - 1);
  replace(plaintext_, static_cast<Conversion::OwnedBytes&&>(rest));
  return {plaintext_.data(), static_cast<std::uint32_t>(n - 1)};
}

}  // namespace ORVEX
