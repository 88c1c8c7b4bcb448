// The wire type codes as data: one row per type code the client knows, with
// its names, the layout of its field in a row, the rule of its size
// estimate, the family the output conversion groups it in, the class of
// translator that converts its parameters and columns and the plaintext
// form of its encrypted values. The field-length walk of the rows, the size
// estimate of a result set, the parameters part's field writer, the type
// families, the translator factory, the decrypter and the trace printers
// read these rows; no other place writes a type number or a
// fact of a type. A new type is one more row.
//
// Rules the table keeps:
// * The rows stand in ascending order of their codes, each code once
//   (checked below, at compile time).
// * `valueSize` is the value's bytes for the Fixed and Flagged layouts (a
//   Flagged field has a flag byte before them, 0 for NULL) and 0 for every
//   other layout; the parameters part writes a value of that size with no
//   length header.
// * A code with bit 0x80 set is the NULL form of the code below it.
//   `nullFormNamed` says whether the trace prints that form as the name and
//   "_NULL"; `nullFormLOB` whether a row's field of that code is read as a
//   LOB descriptor, as the code itself.
// * `encrypted` says how the decrypter reads a value of a column encrypted
//   on the client; its IndicatedSize and BareSize forms take valueSize.
// * wireType() answers for every byte, with the empty row (no layout, the
//   unknown estimate, no family, no translator) where the table has none.
// Everything here is constant; any thread may read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "interfaces/orvex/sql_type.h"

