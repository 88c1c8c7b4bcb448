#include "interfaces/orvex/impl/partitioning/key_dispatch.h"

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"

namespace ORVEX {

namespace {

constexpr std::int64_t DATA_AT_EXEC = -2;
constexpr std::int64_t DATA_AT_EXEC_OFFSET = -100;
constexpr std::int64_t NULL_DATA = -1;

KeyFamily characterFamily(std::uint8_t letter) noexcept {
  switch (letter) {
    case '@':
    case 's':
      return KeyFamily::DateLiteral;
    case 'B':
      return KeyFamily::DecimalLiteral;
    case 'C':
    case 'S':
    case 'V':
      return KeyFamily::CharacterText;
    case 'I':
      return KeyFamily::IntegerLiteral;
    default:
      return KeyFamily::None;
  }
}

KeyFamily integerFamily(std::uint8_t letter, bool withFloat) noexcept {
  switch (letter) {
    case 'B':
      return KeyFamily::ScaledDecimal;
    case 'F':
      return withFloat ? KeyFamily::IntegerText : KeyFamily::None;
    case 'C':
    case 'I':
    case 'S':
    case 'V':
      return KeyFamily::IntegerText;
    default:
      return KeyFamily::None;
  }
}

}  // namespace

KeyFamily keyFamilyFor(std::int32_t hostType, std::uint8_t letter) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
      return letter == 'R' || letter == 'S' ? KeyFamily::Binary : KeyFamily::None;
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
      return characterFamily(letter);
    case ORVEX_HOSTTYPE_UINT1:
    case ORVEX_HOSTTYPE_INT1:
    case ORVEX_HOSTTYPE_UINT2:
    case ORVEX_HOSTTYPE_INT2:
    case ORVEX_HOSTTYPE_UINT4:
    case ORVEX_HOSTTYPE_INT4:
      return integerFamily(letter, true);
    case ORVEX_HOSTTYPE_UINT8:
    case ORVEX_HOSTTYPE_INT8:
      return integerFamily(letter, false);
    case ORVEX_HOSTTYPE_DOUBLE: {
      const KeyFamily f = integerFamily(letter, false);
      return f == KeyFamily::IntegerText ? KeyFamily::DoubleText : f;
    }
    case ORVEX_HOSTTYPE_DATE:
    case ORVEX_HOSTTYPE_TIMESTAMP:
      return letter == '@' || letter == 's' ? KeyFamily::DateStruct : KeyFamily::None;
    case ORVEX_HOSTTYPE_DECIMAL:
      return letter == 'B' || letter == 'I' ? KeyFamily::PackedDecimal : KeyFamily::None;
    case ORVEX_HOSTTYPE_CESU8:
      return letter == 'I' ? KeyFamily::IntegerLiteral : KeyFamily::None;
    default:
      return KeyFamily::None;
  }
}

bool normalizePartitionKey(std::uint32_t& hash, std::uint8_t letter, const KeyBinding& binding,
                           bool chopBlanks, std::uint64_t row, std::uint64_t rowSize,
                           const KeyColumn& column, std::int32_t granularity, zqtc::string& key,
                           bool hashMode) {
  std::int64_t indicator = 0;
  if (binding.readIndicator(row, rowSize, indicator)) {
    if (indicator == DATA_AT_EXEC || indicator <= DATA_AT_EXEC_OFFSET) return false;
    if (indicator == NULL_DATA) {
      hash = emptyKeyHash();
      return true;
    }
  }
  const KeyNormaliser normaliser = keyNormaliserMember(keyFamilyFor(binding.hostType, letter),
                                                       binding.hostType, letter, chopBlanks);
  if (normaliser == nullptr) return false;
  return normaliser(hash, binding, row, rowSize, column, granularity, key, hashMode);
}

}  // namespace ORVEX
