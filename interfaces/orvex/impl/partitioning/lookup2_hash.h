// The 32-bit key hash of client-side hash partitioning: Bob Jenkins'
// published lookup2 hash.
//
// The bytes are taken in 12-byte blocks, little-endian within each 4-byte
// word, with the golden-ratio constant 9E3779B9 as the initial a and b and
// an initial value (c) of 0; the byte count is added to c before the last
// mix. The value is part of the partitioning that the server computes the
// same way, so it must never change. Pure; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

std::uint32_t computeLookup2Hash(const void* bytes, std::size_t length);

}  // namespace support
