#include "interfaces/orvex/impl/encryption/decrypter.h"

#include <cstring>
#include <new>

#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"

namespace ORVEX {
namespace {

enum SqlType : std::int32_t {
  TINYINT = 1,
  SMALLINT = 2,
  INT = 3,
  BIGINT = 4,
  DECIMAL = 5,
  REAL = 6,
  DOUBLE = 7,
  VARCHAR1 = 9,
  NVARCHAR = 11,
  BINARY = 12,
  VARBINARY = 13,
  BOOLEAN = 28,
  LONGDATE = 61,
  SECONDDATE = 62,
  DAYDATE = 63,
  SECONDTIME = 64,
  FIXED16 = 76,
  FIXED8 = 81,
  FIXED12 = 82,
};

std::size_t integerSize(std::int32_t type) noexcept {
  switch (type) {
    case TINYINT:
      return 1;
    case SMALLINT:
      return 2;
    case INT:
      return 4;
    case BIGINT:
      return 8;
    default:
      return 0;
  }
}

bool isVariable(std::int32_t type) noexcept {
  return type == VARCHAR1 || type == NVARCHAR || type == BINARY || type == VARBINARY || type == FIXED16 ||
         type == FIXED8 || type == FIXED12;
}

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

}  // namespace

bool Decrypter::decryptsType(std::int32_t type) noexcept {
  return integerSize(type) > 0 || isVariable(type) || type == DECIMAL || type == REAL || type == DOUBLE ||
         type == BOOLEAN || type == LONGDATE || type == SECONDDATE || type == DAYDATE || type == SECONDTIME;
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
  if (integerSize(type_) > 0 || isVariable(type_)) {
    const std::uint8_t marker = n == 0 ? 0xFF : p[0];
    if (marker > 1) {
      plaintext_.reset();
      Conversion::raiseInvalidNullMarker(__FILE__, __LINE__, marker, context_);
    }
    null = marker == 0;
  } else {
    switch (type_) {
      case DECIMAL:
        null = n == 16 && little64(p) == 0 && little64(p + 8) == 8070450532247928832ull;
        break;
      case REAL:
        null = n == 4 && allBytes(p, 4, 0xFF);
        break;
      case DOUBLE:
        null = n == 8 && allBytes(p, 8, 0xFF);
        break;
      case BOOLEAN:
        null = n == 1 && p[0] == 1;
        break;
      case LONGDATE:
      case DAYDATE:  // the 8-byte test: a DAYDATE plaintext has 4 bytes
        null = n == 8 && (little64(p) == 3155380704000000001ull || little64(p) == 0);
        break;
      case SECONDDATE:
        null = n == 8 && (little64(p) == 315538070401ull || little64(p) == 0);
        break;
      case SECONDTIME:
        null = n == 4 && (little32(p) == 86402u || little32(p) == 0);
        break;
      default:
        null = false;
    }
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
  if (const std::size_t size = integerSize(type_); size > 0) {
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
  if (isVariable(type_)) {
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
  std::size_t accepted = 0;
  switch (type_) {
    case DECIMAL:
      accepted = 16;
      break;
    case REAL:
    case DAYDATE:
    case SECONDTIME:
      accepted = 4;
      break;
    case DOUBLE:
    case LONGDATE:
    case SECONDDATE:
      accepted = 8;
      break;
    case BOOLEAN:
      accepted = 1;
      break;
    default:
      plaintext_.reset();
      return {};
  }
  if (n != accepted) {
    plaintext_.reset();
    return {};
  }
  return {plaintext_.data(), 0};
}

}  // namespace ORVEX
