// The binary output converters: BINARY, VARBINARY, BSTRING, ST_GEOMETRY,
// ST_POINT and BRISCSTRUCT values as bytes, or as their upper-case
// hexadecimal text (two characters a byte, high nibble first) in a
// character width of 1, 2 or 4 bytes.
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/value_length_header.h"

namespace ORVEX::Conversion {
namespace {

// The value after the NULL test and the start offset (counted in bytes
// from 1); `done` holds the result when nothing is left to convert.
struct BinaryValue {
  const std::uint8_t* data;
  std::size_t length;
  bool done;
  ORVEX_Retcode result;
};

BinaryValue readBinary(const DatabaseValue& value, HostVariable& host,
                       const ConversionOptions& options) {
  const ValueBytes bytes = readValueBytes(value, options);
  if (bytes.isNull) {
    setIndicator(host, -1);
    return {nullptr, 0, true, ORVEX_OK};
  }
  if (options.startPosition > 1) {
    const auto skip = static_cast<std::uint64_t>(options.startPosition - 1);
    if (bytes.length < skip) return {nullptr, 0, true, ORVEX_NO_DATA_FOUND};
    return {bytes.data + skip, bytes.length - static_cast<std::size_t>(skip), false, ORVEX_OK};
  }
  return {bytes.data, bytes.length, false, ORVEX_OK};
}

ORVEX_Retcode copyBinary(const DatabaseValue& value, HostVariable& host,
                         const ConversionOptions& options) {
  const BinaryValue v = readBinary(value, host, options);
  if (v.done) return v.result;
  return copyBytesToHost(v.data, v.length, host, options);
}

// The hexadecimal text in units of `Width` bytes, the character in the
// last byte of a big-endian unit. Only whole bytes are converted; with
// `terminate` the text and its terminator stay inside the buffer, and a
// buffer shorter than one unit receives no terminator. The buffer length
// field receives the bytes used.
template <std::size_t Width, bool BigEndian>
ORVEX_Retcode hexText(const DatabaseValue& value, HostVariable& host,
                      const ConversionOptions& options) {
  const BinaryValue v = readBinary(value, host, options);
  if (v.done) return v.result;
  std::size_t n = v.length;
  if (options.chopBlanks) {
    while (n > 0 && v.data[n - 1] == 0x20) --n;
  }
  const std::size_t room = bufferRoom(host);
  const bool terminator = options.terminate && room >= Width;
  const std::size_t textRoom = options.terminate ? (terminator ? room - Width : 0) : room;
  const std::size_t fit = textRoom / (2 * Width);
  const std::size_t k = n < fit ? n : fit;
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::uint8_t* out = hostBytes(host);
  for (std::size_t i = 0; i < k; ++i) {
    const char pair[2] = {DIGITS[v.data[i] >> 4], DIGITS[v.data[i] & 0x0F]};
    for (int c = 0; c < 2; ++c) {
      std::uint8_t* unit = out + (2 * i + static_cast<std::size_t>(c)) * Width;
      if constexpr (Width > 1) std::memset(unit, 0, Width);
      unit[BigEndian ? Width - 1 : 0] = static_cast<std::uint8_t>(pair[c]);
    }
  }
  std::size_t used = 2 * k * Width;
  if (terminator) {
    std::memset(out + used, 0, Width);
    used += Width;
  }
  host.bufferLength = static_cast<std::int64_t>(used);
  setIndicator(host, static_cast<std::int64_t>(n * 2 * Width));
  return k < n || (options.terminate && !terminator) ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

}  // namespace

constexpr RowEntry BINARY_ENTRIES[] = {
    {ORVEX_HOSTTYPE_BINARY, &copyBinary},        {ORVEX_HOSTTYPE_ASCII, &hexText<1, false>},
    {ORVEX_HOSTTYPE_UTF8, &hexText<1, false>},   {ORVEX_HOSTTYPE_CESU8, &hexText<1, false>},
    {ORVEX_HOSTTYPE_UCS2_BE, &hexText<2, true>}, {ORVEX_HOSTTYPE_UCS2_LE, &hexText<2, false>},
    {ORVEX_HOSTTYPE_UCS4_BE, &hexText<4, true>}, {ORVEX_HOSTTYPE_UCS4_LE, &hexText<4, false>},
};
constexpr RowEntry BRISCSTRUCT_ENTRIES[] = {
    {ORVEX_HOSTTYPE_BINARY, &copyBinary},
    {ORVEX_HOSTTYPE_ASCII, &hexText<1, false>},
    {ORVEX_HOSTTYPE_UCS2_BE, &copyBinary},
    {ORVEX_HOSTTYPE_UCS2_LE, &copyBinary},
};

const ConverterRow BINARY_CONVERTERS = makeRow(BINARY_ENTRIES);
const ConverterRow BRISCSTRUCT_CONVERTERS = makeRow(BRISCSTRUCT_ENTRIES);

}  // namespace ORVEX::Conversion