namespace ORVEX::WireTypes {

// How a column's field in a row of a RESULTSET or OUTPUTPARAMETERS part is
// laid out (docs/wire-protocol.md, "Column values").
enum class FieldLayout : std::uint8_t {
  None,           // the type has no field a row can carry
  Fixed,          // valueSize bytes
  Flagged,        // a flag byte (0: NULL), then valueSize bytes unless NULL
  LengthHeader,   // a value length header, then the data
  LOBDescriptor,  // a LOB descriptor, possibly with included data
};

// What a result set expects a column's field to take before it has seen a
// row, from the declared length L.
enum class SizeEstimate : std::uint8_t {
  Unknown,             // 5000
  Field,               // the field of the layout: valueSize, plus the flag byte when Flagged
  LengthRule,          // the field of L: L + 1 up to 245, L + 3 up to 65,535, else L + 5
  LengthRulePlusByte,  // the length rule of L + 1 (ALPHANUM's prefix byte)
  Locator,             // 1056, a LOB descriptor or a spatial value
};

// The families of type codes as the output conversion groups them.
enum class Family : std::uint8_t {
  None,
  Character,  // the character columns that read as text of the column's encoding
  Binary,     // the byte columns, spatial values and BRISCSTRUCT
};

// The class of translator of a type code's parameters and columns.
enum class TranslatorClass : std::uint8_t {
  None,
  TinyInt,
  SmallInt,
  Int,
  BigInt,
  Real,
  Double,
  Decimal,
  String,
  Alphanum,
  Binary,
  Date,
  Time,
  Timestamp,
  Longdate,
  Seconddate,
  Daydate,
  Secondtime,
  Fixed16,
  Fixed8,
  Fixed12,
  Boolean,
  LOB,
  BRISCStream,
  BRISCStruct,
  BRISCItab,
};

// How the plaintext of a value of a column encrypted on the client is laid
// out, as the decrypter reads it. Under random encryption NULL is encrypted
// like a value; under deterministic encryption it is the wire's 0xFF and
// the plaintext holds the value's bytes alone.
enum class EncryptedForm : std::uint8_t {
  None,           // the type's values are not decrypted
  IndicatedSize,  // random: an indicator byte (0 NULL, 1 value), then valueSize bytes
  BareSize,       // valueSize bytes; random: NULL is the type's NULL value
  IndicatedData,  // random: an indicator byte, then data of any length
};

// When a row's translator class applies.
enum class TranslatorRule : std::uint8_t {
  Always,
  InputOnly,       // input parameters only; none for other parameters and columns
  StringUpToDFV3,  // String for input parameters and up to data format version 3
};

struct WireType {
  std::uint8_t code = 0;
  const char* name = nullptr;       // the SQL type's name; null for a code with no type
  const char* traceName = nullptr;  // the packet trace's name; null where it has none
  FieldLayout layout = FieldLayout::None;
  std::uint8_t valueSize = 0;
  SizeEstimate estimate = SizeEstimate::Unknown;
  Family family = Family::None;
  TranslatorClass translator = TranslatorClass::None;
  TranslatorRule translatorRule = TranslatorRule::Always;
  bool nullFormNamed = false;
  bool nullFormLOB = false;
  // The code a parameter's value travels as when not its own (0: its own):
  // its NULL field is that code's NULL form.
  std::uint8_t travelsAs = 0;
  EncryptedForm encrypted = EncryptedForm::None;
};

namespace Rows {
using L = FieldLayout;
using E = SizeEstimate;
using F = Family;
using T = TranslatorClass;
using R = TranslatorRule;

// A code that only the trace names.
constexpr WireType named(std::uint8_t code, const char* name) noexcept {
  return {code, name, name, L::None, 0, E::Unknown, F::None, T::None, R::Always, true, false};
}
constexpr WireType fixed(std::uint8_t code, const char* name, std::uint8_t size,
                         T translator) noexcept {
  return {code, name, name, L::Fixed, size, E::Field, F::None, translator, R::Always, true, false};
}
constexpr WireType flagged(std::uint8_t code, const char* name, std::uint8_t size,
                           T translator) noexcept {
  return {code, name, name, L::Flagged, size, E::Field, F::None, translator, R::Always, true, false};
}
constexpr WireType variable(std::uint8_t code, const char* name, F family, T translator) noexcept {
  return {code, name, name, L::LengthHeader, 0, E::LengthRule, family, translator, R::Always, true,
          false};
}
constexpr WireType lob(std::uint8_t code, const char* name, bool nullFormLOB) noexcept {
  return {code, name, name, L::LOBDescriptor, 0, E::Locator, F::None, T::LOB, R::Always, true,
          nullFormLOB};
}
constexpr WireType nullNamed(WireType row) noexcept {
  row.nullFormNamed = true;
  return row;
}
constexpr WireType noNullName(WireType row) noexcept {
  row.nullFormNamed = false;
  return row;
}
constexpr WireType travelling(WireType row, std::uint8_t code) noexcept {
  row.travelsAs = code;
  return row;
}
constexpr WireType encrypted(WireType row, EncryptedForm form) noexcept {
  row.encrypted = form;
  return row;
}
constexpr WireType indicatedSize(WireType row) noexcept {
  return encrypted(row, EncryptedForm::IndicatedSize);
}
constexpr WireType bareSize(WireType row) noexcept { return encrypted(row, EncryptedForm::BareSize); }
constexpr WireType indicatedData(WireType row) noexcept {
  return encrypted(row, EncryptedForm::IndicatedData);
}

// clang-format off
inline constexpr WireType ALL[] = {
    named(ORVEX_SQLTYPE_NULL, "NULL"),
    indicatedSize(flagged(ORVEX_SQLTYPE_TINYINT, "TINYINT", 1, T::TinyInt)),
    indicatedSize(flagged(ORVEX_SQLTYPE_SMALLINT, "SMALLINT", 2, T::SmallInt)),
    indicatedSize(flagged(ORVEX_SQLTYPE_INT, "INT", 4, T::Int)),
    indicatedSize(flagged(ORVEX_SQLTYPE_BIGINT, "BIGINT", 8, T::BigInt)),
    bareSize(fixed(ORVEX_SQLTYPE_DECIMAL, "DECIMAL", 16, T::Decimal)),
    bareSize(fixed(ORVEX_SQLTYPE_REAL, "REAL", 4, T::Real)),
    bareSize(fixed(ORVEX_SQLTYPE_DOUBLE, "DOUBLE", 8, T::Double)),
    variable(ORVEX_SQLTYPE_CHAR, "CHAR", F::Character, T::String),
    indicatedData(variable(ORVEX_SQLTYPE_VARCHAR1, "VARCHAR1", F::Character, T::String)),
    variable(ORVEX_SQLTYPE_NCHAR, "NCHAR", F::Character, T::String),
    indicatedData(variable(ORVEX_SQLTYPE_NVARCHAR, "NVARCHAR", F::Character, T::String)),
    indicatedData(variable(ORVEX_SQLTYPE_BINARY, "BINARY", F::Binary, T::Binary)),
    indicatedData(variable(ORVEX_SQLTYPE_VARBINARY, "VARBINARY", F::Binary, T::Binary)),
    fixed(ORVEX_SQLTYPE_DATE, "DATE", 4, T::Date),
    fixed(ORVEX_SQLTYPE_TIME, "TIME", 4, T::Time),
    fixed(ORVEX_SQLTYPE_TIMESTAMP, "TIMESTAMP", 8, T::Timestamp),
    named(ORVEX_SQLTYPE_TIME_TZ, "TIME_TZ"),
    named(ORVEX_SQLTYPE_TIME_LTZ, "TIME_LTZ"),
    named(ORVEX_SQLTYPE_TIMESTAMP_TZ, "TIMESTAMP_TZ"),
    named(ORVEX_SQLTYPE_TIMESTAMP_LTZ, "TIMESTAMP_LTZ"),
    named(ORVEX_SQLTYPE_INTERVAL_YM, "INTERVAL_YM"),
    named(ORVEX_SQLTYPE_INTERVAL_DS, "INTERVAL_DS"),
    named(ORVEX_SQLTYPE_ROWID, "ROWID"),
    named(ORVEX_SQLTYPE_UROWID, "UROWID"),
    lob(ORVEX_SQLTYPE_CLOB, "CLOB", true),
    lob(ORVEX_SQLTYPE_NCLOB, "NCLOB", true),
    lob(ORVEX_SQLTYPE_BLOB, "BLOB", true),
    bareSize(fixed(ORVEX_SQLTYPE_BOOLEAN, "BOOLEAN", 1, T::Boolean)),
    variable(ORVEX_SQLTYPE_STRING, "STRING", F::Character, T::String),
    variable(ORVEX_SQLTYPE_NSTRING, "NSTRING", F::Character, T::String),
    lob(ORVEX_SQLTYPE_LOCATOR, "LOCATOR", true),
    lob(ORVEX_SQLTYPE_NLOCATOR, "NLOCATOR", true),
    variable(ORVEX_SQLTYPE_BSTRING, "BSTRING", F::Binary, T::Binary),
    named(ORVEX_SQLTYPE_DECIMAL_DIGIT_ARRAY, "DECIMAL_DIGIT_ARRAY"),
    variable(ORVEX_SQLTYPE_VARCHAR2, "VARCHAR2", F::Character, T::String),
    {ORVEX_SQLTYPE_TABLE, "TABLE", "TABLE", L::LengthHeader, 0, E::Unknown, F::None,
     T::BRISCStream, R::InputOnly, false, false},
    {ORVEX_SQLTYPE_BRISCSTREAM, "BRISCSTREAM", nullptr, L::LengthHeader, 0, E::Unknown, F::None,
     T::BRISCStream, R::Always, false, false},
    {ORVEX_SQLTYPE_BRISCSTRUCT, "BRISCSTRUCT", nullptr, L::LengthHeader, 0, E::LengthRule,
     F::Binary, T::BRISCStruct, R::Always, false, false},
    noNullName(lob(ORVEX_SQLTYPE_TEXT, "TEXT", true)),
    travelling(noNullName(variable(ORVEX_SQLTYPE_SHORTTEXT, "SHORTTEXT", F::Character, T::String)),
               ORVEX_SQLTYPE_STRING),
    noNullName(lob(ORVEX_SQLTYPE_BINTEXT, "BINTEXT", false)),
    {ORVEX_SQLTYPE_ALPHANUM, "ALPHANUM", "ALPHANUM", L::LengthHeader, 0, E::LengthRulePlusByte,
     F::None, T::Alphanum, R::StringUpToDFV3, false, false, ORVEX_SQLTYPE_STRING},
    bareSize(noNullName(fixed(ORVEX_SQLTYPE_LONGDATE, "LONGDATE", 8, T::Longdate))),
    bareSize(noNullName(fixed(ORVEX_SQLTYPE_SECONDDATE, "SECONDDATE", 8, T::Seconddate))),
    bareSize(noNullName(fixed(ORVEX_SQLTYPE_DAYDATE, "DAYDATE", 4, T::Daydate))),
    bareSize(noNullName(fixed(ORVEX_SQLTYPE_SECONDTIME, "SECONDTIME", 4, T::Secondtime))),
    // A code of no type of its own that the size estimate counts as a
    // locator.
    {70, nullptr, nullptr, L::None, 0, E::Locator, F::None, T::None, R::Always, false, false},
    {ORVEX_SQLTYPE_ST_GEOMETRY, "ST_GEOMETRY", "GEOMETRY", L::LengthHeader, 0, E::Locator,
     F::Binary, T::Binary, R::Always, false, false, ORVEX_SQLTYPE_VARBINARY},
    {ORVEX_SQLTYPE_ST_POINT, "ST_POINT", "POINT", L::LengthHeader, 0, E::Locator, F::Binary,
     T::Binary, R::Always, false, false, ORVEX_SQLTYPE_VARBINARY},
    indicatedData(flagged(ORVEX_SQLTYPE_FIXED16, "FIXED16", 16, T::Fixed16)),
    {ORVEX_SQLTYPE_BRISC_ITAB, "BRISC_ITAB", nullptr, L::None, 0, E::Unknown, F::None,
     T::BRISCItab, R::InputOnly, false, false},
    indicatedData(flagged(ORVEX_SQLTYPE_FIXED8, "FIXED8", 8, T::Fixed8)),
    indicatedData(flagged(ORVEX_SQLTYPE_FIXED12, "FIXED12", 12, T::Fixed12)),
};
// clang-format on

constexpr bool ascending() noexcept {
  for (std::size_t i = 1; i < std::size(ALL); ++i) {
    if (ALL[i - 1].code >= ALL[i].code) return false;
  }
  return true;
}
static_assert(ascending(), "the rows stand in ascending order of their codes, each code once");

constexpr bool sizesFollowLayouts() noexcept {
  for (const WireType& row : ALL) {
    const bool sized = row.layout == L::Fixed || row.layout == L::Flagged;
    if (sized != (row.valueSize != 0)) return false;
    if (row.code >= ORVEX_SQLTYPE_NULL_BIT) return false;
  }
  return true;
}
static_assert(sizesFollowLayouts(), "a value size for exactly the Fixed and Flagged layouts");

constexpr bool encryptedSizesKnown() noexcept {
  for (const WireType& row : ALL) {
    const bool sized = row.encrypted == EncryptedForm::IndicatedSize ||
                       row.encrypted == EncryptedForm::BareSize;
    if (sized && row.valueSize == 0) return false;
  }
  return true;
}
static_assert(encryptedSizesKnown(), "an encrypted form of a fixed size has a value size");

// Every byte's row: the table's row of the code, the empty row (with the
// code) where the table has none.
constexpr std::array<WireType, 256> byCode() noexcept {
  std::array<WireType, 256> rows{};
  for (std::size_t c = 0; c < rows.size(); ++c) rows[c].code = static_cast<std::uint8_t>(c);
  for (const WireType& row : ALL) rows[row.code] = row;
  return rows;
}
inline constexpr std::array<WireType, 256> BY_CODE = byCode();

}  // namespace Rows

// The rows of the table, in ascending order of their codes.
inline constexpr std::span<const WireType> ALL_WIRE_TYPES{Rows::ALL};

// The row of `code` (the empty row where the table has none). A NULL form
// (bit 0x80) has no row of its own here.
constexpr const WireType& wireType(std::uint8_t code) noexcept { return Rows::BY_CODE[code]; }

// The field layout and value size of a column of `typeCode` in a row, the
// NULL forms of the LOB codes (nullFormLOB) read as their code: the
// field-length walk's lookup, one load per column.
struct FieldShape {
  FieldLayout layout = FieldLayout::None;
  std::uint8_t valueSize = 0;
};
namespace Rows {
constexpr std::array<FieldShape, 256> fieldShapes() noexcept {
  std::array<FieldShape, 256> shapes{};
  for (const WireType& row : ALL) {
    shapes[row.code] = {row.layout, row.valueSize};
    if (row.nullFormLOB) shapes[row.code | ORVEX_SQLTYPE_NULL_BIT] = {row.layout, row.valueSize};
  }
  return shapes;
}
inline constexpr std::array<FieldShape, 256> FIELD_SHAPES = fieldShapes();
}  // namespace Rows
constexpr FieldShape fieldShape(std::int32_t typeCode) noexcept {
  if (typeCode < 0 || typeCode > 255) return {};
  return Rows::FIELD_SHAPES[static_cast<std::size_t>(typeCode)];
}

}  // namespace ORVEX::WireTypes
