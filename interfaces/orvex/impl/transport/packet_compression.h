// LZ4 compression of request and reply packets (docs/wire-protocol.md,
// "Compression"): everything after the first 56 bytes (packet header and
// first segment header) travels as one raw LZ4 block, and three header
// fields mark a compressed packet.
//
// Pure functions over buffers; any thread may call them on its own buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/vector.h"

namespace ORVEX::PacketCompression {

// Bytes that stay uncompressed: the packet header and the first segment's.
inline constexpr std::size_t HEADER_SIZE = 56;
// Requests shorter than this are never compressed.
inline constexpr std::size_t THRESHOLD = 10240;
// The most bytes one byte of an LZ4 block stands for: a literal is itself,
// and each further byte of a match length adds 255 at most, so no block of
// c bytes decompresses to more than 255 * c bytes.
inline constexpr std::uint64_t MAX_EXPANSION = 255;

// The largest body a block of `compressedSize` bytes can decompress to: a
// reply that announces more is malformed, whatever its block holds.
constexpr std::uint64_t largestBody(std::uint64_t compressedSize) noexcept {
  return compressedSize * MAX_EXPANSION;
}

// Compresses the `length` bytes of `packet` into `buffer` (resized to
// length * 95 / 100; it keeps its capacity between packets) when the
// packet is at least THRESHOLD long and its block fits there. Returns the
// length of the compressed packet in `buffer` (block size + 56), or 0 when
// the packet goes out as it is. `packet` is never changed.
std::size_t compressRequest(const std::uint8_t* packet, std::size_t length,
                            zqtc::vector<std::uint8_t>& buffer);

// Decompresses the block of `compressedSize` bytes at `block` into exactly
// `bodySize` bytes at `body`; false when the block is malformed or gives
// another size. Nothing is written outside the `bodySize` bytes at `body`,
// also for a block that decompresses to more.
bool decompressBody(const std::uint8_t* block, std::size_t compressedSize, std::uint8_t* body,
                    std::size_t bodySize) noexcept;

// Turns the header of a decompressed reply into the header of an
// uncompressed one: exchanges varpart length and compressed varpart length
// and clears the compressed bit.
void restoreHeader(std::uint8_t* packet) noexcept;

}  // namespace ORVEX::PacketCompression
