// 128-bit ids unique across processes and machines (two 64-bit words).
//
// The high word is fixed for the process: bits 32-63 are a raw CRC-32C
// update (zqtc::crc32c_word) of the process id with node bytes 1 to 4 read
// as a little-endian number, bits 24-31 node byte 0, bits 16-23 node byte 5,
// and the low bits the wall-clock milliseconds at set-up shifted right by 36.
// The low word is those milliseconds shifted left by 28 plus a counter that
// is 1 for the first id of the process and grows by one per id. The node is
// the hardware address of the first network interface with a non-zero
// 6-byte address, else 00-A1-05-FF-5F-80. Ids may be drawn on any thread;
// two calls never return the same id.
#pragma once

#include <cstdint>

namespace System {

// The next id. Returns whether a network interface supplied the node.
bool newUniqueId(std::uint64_t& low, std::uint64_t& high) noexcept;

namespace impl {

// The node used when no interface has a hardware address.
inline constexpr std::uint8_t kFixedNode[6] = {0x00, 0xA1, 0x05, 0xFF, 0x5F, 0x80};

// The high word for `node`, process id `pid` and set-up time `millis`.
std::uint64_t uniqueIdHighWord(const std::uint8_t (&node)[6], std::uint32_t pid,
                               std::uint64_t millis) noexcept;

}  // namespace impl

}  // namespace System
