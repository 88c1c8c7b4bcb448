// The parameter descriptions of a PARAMETERMETADATA part as a prepare
// reply carries them (docs/wire-protocol.md, "Parameter descriptors and
// names"): N descriptors of 16 bytes, the extension area when the
// connection's client-side encryption version is not 0, then the names.
//
// Every reader stays inside the part's readable data; the layout is
// checked once, whole, before any descriptor is taken.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"

namespace ORVEX {

// One 16-byte parameter descriptor, its fields in wire order.
struct ParameterDescriptor {
  static constexpr std::uint8_t NULLABLE = 0x01;
  static constexpr std::uint8_t HAS_DEFAULT = 0x02;

  std::uint8_t options = 0;
  std::uint8_t typeCode = 0;
  std::uint8_t mode = 1;  // 1 IN, 2 IN OUT, 4 OUT (any other byte reads as OUT)
  std::uint32_t name = Communication::Protocol::ColumnDescriptor::NO_NAME;
  std::int32_t length = 0;
  std::int16_t fraction = 0;
};

class ParameterDescriptors {
 public:
  // A view of `part`, with its extension area when `extensionPresent`.
  ParameterDescriptors(const Communication::Protocol::Part& part, bool extensionPresent) noexcept;

  // True when the part may be read: a non-negative argument count N whose
  // descriptors lie within the data; with the extension area its N flags
  // and the 16 bytes after each flagged one too; every name other than
  // "no name" has a sound header and ends within the data.
  bool checkLayout() noexcept;
  std::uint32_t count() const noexcept { return count_; }
  // Descriptor `index` (0-based) of a checked part.
  ParameterDescriptor descriptor(std::uint32_t index) const noexcept;
  // The extension flag of descriptor `index` (0 without the area).
  std::uint8_t extensionFlag(std::uint32_t index) const noexcept;
  // The key id after a flagged descriptor's flag (16 bytes); null when the
  // descriptor is not flagged.
  const std::uint8_t* extensionKeyId(std::uint32_t index) const noexcept;
  // The name of descriptor `d` (CESU-8; null and 0 for none).
  void name(const ParameterDescriptor& d, const std::uint8_t*& bytes,
            std::uint32_t& length) const noexcept;

 private:
  Communication::Protocol::ResultSetMetaDataPart names_;  // its name reader
  bool extensionPresent_;
  std::uint32_t count_ = 0;
  std::uint32_t nameArea_ = 0;
};

}  // namespace ORVEX
