// The typed readers of connect properties: one per kind of value, each
// reading a property by the rule of its row (connect_property_table.h),
// whichever store holds it (a connect-property map, the options of a
// communication URI, or a PropertyValue made by the caller).
//
//   f.connectTimeout = PropertyReaders::readUnsigned(properties, P::CONNECTTIMEOUT);
//   const bool encrypt = PropertyReaders::readBoolean(uri, P::ENCRYPT);
//
// Rules every reader keeps:
// * An absent value (in a map also an empty one, property_value.h) reads
//   as the row's `absent` text read by the same rule, or as the default the
//   caller names. Present values never fall back to it, except where the
//   rule says so (NumberRule::Stream and StreamInt).
// * Words ("TRUE", "statement") are compared with letters in any case; a
//   character outside ASCII matches nothing.
// * Numbers are read as their NumberRule says (connect_property_table.h),
//   every result defined, with no allocation.
// * Only readText allocates (and raises the allocator's failure); every
//   other reader is noexcept. Any thread may read a store it owns.
#pragma once

#include <concepts>
#include <cstdint>

#include "interfaces/orvex/impl/properties/connect_property_table.h"
#include "interfaces/orvex/impl/properties/property_value.h"
#include "zqt/base/string.h"

namespace ORVEX {

class ConnectProperties;

// The value of `id` in a connect-property map, found as getProperty finds
// it (the name, then its alias).
PropertyValue valueIn(const ConnectProperties& properties, ConnectProperty id) noexcept;
// The value of `id` among options that give a name's text or null (the
// options of a communication URI).
template <class Options>
requires requires(const Options& options) {
  { options.getProperty("") } -> std::convertible_to<const zqtc::string*>;
}
PropertyValue valueIn(const Options& options, ConnectProperty id) {
  return PropertyValue::of(options.getProperty(ConnectPropertyTable::nameOf(id)));
}
// A value the caller already holds.
inline PropertyValue valueIn(const PropertyValue& value, ConnectProperty) noexcept { return value; }

namespace PropertyReaders {

// The words of a boolean: true for these, in any case.
inline constexpr const char* TRUE_WORDS[] = {"1", "TRUE", "YES"};
// The words that switch a property off explicitly, in any case.
inline constexpr const char* OFF_WORDS[] = {"0", "OFF", "NO", "FALSE"};

// ---- The readers of a value ----

// A number by `rule` (Decimal, AnyBase or Stream; any other reads as
// Decimal); absent: `absent`.
std::uint32_t unsignedByRule(NumberRule rule, const PropertyValue& value,
                             std::uint32_t absent) noexcept;
// A number by `rule` (Int, Wide or StreamInt; any other reads as Int);
// absent, and for StreamInt a text without a number in the int range:
// `absent`.
std::int64_t signedByRule(NumberRule rule, const PropertyValue& value,
                          std::int64_t absent) noexcept;

// The same by the rule of the row of `id`.

std::uint32_t unsignedOf(ConnectProperty id, const PropertyValue& value,
                         std::uint32_t absent) noexcept;
std::int64_t signedOf(ConnectProperty id, const PropertyValue& value, std::int64_t absent) noexcept;
// A Boolean: one of TRUE_WORDS; any other text false; absent: `absent`.
bool booleanOf(const PropertyValue& value, bool absent) noexcept;
// Whether the text is one of OFF_WORDS; false when absent.
bool isSwitchedOff(const PropertyValue& value) noexcept;
// The distribution scope: "statement" and "statement_only" 2, "connection"
// 1, "all" 3; any other text and no text 0.
std::int32_t scopeOf(const PropertyValue& value) noexcept;

// A TCP port: blanks skipped, a sign allowed, the decimal digits up to the
// first other character (no digit: 0). `valid` only for 1 to 65535, no
// sign "-": anything else is refused rather than cut to 16 bits.
struct PortReading {
  bool valid;
  std::uint16_t port;  // 0 unless valid
};
PortReading portOf(ConnectProperty id, const PropertyValue& value) noexcept;

// The row's `absent` text read by the row's rule (0 or false without one).
std::uint32_t absentUnsigned(ConnectProperty id) noexcept;
std::int64_t absentSigned(ConnectProperty id) noexcept;
bool absentBoolean(ConnectProperty id) noexcept;

// ---- The readers of a store ----

template <class Source>
std::uint32_t readUnsigned(const Source& source, ConnectProperty id) noexcept {
  return unsignedOf(id, valueIn(source, id), absentUnsigned(id));
}
template <class Source>
std::uint32_t readUnsigned(const Source& source, ConnectProperty id,
                           std::uint32_t absent) noexcept {
  return unsignedOf(id, valueIn(source, id), absent);
}
template <class Source>
std::int64_t readSigned(const Source& source, ConnectProperty id) noexcept {
  return signedOf(id, valueIn(source, id), absentSigned(id));
}
template <class Source>
bool readBoolean(const Source& source, ConnectProperty id) noexcept {
  return booleanOf(valueIn(source, id), absentBoolean(id));
}
template <class Source>
bool readBoolean(const Source& source, ConnectProperty id, bool absent) noexcept {
  return booleanOf(valueIn(source, id), absent);
}
template <class Source>
bool readSwitchedOff(const Source& source, ConnectProperty id) noexcept {
  return isSwitchedOff(valueIn(source, id));
}
template <class Source>
std::int32_t readScope(const Source& source, ConnectProperty id) noexcept {
  return scopeOf(valueIn(source, id));
}
template <class Source>
PortReading readPort(const Source& source, ConnectProperty id) noexcept {
  return portOf(id, valueIn(source, id));
}
// Whether the text (absent: the row's `absent` text, or none) is `word`.
template <class Source>
bool equalsWord(const Source& source, ConnectProperty id, const char* word) noexcept {
  const PropertyValue value = valueIn(source, id);
  if (value.isPresent()) return value.equals(word);
  const char* absent = ConnectPropertyTable::row(id).absent;
  return absent != nullptr && PropertyValue::of(absent).equals(word);
}

// The value of `id` in a map as 8-bit text: its characters converted to
// ASCII (a value that cannot be converted reads as empty); absent: the
// row's `absent` text, or empty. `present` tells whether the map has a
// value that is not empty.
zqtc::string readText(const ConnectProperties& properties, ConnectProperty id, bool& present);

// One int as a formatted stream extraction reads it from `at` (the
// StreamInt rule): blanks skipped, an optional sign, at least one decimal
// digit; false (nothing stored) without a digit or for a value outside the
// int range. `at` moves past what was read.
bool readStreamInt(const char*& at, std::int32_t& out) noexcept;

}  // namespace PropertyReaders

}  // namespace ORVEX
