// The texts of date and time values that the output converters deliver,
// written as printf's "%.4d", "%.2d" and "%.9d" would write the fields
// (a field wider than its digits keeps all of them; a negative year gets
// its minus sign before four digits).
//
// Forms:
//   DATE             YYYY-MM-DD, compact YYYYMMDD
//   TIME             HH:MM:SS, compact HHMMSS
//   TIMESTAMP        YYYY-MM-DD HH:MM:SS.FFFFFFFFF (the blank a "T" in the
//                    ISO form), without ".F..." for whole seconds; compact
//                    forms chosen by the buffer's length in characters: 6
//                    HHMMSS, 8 YYYYMMDD, 14 YYYYMMDDHHMMSS, any other
//                    YYYYMMDDHHMMSSFFFFFFFFF
// Every writer returns the count of characters it wrote into `out`, which
// must hold DATE_TIME_TEXT_SIZE characters. No terminator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::Conversion {

inline constexpr std::size_t DATE_TIME_TEXT_SIZE = 64;

struct DateTimeFields {
  std::int64_t year = 0;
  std::uint32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t fraction = 0;  // nanoseconds
};

std::size_t writeDateText(char* out, const DateTimeFields& f, bool compact) noexcept;
std::size_t writeTimeText(char* out, const DateTimeFields& f, bool compact) noexcept;
// `withFraction` false: the 19-character form.
std::size_t writeTimestampText(char* out, const DateTimeFields& f, bool withFraction,
                               bool iso) noexcept;
// The compact form of a buffer of `characters`.
std::size_t writeCompactTimestampText(char* out, const DateTimeFields& f,
                                      std::int64_t characters) noexcept;

}  // namespace ORVEX::Conversion
