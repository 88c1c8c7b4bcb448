// The length of one column's field in a row of a RESULTSET or
// OUTPUTPARAMETERS part, by the column's type code and the field's own
// first bytes (docs/wire-protocol.md, "Column values"), so that a row can
// be stepped over column by column without converting it. The layout of
// each type code is its row's in the wire type table.
//
// The reader looks at no byte at or past `available`: a field whose header
// or whole length does not lie within it has no length.
#pragma once

#include <cstdint>

namespace ORVEX {

// The bytes of the field at `field`, of which `available` may be read, for
// a column of `typeCode` (a column encrypted on the client stands here as
// VARBINARY 13, as the translator array lists it): true with `length` set;
// false when the field runs past the available bytes, its length header is
// invalid (248-254), a LOB descriptor announces a negative length, or the
// type code has no field layout.
bool columnFieldLength(std::int32_t typeCode, const std::uint8_t* field, std::uint64_t available,
                       std::uint64_t& length) noexcept;

// The bytes of the row at `row`, of which `available` may be read, whose
// `columns` fields have the type codes at `typeCodes`: true with `length`
// set when every field has a length within them (columnFieldLength), else
// false. With `ends`, the end of each of the first `recorded` fields,
// counted from the row's start, goes there (also of the fields read before
// a failure).
bool rowFieldsLength(const std::int32_t* typeCodes, std::int32_t columns, const std::uint8_t* row,
                     std::uint64_t available, std::uint64_t& length, std::uint32_t* ends,
                     std::int32_t recorded) noexcept;

// True for the type codes whose field is a LOB descriptor: the LOB rows of
// the wire type table (wire_types/wire_type_table.h), and the NULL forms
// (bit 0x80) of those whose row reads them as the code itself (BINTEXT's
// is not among them).
bool isLOBFieldTypeCode(std::int32_t typeCode) noexcept;

}  // namespace ORVEX
