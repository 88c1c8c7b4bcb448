// Bytes, ASCII texts and fixed-size values into host variables.
#include "interfaces/orvex/impl/conversion/host_delivery.h"

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {

template <std::size_t Unit, bool BigEndian>
ORVEX_Retcode deliverTextUnits(const char* text, std::size_t length, HostVariable& host,
                               const ConversionOptions& options) noexcept {
  setIndicator(host, static_cast<std::int64_t>(length * Unit));
  const std::size_t bytes = bufferRoom(host);
  if (bytes < Unit) return length == 0 && !options.terminate ? ORVEX_OK : ORVEX_DATA_TRUNC;
  const std::size_t room = bytes / Unit - (options.terminate ? 1 : 0);
  const std::size_t n = length < room ? length : room;
  std::uint8_t* out = hostBytes(host);
  if constexpr (Unit == 1) {
    if (n != 0) std::memcpy(out, text, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t* unit = out + i * Unit;
      std::memset(unit, 0, Unit);
      unit[BigEndian ? Unit - 1 : 0] = static_cast<std::uint8_t>(text[i]);
    }
  }
  if (options.terminate) std::memset(out + n * Unit, 0, Unit);
  return n < length ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

template ORVEX_Retcode deliverTextUnits<1, false>(const char*, std::size_t, HostVariable&,
                                                  const ConversionOptions&) noexcept;
template ORVEX_Retcode deliverTextUnits<2, false>(const char*, std::size_t, HostVariable&,
                                                  const ConversionOptions&) noexcept;
template ORVEX_Retcode deliverTextUnits<2, true>(const char*, std::size_t, HostVariable&,
                                                 const ConversionOptions&) noexcept;
template ORVEX_Retcode deliverTextUnits<4, false>(const char*, std::size_t, HostVariable&,
                                                  const ConversionOptions&) noexcept;
template ORVEX_Retcode deliverTextUnits<4, true>(const char*, std::size_t, HostVariable&,
                                                 const ConversionOptions&) noexcept;

ORVEX_Retcode copyBytesToHost(const std::uint8_t* bytes, std::size_t count, HostVariable& host,
                              const ConversionOptions& options) noexcept {
  if (options.chopBlanks) {
    while (count > 0 && bytes[count - 1] == 0x20) --count;
  }
  const std::size_t room = bufferRoom(host);
  const std::size_t n = count < room ? count : room;
  if (n != 0) std::memcpy(host.data, bytes, n);
  setIndicator(host, static_cast<std::int64_t>(count));
  return n < count ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

TextDelivery textDeliveryFor(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_ASCII_7BIT:
      return deliverText;
    case ORVEX_HOSTTYPE_UCS2_LE:
      return deliverTextUCS2LE;
    case ORVEX_HOSTTYPE_UCS2_BE:
      return deliverTextUCS2BE;
    case ORVEX_HOSTTYPE_UCS4_LE:
      return deliverTextUCS4LE;
    case ORVEX_HOSTTYPE_UCS4_BE:
      return deliverTextUCS4BE;
    default:
      return nullptr;
  }
}

void raiseHostTooShort(const HostVariable& host, std::size_t size,
                       const ConversionOptions& options) {
  raiseWithSizes(__FILE__, __LINE__, RuntimeError::CONVERSION_WOULD_TRUNCATE,
                 static_cast<std::int64_t>(size), host.bufferLength, options);
}

}  // namespace ORVEX::Conversion
