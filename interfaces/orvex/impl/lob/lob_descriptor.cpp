#include "interfaces/orvex/impl/lob/lob_descriptor.h"

#include <cstring>

namespace ORVEX {

namespace {

std::int64_t descriptorInt64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<std::int64_t>(v);
}

std::int32_t descriptorInt32(const std::uint8_t* p) noexcept {
  const std::uint32_t v =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

}  // namespace

bool readLOBDescriptor(const std::uint8_t* field, std::size_t available,
                       LOBDescriptor& out) noexcept {
  out = LOBDescriptor();
  if (field == nullptr || available < 2) return false;
  out.sourceType = field[0];
  out.options = field[1];
  if (out.isNull()) {
    out.size = 2;
    return true;
  }
  if (available < LOB_DESCRIPTOR_SIZE) return false;
  out.characterLength = descriptorInt64(field + 4);
  out.byteLength = descriptorInt64(field + 12);
  std::memcpy(out.locator, field + 20, 8);
  if (out.characterLength < 0 || out.byteLength < 0) return false;
  out.size = LOB_DESCRIPTOR_SIZE;
  if (!out.hasData()) return true;
  const std::int32_t n = descriptorInt32(field + 28);
  if (n < 0) return false;
  const auto length = static_cast<std::uint32_t>(n);
  if (length > available - LOB_DESCRIPTOR_SIZE) return false;
  if (static_cast<std::int64_t>(length) > out.byteLength) return false;
  out.chunkLength = length;
  out.chunk = length == 0 ? nullptr : field + LOB_DESCRIPTOR_SIZE;
  out.size = LOB_DESCRIPTOR_SIZE + length;
  return true;
}

}  // namespace ORVEX
