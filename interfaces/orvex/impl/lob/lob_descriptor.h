// The LOB descriptor a row or output-parameter field holds for a LOB value
// (docs/wire-protocol.md, "LOB descriptor"; all integers little-endian):
//
//   0 source type | 1 options | 2 filler (2) | 4 int64 characters
//   | 12 int64 bytes | 20 locator id (8) | 28 int32 n | 32 n bytes
//
// Options: 0x01 NULL (or error), 0x02 data included, 0x04 last data. A
// NULL descriptor is the two bytes alone.
//
// readLOBDescriptor reads nothing outside the `available` bytes it is
// given and refuses, before any of it is used, a descriptor that does not
// fit them, a negative length or chunk length, and an included chunk
// longer than the value's byte length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

inline constexpr std::uint8_t LOB_OPTION_NULL = 0x01;
inline constexpr std::uint8_t LOB_OPTION_DATA_INCLUDED = 0x02;
inline constexpr std::uint8_t LOB_OPTION_LAST_DATA = 0x04;
inline constexpr std::size_t LOB_DESCRIPTOR_SIZE = 32;

struct LOBDescriptor {
  std::uint8_t sourceType = 0;
  std::uint8_t options = 0;
  std::int64_t characterLength = 0;
  std::int64_t byteLength = 0;
  std::uint8_t locator[8] = {};
  // The included chunk (null and 0 when none): it lies inside the bytes the
  // descriptor was read from.
  const std::uint8_t* chunk = nullptr;
  std::uint32_t chunkLength = 0;
  // The bytes the descriptor takes in its field.
  std::size_t size = 0;

  bool isNull() const noexcept { return (options & LOB_OPTION_NULL) != 0; }
  bool hasData() const noexcept { return (options & LOB_OPTION_DATA_INCLUDED) != 0; }
};

// Reads the descriptor at `field` (`available` readable bytes): true with
// `out` filled, false for a descriptor the bytes do not hold or whose
// lengths cannot be (out is then left in an unspecified state).
bool readLOBDescriptor(const std::uint8_t* field, std::size_t available,
                       LOBDescriptor& out) noexcept;

}  // namespace ORVEX
