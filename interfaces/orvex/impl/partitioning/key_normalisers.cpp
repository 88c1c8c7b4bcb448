#include "interfaces/orvex/impl/partitioning/key_normalisers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/datetime/timestamp_literal.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/partitioning/key_text_units.h"
#include "interfaces/orvex/impl/partitioning/key_writers.h"

namespace ORVEX {

namespace {

// The point and zeros of the scaled integer texts: at most 34 zeros.
constexpr char SCALE_ZEROS[] = ".0000000000000000000000000000000000";
constexpr std::uint64_t MAX_CONVERTED_LENGTH = 2147483647;

template <typename T>
bool readValue(const KeyBinding& binding, std::uint64_t row, std::uint64_t rowSize, T& value) {
  const std::uint8_t* at = binding.valueAt(row, rowSize);
  if (at == nullptr) return false;
  std::memcpy(&value, at, sizeof value);
  return true;
}

template <typename T>
constexpr bool isNegative(T value) noexcept {
  if constexpr (std::is_signed_v<T>) {
    return value < 0;
  } else {
    (void)value;
    return false;
  }
}

// The integer text of `value` (8- and 16-bit values widened to 32 bits
// with their sign).
template <typename T>
std::size_t integerText(char (&text)[32], T value) noexcept {
  using Wide = std::conditional_t<(sizeof(T) < 4), std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>, T>;
  const auto r = std::to_chars(text, text + sizeof text, static_cast<Wide>(value));
  return static_cast<std::size_t>(r.ptr - text);
}

template <typename T>
bool normalizeIntegerText(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                          std::uint64_t rowSize, const KeyColumn&, std::int32_t, zqtc::string& key,
                          bool hashMode) {
  T value{};
  if (!readValue(binding, row, rowSize, value)) return false;
  if (!hashMode && isNegative(value)) {
    key.clear();
    return true;
  }
  char text[32];
  return emitKeyText(hash, key, text, integerText(text, value), hashMode);
}

bool normalizeDoubleText(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                         std::uint64_t rowSize, const KeyColumn&, std::int32_t, zqtc::string& key,
                         bool hashMode) {
  return writeIntegerKeyFromDouble(hash, binding, row, rowSize, key, hashMode);
}

template <typename T>
bool normalizeScaledInteger(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                            std::uint64_t rowSize, const KeyColumn& column, std::int32_t granularity,
                            zqtc::string& key, bool hashMode) {
  const std::int32_t scale = column.scale;
  if (scale == 0 || scale == KEY_FLOATING_SCALE) {
    return normalizeIntegerText<T>(hash, binding, row, rowSize, column, granularity, key,
                                   hashMode);
  }
  if (scale >= column.precision || scale < 0) return false;
  T value{};
  if (!readValue(binding, row, rowSize, value)) return false;
  if (!hashMode && isNegative(value)) {
    key.clear();
    return true;
  }
  char digits[32];
  const std::size_t n = integerText(digits, value);
  char text[128];
  std::memcpy(text, digits, n);
  std::size_t zeros = static_cast<std::size_t>(scale) + 1;
  if (zeros > sizeof SCALE_ZEROS - 1) zeros = sizeof SCALE_ZEROS - 1;
  std::memcpy(text + n, SCALE_ZEROS, zeros);
  return emitKeyText(hash, key, text, n + zeros, hashMode);
}

bool normalizeScaledDouble(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                           std::uint64_t rowSize, const KeyColumn& column, std::int32_t,
                           zqtc::string& key, bool hashMode) {
  const std::int32_t scale = column.scale;
  if (hashMode) {
    if (scale != 0) return false;
    return writeIntegerKeyFromDouble(hash, binding, row, rowSize, key, true);
  }
  double value = 0;
  if (!readValue(binding, row, rowSize, value)) return false;
  key.clear();
  if (value < 0 || std::isnan(value)) return true;
  // The fixed-point form in a 32-byte buffer: at most 31 characters, the
  // rest dropped.
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.*f", scale, value);
  if (n > 0) key.assign(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
  return true;
}

bool normalizePackedInteger(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                            std::uint64_t rowSize, const KeyColumn&, std::int32_t,
                            zqtc::string& key, bool hashMode) {
  return writeIntegerKeyFromDecimal(hash, binding, row, rowSize, key, hashMode);
}

bool normalizePackedFixed(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                          std::uint64_t rowSize, const KeyColumn& column, std::int32_t,
                          zqtc::string& key, bool hashMode) {
  const std::int32_t scale = column.scale == KEY_FLOATING_SCALE ? 0 : column.scale;
  return writeDecimalKeyFromDecimal(hash, binding, column.precision, scale, row, rowSize, key,
                                    hashMode);
}

template <LiteralCodeUnit Unit>
bool normalizeIntegerLiteral(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                             std::uint64_t rowSize, const KeyColumn&, std::int32_t,
                             zqtc::string& key, bool hashMode) {
  return writeIntegerTextKey(hash, binding, row, rowSize, Unit, key, hashMode);
}

template <LiteralCodeUnit Unit>
bool normalizeDecimalLiteral(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                             std::uint64_t rowSize, const KeyColumn& column, std::int32_t,
                             zqtc::string& key, bool hashMode) {
  if (column.scale == 0) return writeIntegerTextKey(hash, binding, row, rowSize, Unit, key, hashMode);
  if (column.scale == KEY_FLOATING_SCALE) return false;
  return writeDecimalTextKey(hash, binding, row, rowSize, column.scale, Unit, key, hashMode);
}

bool normalizeBinary(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                     std::uint64_t rowSize, const KeyColumn&, std::int32_t, zqtc::string& key,
                     bool hashMode) {
  std::int64_t length = 0;
  if (!binding.readIndicator(row, rowSize, length) || length < 0) return false;
  const std::uint8_t* bytes = binding.valueAt(row, rowSize);
  if (bytes == nullptr && length > 0) return false;
  return emitKeyText(hash, key, reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length),
              hashMode);
}

bool normalizeTimestampStruct(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                              std::uint64_t rowSize, const KeyColumn&, std::int32_t granularity,
                              zqtc::string& key, bool hashMode) {
  OdbcTimestamp value{};
  if (!readValue(binding, row, rowSize, value)) return false;
  return writeDateKey(hash, value, granularity, key, hashMode);
}

bool normalizeDateOnlyStruct(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                             std::uint64_t rowSize, const KeyColumn&, std::int32_t granularity,
                             zqtc::string& key, bool hashMode) {
  OdbcDate date{};
  if (!readValue(binding, row, rowSize, date)) return false;
  OdbcTimestamp value{};
  value.year = date.year;
  value.month = date.month;
  value.day = date.day;
  return writeDateKey(hash, value, granularity, key, hashMode);
}

std::uint16_t twoDigits(const std::uint8_t* text, std::uint64_t at, LiteralCodeUnit unit) {
  return static_cast<std::uint16_t>((codeUnitAt(text, at, unit) - '0') * 10 +
                                    (codeUnitAt(text, at + 1, unit) - '0'));
}

template <LiteralCodeUnit Unit>
bool normalizeDateLiteral(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                          std::uint64_t rowSize, const KeyColumn&, std::int32_t granularity,
                          zqtc::string& key, bool hashMode) {
  KeyCharacters chars;
  if (!readKeyCharacters(binding, row, rowSize, Unit, true, chars)) return false;
  std::uint64_t begin = 0;
  while (begin < chars.units && isKeyBlank(codeUnitAt(chars.text, begin, Unit))) ++begin;
  const std::uint64_t n = chars.units - begin;
  const std::uint8_t* rest = chars.text + begin * codeUnitSize(Unit);
  bool digitsOnly = n > 0;
  for (std::uint64_t i = 0; i < n && digitsOnly; ++i) {
    const std::uint32_t c = codeUnitAt(rest, i, Unit);
    digitsOnly = c >= '0' && c <= '9';
  }
  OdbcTimestamp value{};
  if (digitsOnly) {
    // YYYYMM or YYYYMMDD, further digits ignored; the fields unchecked.
    if (n < 6 || n == 7) return false;
    value.year = static_cast<std::int16_t>(twoDigits(rest, 0, Unit) * 100 + twoDigits(rest, 2, Unit));
    value.month = twoDigits(rest, 4, Unit);
    value.day = n == 6 ? 0 : twoDigits(rest, 6, Unit);
  } else if (!parseTimestampLiteral(value, rest, rest + n * codeUnitSize(Unit), Unit)) {
    return false;
  }
  return writeDateKey(hash, value, granularity, key, hashMode);
}

void appendUtf8(zqtc::string& key, std::uint32_t u) {
  if (u < 0x80) {
    key.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    key.push_back(static_cast<char>(0xC0 | (u >> 6)));
    key.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    key.push_back(static_cast<char>(0xE0 | (u >> 12)));
    key.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    key.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

template <LiteralCodeUnit Unit, int Strip>
bool normalizeCharacterText(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                            std::uint64_t rowSize, const KeyColumn&, std::int32_t,
                            zqtc::string& key, bool hashMode) {
  KeyCharacters chars;
  if (!readKeyCharacters(binding, row, rowSize, Unit, Strip != 0, chars)) return false;
  if constexpr (Unit == LiteralCodeUnit::Byte) {
    std::uint8_t high = 0;
    for (std::uint64_t i = 0; i < chars.units; ++i) high |= chars.text[i];
    if ((high & 0x80) == 0) {
      return emitKeyText(hash, key, reinterpret_cast<const char*>(chars.text),
                         static_cast<std::size_t>(chars.units), hashMode);
    }
  }
  std::uint64_t converted = 0;
  for (std::uint64_t i = 0; i < chars.units; ++i) {
    const std::uint32_t u = codeUnitAt(chars.text, i, Unit);
    converted += u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
  }
  if (converted > MAX_CONVERTED_LENGTH) return false;
  key.clear();
  key.reserve(static_cast<std::size_t>(converted));
  for (std::uint64_t i = 0; i < chars.units; ++i) appendUtf8(key, codeUnitAt(chars.text, i, Unit));
  if (hashMode) hash = hashPartitionKey(key.data(), key.size());
  return true;
}

template <template <typename> class F>
KeyNormaliser byIntegerHostType(std::int32_t hostType) {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UINT1:
      return F<std::uint8_t>::call;
    case ORVEX_HOSTTYPE_INT1:
      return F<std::int8_t>::call;
    case ORVEX_HOSTTYPE_UINT2:
      return F<std::uint16_t>::call;
    case ORVEX_HOSTTYPE_INT2:
      return F<std::int16_t>::call;
    case ORVEX_HOSTTYPE_UINT4:
      return F<std::uint32_t>::call;
    case ORVEX_HOSTTYPE_INT4:
      return F<std::int32_t>::call;
    case ORVEX_HOSTTYPE_UINT8:
      return F<std::uint64_t>::call;
    case ORVEX_HOSTTYPE_INT8:
      return F<std::int64_t>::call;
    default:
      return nullptr;
  }
}

template <typename T>
struct IntegerTextOf {
  static constexpr KeyNormaliser call = &normalizeIntegerText<T>;
};
template <typename T>
struct ScaledIntegerOf {
  static constexpr KeyNormaliser call = &normalizeScaledInteger<T>;
};

enum class Text { Byte, UCS2LE, UCS2BE, None };
Text characterKind(std::int32_t hostType, bool withCesu8) {
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
      return Text::Byte;
    case ORVEX_HOSTTYPE_CESU8:
      return withCesu8 ? Text::Byte : Text::None;
    case ORVEX_HOSTTYPE_UCS2_LE:
      return Text::UCS2LE;
    case ORVEX_HOSTTYPE_UCS2_BE:
      return Text::UCS2BE;
    default:
      return Text::None;
  }
}

template <template <LiteralCodeUnit> class F>
KeyNormaliser byText(Text kind) {
  switch (kind) {
    case Text::Byte:
      return F<LiteralCodeUnit::Byte>::call;
    case Text::UCS2LE:
      return F<LiteralCodeUnit::UCS2LE>::call;
    case Text::UCS2BE:
      return F<LiteralCodeUnit::UCS2BE>::call;
    case Text::None:
      break;
  }
  return nullptr;
}

template <LiteralCodeUnit U>
struct IntegerLiteralOf {
  static constexpr KeyNormaliser call = &normalizeIntegerLiteral<U>;
};
template <LiteralCodeUnit U>
struct DecimalLiteralOf {
  static constexpr KeyNormaliser call = &normalizeDecimalLiteral<U>;
};
template <LiteralCodeUnit U>
struct DateLiteralOf {
  static constexpr KeyNormaliser call = &normalizeDateLiteral<U>;
};
template <LiteralCodeUnit U>
struct StrippedTextOf {
  static constexpr KeyNormaliser call = &normalizeCharacterText<U, 1>;
};
template <LiteralCodeUnit U>
struct KeptTextOf {
  static constexpr KeyNormaliser call = &normalizeCharacterText<U, 0>;
};

}  // namespace

const char* keyFamilyName(KeyFamily family) noexcept {
  switch (family) {
    case KeyFamily::None:
      return "-";
    case KeyFamily::IntegerText:
      return "normalizeIntegerText";
    case KeyFamily::DoubleText:
      return "normalizeDoubleText";
    case KeyFamily::ScaledDecimal:
      return "normalizeScaledDecimal";
    case KeyFamily::PackedDecimal:
      return "normalizePackedDecimal";
    case KeyFamily::IntegerLiteral:
      return "normalizeIntegerLiteral";
    case KeyFamily::DecimalLiteral:
      return "normalizeDecimalLiteral";
    case KeyFamily::Binary:
      return "normalizeBinary";
    case KeyFamily::DateStruct:
      return "normalizeDateStruct";
    case KeyFamily::DateLiteral:
      return "normalizeDateLiteral";
    case KeyFamily::CharacterText:
      return "normalizeCharacterText";
  }
  return "-";
}

KeyNormaliser keyNormaliserMember(KeyFamily family, std::int32_t hostType, std::uint8_t letter,
                                  bool chopBlanks) noexcept {
  switch (family) {
    case KeyFamily::None:
      return nullptr;
    case KeyFamily::IntegerText:
      return byIntegerHostType<IntegerTextOf>(hostType);
    case KeyFamily::DoubleText:
      return hostType == ORVEX_HOSTTYPE_DOUBLE ? &normalizeDoubleText : nullptr;
    case KeyFamily::ScaledDecimal:
      if (hostType == ORVEX_HOSTTYPE_DOUBLE) return &normalizeScaledDouble;
      return byIntegerHostType<ScaledIntegerOf>(hostType);
    case KeyFamily::PackedDecimal:
      if (hostType != ORVEX_HOSTTYPE_DECIMAL) return nullptr;
      return letter == 'B' ? &normalizePackedFixed : &normalizePackedInteger;
    case KeyFamily::IntegerLiteral:
      return byText<IntegerLiteralOf>(characterKind(hostType, true));
    case KeyFamily::DecimalLiteral:
      return byText<DecimalLiteralOf>(characterKind(hostType, false));
    case KeyFamily::Binary:
      return hostType == ORVEX_HOSTTYPE_BINARY ? &normalizeBinary : nullptr;
    case KeyFamily::DateStruct:
      if (hostType == ORVEX_HOSTTYPE_TIMESTAMP) return &normalizeTimestampStruct;
      return hostType == ORVEX_HOSTTYPE_DATE ? &normalizeDateOnlyStruct : nullptr;
    case KeyFamily::DateLiteral:
      return byText<DateLiteralOf>(characterKind(hostType, false));
    case KeyFamily::CharacterText: {
      const bool strip = letter == 'C' || chopBlanks;
      const Text kind = characterKind(hostType, false);
      return strip ? byText<StrippedTextOf>(kind) : byText<KeptTextOf>(kind);
    }
  }
  return nullptr;
}

}  // namespace ORVEX
