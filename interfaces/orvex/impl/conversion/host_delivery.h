// Writing into the host variable: the length indicator, bytes, the ASCII
// texts of the number and date converters in every character width, and
// fixed-size host values.
//
// Every function writes only inside the buffer length (a negative buffer
// length counts as 0) and the indicator only when the variable has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

inline void setIndicator(HostVariable& host, std::int64_t value) noexcept {
  if (host.lengthIndicator != nullptr) *host.lengthIndicator = value;
}

// The buffer length, 0 when negative.
inline std::size_t bufferRoom(const HostVariable& host) noexcept {
  return host.bufferLength > 0 ? static_cast<std::size_t>(host.bufferLength) : 0;
}

inline std::uint8_t* hostBytes(const HostVariable& host) noexcept {
  return static_cast<std::uint8_t*>(host.data);
}

// Copies min(count, buffer length) bytes (after dropping trailing 0x20 with
// chopBlanks); the indicator receives the count; ORVEX_DATA_TRUNC when
// fewer were copied. No terminator.
ORVEX_Retcode copyBytesToHost(const std::uint8_t* bytes, std::size_t count, HostVariable& host,
                              const ConversionOptions& options) noexcept;

// The `length` ASCII characters of `text` as units of 1, 2 or 4 bytes (the
// character in the first byte of a little-endian unit, the last of a
// big-endian one): as many as fit the buffer (less one unit with
// `terminate`, which then writes a zero unit behind them; a buffer shorter
// than one unit receives nothing). The indicator receives length * unit;
// ORVEX_DATA_TRUNC when characters or the terminator did not fit.
template <std::size_t Unit, bool BigEndian>
ORVEX_Retcode deliverTextUnits(const char* text, std::size_t length, HostVariable& host,
                               const ConversionOptions& options) noexcept;

using TextDelivery = ORVEX_Retcode (*)(const char*, std::size_t, HostVariable&,
                                       const ConversionOptions&) noexcept;

inline constexpr TextDelivery deliverText = &deliverTextUnits<1, false>;
inline constexpr TextDelivery deliverTextUCS2LE = &deliverTextUnits<2, false>;
inline constexpr TextDelivery deliverTextUCS2BE = &deliverTextUnits<2, true>;
inline constexpr TextDelivery deliverTextUCS4LE = &deliverTextUnits<4, false>;
inline constexpr TextDelivery deliverTextUCS4BE = &deliverTextUnits<4, true>;

// The delivery of an ASCII text into the host type's character width (2, 4,
// 37 and 33 one byte; 20 and 21 two; 41 and 42 four); null for a host type
// that is no text.
TextDelivery textDeliveryFor(std::int32_t hostType) noexcept;

// Raises runtime error 41 (needed `size`, supplied the buffer length).
[[noreturn, gnu::cold]] void raiseHostTooShort(const HostVariable& host, std::size_t size,
                                               const ConversionOptions& options);

// Raises runtime error 41 when the buffer is shorter than a fixed-size host
// value of `size` bytes.
inline void requireHostSize(const HostVariable& host, std::size_t size,
                            const ConversionOptions& options) {
  if (bufferRoom(host) < size) raiseHostTooShort(host, size, options);
}

// Stores the `size` bytes of a fixed-size host value after
// requireHostSize; the indicator receives the size. ORVEX_OK.
inline ORVEX_Retcode storeFixed(const void* bytes, std::size_t size, HostVariable& host,
                                const ConversionOptions& options) {
  requireHostSize(host, size, options);
  std::memcpy(host.data, bytes, size);
  setIndicator(host, static_cast<std::int64_t>(size));
  return ORVEX_OK;
}

}  // namespace ORVEX::Conversion
