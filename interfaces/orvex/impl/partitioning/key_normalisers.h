// The partition-key normalisers: one row's host value of a key parameter
// turned into the canonical key text of the key column's form, hashed in
// hash mode or left in the caller's text in range mode. The dispatch
// (key_dispatch.h) picks the member of a family by host type, key type
// letter and the connection's CHOPBLANKSINPUT.
//
// | family                  | host types                | text                           |
// |-------------------------|---------------------------|--------------------------------|
// | normalizeIntegerText    | UINT1 .. INT8             | decimal, "-" when negative     |
// | normalizeDoubleText     | DOUBLE                    | writeIntegerKeyFromDouble      |
// | normalizeScaledDecimal  | UINT1 .. INT8, DOUBLE     | integer "." scale zeros (B)    |
// | normalizePackedDecimal  | DECIMAL                   | the DECIMAL writers            |
// | normalizeIntegerLiteral | character                 | writeIntegerTextKey            |
// | normalizeDecimalLiteral | character                 | writeDecimalTextKey (B)        |
// | normalizeBinary         | BINARY                    | the bytes                      |
// | normalizeDateStruct     | DATE, TIMESTAMP           | writeDateKey                   |
// | normalizeDateLiteral    | character                 | digits YYYYMM[DD] or a literal |
// | normalizeCharacterText  | character                 | UTF-8                          |
//
// In range mode every numeric family gives a negative value the empty
// text. A normaliser that returns false leaves the hash alone (the key is
// not computable). Nothing allocates but the growth of `key`; integer and
// 7-bit texts are hashed where they lie.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/partitioning/key_binding.h"
#include "zqt/base/string.h"

namespace ORVEX {

using KeyNormaliser = bool (*)(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                               std::uint64_t rowSize, const KeyColumn& column,
                               std::int32_t granularity, zqtc::string& key, bool hashMode);

enum class KeyFamily : std::uint8_t {
  None,
  IntegerText,
  DoubleText,
  ScaledDecimal,
  PackedDecimal,
  IntegerLiteral,
  DecimalLiteral,
  Binary,
  DateStruct,
  DateLiteral,
  CharacterText,
};

// The family's name as the tables of the tests write it.
const char* keyFamilyName(KeyFamily family) noexcept;

// The member of `family` for `hostType`, for the key letter `letter` (read
// by the character text family: C always drops trailing spaces, S and V only
// with `chopBlanks`; by the packed decimals: I or B); null when the family
// has no member for the host type.
KeyNormaliser keyNormaliserMember(KeyFamily family, std::int32_t hostType, std::uint8_t letter,
                                  bool chopBlanks) noexcept;

}  // namespace ORVEX
