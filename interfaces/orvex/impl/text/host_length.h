// Effective byte length of a character value bound by an application: a
// host variable with an optional length indicator and a buffer length.
//
// Length indicators: 0 or more is a byte count (the buffer length is not
// consulted); -3 means zero-terminated (one zero unit of the value's
// encoding); every other negative value is no length and makes these
// functions return false, leaving the case to the caller. A zero-terminated
// search looks only inside the buffer length when that is positive.
// Results are byte counts. Nothing allocates; any thread may call.
#pragma once

#include <cstdint>

namespace support {

// The API's indicator for zero-terminated data.
inline constexpr std::int64_t NTS_INDICATOR = -3;

// 8-bit text (also UTF-8 and CESU-8). Without an indicator: zero-terminated
// when `nulTerminatedWithoutIndicator` is set, else the buffer length. With
// -3 and no positive buffer length, the search for the zero byte is not
// bounded. With `stripBlanks`, trailing bytes 20 are not counted.
bool hostLengthASCII(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                     std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks);

// 2-byte units: the zero search looks at unit-aligned offsets; without a
// positive buffer length it looks at most 2,147,483,647 bytes and gives
// that count when it finds no zero unit. Blank stripping removes trailing
// whole units equal to U+0020 in the order given by `littleEndian`; a
// trailing partial unit is dropped from a stripped length.
bool hostLengthUCS2(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                    std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks,
                    bool littleEndian);

// 4-byte units, as hostLengthUCS2.
bool hostLengthUCS4(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                    std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks,
                    bool littleEndian);

// The rule of the encoding's family without blank handling and without the
// zero-terminated default: ASCII, UTF-8, CESU-8 (1, 4, 5), UCS-2 (2, 3),
// UCS-4 (8, 9). Any other encoding returns false.
bool hostLength(const void* data, std::int32_t encoding, const std::int64_t* indicator,
                std::int64_t bufferLength, std::int64_t& length);

// Bytes before the first zero unit within `maxBytes`, or `maxBytes`. The
// 2- and 4-byte forms look at whole units only.
std::int64_t strnlenASCII(const void* data, std::int64_t maxBytes);
std::int64_t strnlenUCS2(const void* data, std::int64_t maxBytes);
std::int64_t strnlenUCS4(const void* data, std::int64_t maxBytes);

}  // namespace support
