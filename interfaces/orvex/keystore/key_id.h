// Key ids of the key store: 16 bytes, written as 36 characters of
// lower-case hexadecimal in groups 8-4-4-4-12 joined by '-' (the object
// name of a key). Readers accept either case. Nothing here allocates or
// raises; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

inline constexpr std::size_t KEY_ID_SIZE = 16;
inline constexpr std::size_t KEY_ID_TEXT_LENGTH = 36;

// Writes the text and a NUL into `buffer`; false when the buffer has fewer
// than 37 bytes or the id fewer than 16.
bool formatKeyId(char* buffer, std::size_t bufferSize, const std::uint8_t* id, std::size_t idSize) noexcept;

// Reads exactly 36 characters (dashes at 8, 13, 18 and 23) into `id`
// (`*idSize` at least 16 on entry, 16 on return); false for anything else.
bool parseKeyId(std::uint8_t* id, std::size_t* idSize, const char* text, std::size_t textLength) noexcept;

// Hexadecimal digit pairs (either case, high digit first) into `out` of
// `outSize` bytes; `*written` the bytes made. False for an odd count, a
// non-digit or too small an output.
bool decodeHex(const char* text, std::size_t length, std::uint8_t* out, std::size_t outSize,
               std::size_t* written) noexcept;

}  // namespace ORVEX
