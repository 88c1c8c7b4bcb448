// Arbitrary bytes read as one call of the output conversion dispatcher, for
// the dispatcher's fuzz target and its randomised unit test: a type code, a
// host type, options, a host variable of a given length and a value.
//
// Layout of the input (missing bytes read as 0):
//   0     type code
//   1     host type (minus one, so that -1 occurs)
//   2     flags: 1 terminate, 2 chopBlanks, 4 no length header, 8 connection
//         item, 16 no length indicator, 32 business-suite SQL mode, 64 and
//         128 the header form (shortest; 246; 247; a lead byte 248-255)
//   3     data format version (bits 0-4); bit 5 compactTimeFormat, bit 6
//         emptyDateIsNull off, bit 7 isoTimestamp
//   4-5   buffer length (little-endian, below 1024)
//   6     start position
//   7     indicator preset: 0 zero; 1 a 0x4000PPSS word from bytes 8-9; 2 for
//         a DECIMAL host the word as the buffer length instead (the buffer
//         then the packed size), for others as 1; 3 -1; else the byte itself
//   8-9   precision and scale of the word, and of the column's description
//         (the DECIMAL and fixed-point converters read it; scale 255 stands
//         for 32767, a DECIMAL without a declared scale)
//   10-   the value's bytes
// A value that is read with a length header gets one that announces exactly
// its bytes (or a NULL or invalid lead byte); a fixed-layout value is padded
// with zeros to 32 bytes, the most any fixed layout reads. The caller
// guarantees the value layout this way; everything else is arbitrary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/testing/column_description.h"
#include "interfaces/orvex/impl/conversion/testing/fixed_conversion_settings.h"
#include "interfaces/orvex/impl/conversion/type_code_families.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion::testing {

struct FuzzCall {
  std::int32_t typeCode = 0;
  std::int32_t hostType = 0;
  ConversionOptions options;
  FixedConversionSettings settings{0, 0};
  ColumnDescription column{0, 0, 0};
  bool withIndicator = true;
  std::int64_t indicator = 0;
  std::int64_t bufferLength = 0;  // as the host variable gives it
  std::size_t allocated = 0;      // the bytes of the real buffer
  std::vector<std::uint8_t> value;
  std::uint32_t valueLength = 0;  // DatabaseValue::length
};

inline FuzzCall decodeFuzzInput(const std::uint8_t* data, std::size_t size) {
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
  FuzzCall call;
  call.typeCode = at(0);
  call.hostType = static_cast<std::int32_t>(at(1)) - 1;
  const std::uint8_t flags = at(2);
  call.options.terminate = (flags & 1) != 0;
  call.options.chopBlanks = (flags & 2) != 0;
  call.options.hasLengthHeader = (flags & 4) == 0;
  call.withIndicator = (flags & 16) == 0;
  call.settings =
      FixedConversionSettings(at(3) & 0x1F, (flags & 32) != 0 ? BUSINESS_SUITE_SQL_MODE : 0);
  call.options.compactTimeFormat = (at(3) & 0x20) != 0;
  call.options.emptyDateIsNull = (at(3) & 0x40) == 0;
  call.options.isoTimestamp = (at(3) & 0x80) != 0;
  if ((flags & 8) != 0) call.options.connectionItem = &call.settings;
  call.bufferLength = (at(4) | (at(5) << 8)) % 1024;
  call.allocated = static_cast<std::size_t>(call.bufferLength);
  call.options.startPosition = at(6);
  const std::int64_t word = 0x40000000 | (std::int64_t{at(8)} << 8) | at(9);
  switch (at(7)) {
    case 0:
      call.indicator = 0;
      break;
    case 1:
      call.indicator = word;
      break;
    case 2:
      if (call.hostType == ORVEX_HOSTTYPE_DECIMAL) {
        call.indicator = 0;
        call.bufferLength = word;
        call.allocated = (static_cast<std::size_t>(at(8)) + 2) / 2;
      } else {
        call.indicator = word;
      }
      break;
    case 3:
      call.indicator = -1;
      break;
    default:
      call.indicator = at(7);
      break;
  }
  call.options.typeCode = static_cast<std::uint32_t>(call.typeCode);
  call.options.hostType = call.hostType;
  call.column = ColumnDescription(static_cast<std::uint8_t>(call.typeCode), at(8),
                                  at(9) == 0xFF ? 32767 : at(9));
  call.options.valueMetaData = &call.column;

  const std::uint8_t* payload = size > 10 ? data + 10 : data;
  const std::size_t n = size > 10 ? size - 10 : 0;
  const std::uint32_t code =
      remappedTypeCode(static_cast<std::uint32_t>(call.typeCode), call.options);
  const bool variable =
      isCharacterTypeCode(code) || isBinaryTypeCode(code) || code == ORVEX_SQLTYPE_ALPHANUM;
  if (variable && call.options.hasLengthHeader) {
    switch (flags >> 6) {
      case 0:
        if (n <= 245) {
          call.value.push_back(static_cast<std::uint8_t>(n));
          break;
        }
        [[fallthrough]];
      case 1:
        if (n <= 0xFFFF) {
          call.value.insert(call.value.end(),
                            {246, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
          break;
        }
        [[fallthrough]];
      case 2:
        call.value.insert(call.value.end(),
                          {247, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
        break;
      default:
        call.value.push_back(static_cast<std::uint8_t>(248 + at(3) % 8));  // NULL or invalid
        break;
    }
    call.value.insert(call.value.end(), payload, payload + n);
    call.valueLength = static_cast<std::uint32_t>(call.value.size());
  } else {
    call.value.assign(payload, payload + n);
    call.valueLength = static_cast<std::uint32_t>(n);
    if (!variable && call.value.size() < 32) call.value.resize(32, 0);
  }
  return call;
}

}  // namespace ORVEX::Conversion::testing
