// DECIMAL host variables: packed decimals whose precision P and scale S are
// given as the word 0x4000PPSS (bits 16-31 0x4000, P in bits 8-15, S in
// bits 0-7; higher bits not tested), in the buffer length or in the length
// indicator; the packed field takes (P + 2) / 2 bytes.
//
// Packed field: P digit nibbles (behind one leading zero nibble when P is
// even) and a sign nibble, 0xC or 0xD, in the low nibble of the last byte;
// the last S digit nibbles hold the first S fraction digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {

// True when `word` has the 0x4000PPSS form.
constexpr bool isDecimalLengthWord(std::int64_t word) noexcept {
  return ((static_cast<std::uint64_t>(word) >> 16) & 0xFFFF) == 0x4000;
}

// The words of the packed host types of fixed shape: PACKED(8,3) 15 digits
// and scale 3, PACKED(15,3) 29 and 3, ORBISTIMESTAMP 15 and 0.
inline constexpr std::uint32_t PACKED_8_3_WORD = 0x40000F03;
inline constexpr std::uint32_t PACKED_15_3_WORD = 0x40001D03;
inline constexpr std::uint32_t PACKED_TIMESTAMP_WORD = 0x40000F00;

struct DecimalHostLength {
  std::int32_t precision;
  std::int32_t scale;
  std::size_t byteLength;  // the bytes of the buffer the packed value may use
};

// The precision, scale and byte length of a DECIMAL host variable:
// * no indicator, or a buffer length of the 0x4000PPSS form: P and S from
//   the buffer length, byte length (P + 2) / 2 (a plain buffer length
//   without indicator: runtime error 28);
// * else from the indicator's value (not of the form: runtime error 28); the
//   byte length is the buffer length, at least (P + 2) / 2 (else runtime
//   error 33).
DecimalHostLength decodeDecimalHostLength(const HostVariable& host,
                                          const ConversionOptions& options);

// Writes the value 0.d1...dn * 10^exponent (digit values 0-9, n may be 0 for
// zero) as the packed field: the whole byte length is zeroed first,
// fraction digits beyond S are dropped (ORVEX_DATA_TRUNC unless
// `suppressTruncation`), the indicator becomes (P + 2) / 2 and the host
// variable's buffer length the byte length. A value with more than P - S
// integer digits raises runtime error 11 with the text "-.digitsE<exponent>"
// and ORVEX_OVERFLOW.
ORVEX_Retcode writePackedDecimal(const std::uint8_t* digits, std::size_t count,
                                 std::int64_t exponent, bool negative, HostVariable& host,
                                 const DecimalHostLength& target, const ConversionOptions& options,
                                 bool suppressTruncation);

// The same field, results and errors for the DECIMAL `value` (not a
// marker), written from its binary coefficient where the field's integer
// (the value times 10^S, fraction digits dropped) fits 64 bits, from its
// digits otherwise.
ORVEX_Retcode writePackedDecimal(const Decimal128& value, HostVariable& host,
                                 const DecimalHostLength& target, const ConversionOptions& options,
                                 bool suppressTruncation);

// PACKED(8,3) and PACKED(15,3): `convert(described)`, a DECIMAL conversion,
// of the host variable with the fixed word (0x40000F03, 0x40001D03) in its
// indicator (a local one when the variable has none); the variable keeps
// the byte length the conversion stored.
template <class Convert>
ORVEX_Retcode withFixedDecimalWord(HostVariable& host, std::int64_t word, Convert&& convert) {
  std::int64_t scratch = 0;
  HostVariable described = host;
  if (described.lengthIndicator == nullptr) described.lengthIndicator = &scratch;
  *described.lengthIndicator = word;
  const ORVEX_Retcode result = convert(described);
  host.bufferLength = described.bufferLength;
  return result;
}

}  // namespace ORVEX::Conversion
