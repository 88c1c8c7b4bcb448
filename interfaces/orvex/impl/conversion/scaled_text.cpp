// Fixed-notation decimal text into host variables of every character width.
#include "interfaces/orvex/impl/conversion/scaled_text.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"

namespace ORVEX::Conversion {
namespace {

struct Unit {
  std::size_t size;
  bool bigEndian;
};

Unit unitOf(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_BE:
      return {2, true};
    case ORVEX_HOSTTYPE_UCS2_LE:
      return {2, false};
    case ORVEX_HOSTTYPE_UCS4_BE:
      return {4, true};
    case ORVEX_HOSTTYPE_UCS4_LE:
      return {4, false};
    default:
      return {1, false};
  }
}

void putUnit(std::uint8_t* out, const Unit& unit, char c) noexcept {
  std::memset(out, 0, unit.size);
  out[unit.bigEndian ? unit.size - 1 : 0] = static_cast<std::uint8_t>(c);
}

}  // namespace

char ScaledText::at(std::int64_t i) const noexcept {
  if (negative) {
    if (i == 0) return '-';
    --i;
  }
  const std::int64_t integerLength = integerDigits > 0 ? integerDigits : 1;
  if (i < integerLength) {
    if (integerDigits <= 0 || i >= count) return '0';
    return static_cast<char>('0' + digits[i]);
  }
  if (i == integerLength) return '.';
  const std::int64_t position = integerDigits + (i - integerLength) - 1;  // 0-based
  return position >= 0 && position < count ? static_cast<char>('0' + digits[position]) : '0';
}

void ScaledText::format(char* out) const noexcept {
  char* p = out;
  if (negative) *p++ = '-';
  if (integerDigits <= 0) {
    *p++ = '0';
  } else {
    const std::int64_t present = integerDigits < count ? integerDigits : count;
    for (std::int64_t i = 0; i < present; ++i) *p++ = static_cast<char>('0' + digits[i]);
    for (std::int64_t i = present; i < integerDigits; ++i) *p++ = '0';
  }
  if (scale <= 0) return;
  *p++ = '.';
  for (std::int64_t j = 0; j < scale; ++j) {
    const std::int64_t position = integerDigits + j;
    *p++ = position >= 0 && position < count ? static_cast<char>('0' + digits[position]) : '0';
  }
}

ORVEX_Retcode deliverScaledText(const ScaledText& text, HostVariable& host,
                                const ConversionOptions& options, bool zeroBehind) noexcept {
  const Unit unit = unitOf(options.hostType);
  const std::int64_t length = text.length();
  if (length <= 96) {
    // The common short text: formatted whole, then delivered.
    char formatted[96];
    text.format(formatted);
    const ORVEX_Retcode r =
        textDeliveryFor(options.hostType)(formatted, static_cast<std::size_t>(length), host, options);
    const std::size_t characters = bufferRoom(host) / unit.size;
    if (zeroBehind && !options.terminate && static_cast<std::uint64_t>(length) < characters) {
      std::memset(hostBytes(host) + length * static_cast<std::int64_t>(unit.size), 0, unit.size);
    }
    return r;
  }
  setIndicator(host, length * static_cast<std::int64_t>(unit.size));
  const std::size_t characters = bufferRoom(host) / unit.size;
  if (characters == 0) return ORVEX_DATA_TRUNC;
  const std::size_t room = characters - (options.terminate ? 1 : 0);
  const std::size_t n =
      static_cast<std::uint64_t>(length) < room ? static_cast<std::size_t>(length) : room;
  std::uint8_t* out = hostBytes(host);
  if (unit.size == 1) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(text.at(static_cast<std::int64_t>(i)));
  } else {
    for (std::size_t i = 0; i < n; ++i) putUnit(out + i * unit.size, unit, text.at(static_cast<std::int64_t>(i)));
  }
  if (n < characters && (options.terminate || zeroBehind)) std::memset(out + n * unit.size, 0, unit.size);
  return n < static_cast<std::uint64_t>(length) ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

}  // namespace ORVEX::Conversion
