// What the date and time output converters share about host variables:
// the ODBC structures stored as fixed-size values, the one zero character
// some NULL and empty texts leave at the start of the buffer, and the room
// a compact text needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/datetime/date_time_text.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"

namespace ORVEX::Conversion {

// One zero character of `unit` bytes at the start of the buffer, when the
// buffer holds one.
inline void putZeroCharacter(HostVariable& host, std::size_t unit) noexcept {
  if (host.data != nullptr && bufferRoom(host) >= unit) std::memset(host.data, 0, unit);
}

// The buffer holds `characters` of `unit` bytes and, with `terminate`,
// the terminator.
inline bool holdsCharacters(const HostVariable& host, std::size_t characters, std::size_t unit,
                            bool terminate) noexcept {
  return bufferRoom(host) >= (characters + (terminate ? 1 : 0)) * unit;
}

// The buffer's length in characters of `unit` bytes (compact forms).
inline std::int64_t lengthInCharacters(const HostVariable& host, std::size_t unit) noexcept {
  return host.bufferLength / static_cast<std::int64_t>(unit);
}

inline ORVEX_Retcode storeDate(const DateTimeFields& f, HostVariable& host,
                               const ConversionOptions& options) {
  const OdbcDate d{static_cast<std::int16_t>(f.year), static_cast<std::uint16_t>(f.month),
                   static_cast<std::uint16_t>(f.day)};
  return storeFixed(&d, sizeof d, host, options);
}

inline ORVEX_Retcode storeTime(const DateTimeFields& f, HostVariable& host,
                               const ConversionOptions& options) {
  const OdbcTime t{static_cast<std::uint16_t>(f.hour), static_cast<std::uint16_t>(f.minute),
                   static_cast<std::uint16_t>(f.second)};
  return storeFixed(&t, sizeof t, host, options);
}

inline ORVEX_Retcode storeTimestamp(const DateTimeFields& f, HostVariable& host,
                                    const ConversionOptions& options) {
  const OdbcTimestamp t{static_cast<std::int16_t>(f.year),  static_cast<std::uint16_t>(f.month),
                        static_cast<std::uint16_t>(f.day),   static_cast<std::uint16_t>(f.hour),
                        static_cast<std::uint16_t>(f.minute), static_cast<std::uint16_t>(f.second),
                        f.fraction};
  return storeFixed(&t, sizeof t, host, options);
}

}  // namespace ORVEX::Conversion
