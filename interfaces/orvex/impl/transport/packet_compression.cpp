#include "interfaces/orvex/impl/transport/packet_compression.h"

#include <lz4.h>

#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace ORVEX::PacketCompression {

namespace {

using Communication::Protocol::loadUInt32;
using Communication::Protocol::PacketHeader;
using Communication::Protocol::storeUInt32;

}  // namespace

std::size_t compressRequest(const std::uint8_t* packet, std::size_t length,
                            zqtc::vector<std::uint8_t>& buffer) {
  if (length < THRESHOLD) return 0;
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
  buffer.resize(length * 95 / 100);
  const int compressed = LZ4_compress_default(reinterpret_cast<const char*>(packet + HEADER_SIZE),
                                              reinterpret_cast<char*>(buffer.data() + HEADER_SIZE),
                                              static_cast<int>(length - HEADER_SIZE),
                                              static_cast<int>(buffer.size() - HEADER_SIZE));
  if (compressed <= 0) return 0;
  std::uint8_t* header = buffer.data();
  std::memcpy(header, packet, HEADER_SIZE);
  storeUInt32(header + PacketHeader::COMPRESSED_VARPART_LENGTH,
              loadUInt32(packet + PacketHeader::VARPART_LENGTH));
  storeUInt32(header + PacketHeader::VARPART_LENGTH, static_cast<std::uint32_t>(compressed) + 24);
  header[PacketHeader::PACKET_OPTIONS] |= PacketHeader::COMPRESSED;
  return static_cast<std::size_t>(compressed) + HEADER_SIZE;
}

bool decompressBody(const std::uint8_t* block, std::size_t compressedSize, std::uint8_t* body,
                    std::size_t bodySize) noexcept {
  if (compressedSize > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      bodySize > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  const int n =
      LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(body),
                          static_cast<int>(compressedSize), static_cast<int>(bodySize));
  return n >= 0 && static_cast<std::size_t>(n) == bodySize;
}

void restoreHeader(std::uint8_t* packet) noexcept {
  const std::uint32_t wire = loadUInt32(packet + PacketHeader::VARPART_LENGTH);
  const std::uint32_t full = loadUInt32(packet + PacketHeader::COMPRESSED_VARPART_LENGTH);
  storeUInt32(packet + PacketHeader::VARPART_LENGTH, full);
  storeUInt32(packet + PacketHeader::COMPRESSED_VARPART_LENGTH, wire);
  packet[PacketHeader::PACKET_OPTIONS] &= static_cast<std::uint8_t>(~PacketHeader::COMPRESSED);
}

}  // namespace ORVEX::PacketCompression
