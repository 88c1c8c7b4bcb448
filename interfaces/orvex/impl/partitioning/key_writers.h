// The canonical key texts that several partition-key normalisers share:
// dates, integers from character data, DOUBLE and DECIMAL values, decimals
// from character data and DECIMAL values. Every byte of a text is fixed
// here, as the server writes the bounds of its ranges and hashes its keys.
//
// Each writer returns true when the value gives a key and false when it
// cannot (the key is not computable; nothing is reported). In hash mode
// the hash is hashPartitionKey of the text; the writers that build the
// text in `key` (the UCS-2 ones, the decimal literals) leave it there, the
// others leave `key` alone. In range mode `key` is replaced by the text and
// the hash is not written; a negative number has the empty text. A false
// result leaves the hash alone; `key` may be cleared or partly written.
//
// Character data: trailing spaces are not part of the value; blanks are
// space, tab, carriage return and line feed. DECIMAL host values carry
// 0x4000PPSS (P precision, S scale, bits 32-63 zero) in their length
// indicator; the packed field has (P + 2) / 2 bytes, the digits
// right-aligned before the sign nibble (behind a pad nibble when P is
// even; the field the parameter translators write), the sign 0xB or 0xD
// negative, 0xA, 0xC, 0xE or 0xF positive. Precisions and scales above 38
// give no key. Nothing allocates but the growth of `key`.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/datetime/timestamp_literal.h"
#include "interfaces/orvex/impl/partitioning/key_binding.h"
#include "zqt/base/string.h"

namespace ORVEX {

// The date fields of `value` by `granularity`: 0 YYYY-MM-DD, 1 YYYY, 2
// YYYY-MM in hash mode, the same without the minus signs in range mode; the
// year zero-filled to 4 (before a minus sign: -1 is 00-1), month and day
// to 2, the text cut after 11 characters. Another granularity: false.
bool writeDateKey(std::uint32_t& hash, const OdbcTimestamp& value, std::int32_t granularity,
                  zqtc::string& key, bool hashMode);

// The run of digits and signs of an integer literal, as written (leading
// zeros, a plus sign and signs in the middle kept), between blanks; range
// mode gives the empty text for a text that starts with a minus sign.
bool writeIntegerTextKey(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                         std::uint64_t rowSize, LiteralCodeUnit unit, zqtc::string& key,
                         bool hashMode);

// A decimal literal of `scale` (1-39) fraction digits: the sign and digit
// run as written, ".", the fraction digits and zeros up to the scale; more
// fraction digits than the scale: false. The big-endian UCS-2 form writes
// "byteslength" or "e-s" on the standard output when it fails for what
// follows the fraction or for too many fraction digits.
bool writeDecimalTextKey(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                         std::uint64_t rowSize, std::int32_t scale, LiteralCodeUnit unit,
                         zqtc::string& key, bool hashMode);

// A DOUBLE truncated toward zero to a signed 32-bit integer (NaN and values
// outside that range give -2147483648); hash mode refuses a double that is
// not exactly that integer, range mode drops the fraction.
bool writeIntegerKeyFromDouble(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                               std::uint64_t rowSize, zqtc::string& key, bool hashMode);

// The integer text of an integral DECIMAL value: no leading zeros, "0" for
// zero, a minus sign before a negative value in hash mode.
bool writeIntegerKeyFromDecimal(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                                std::uint64_t rowSize, zqtc::string& key, bool hashMode);

// A DECIMAL value at the column's scale: integer digits without leading
// zeros ("0" when none), ".", the value's fraction digits and zeros up to
// `columnScale`. False when the column's scale exceeds its precision or the
// value's scale exceeds the value's precision or the column's scale.
bool writeDecimalKeyFromDecimal(std::uint32_t& hash, const KeyBinding& binding,
                                std::int32_t columnPrecision, std::int32_t columnScale,
                                std::uint64_t row, std::uint64_t rowSize, zqtc::string& key,
                                bool hashMode);

// Installs the stream of the lines of writeDecimalTextKey (null: the
// standard output); for tests.
void setDecimalKeyMessageSink(void (*sink)(const char* line));

}  // namespace ORVEX
