// The metadata parts: RESULTSETMETADATA (48) with 24-byte column
// descriptors and PARAMETERMETADATA (47) with 16-byte parameter descriptors,
// one per argument. When the server sends an extension area, it follows the
// descriptors: per descriptor in order one flag byte, and when its bit 0 is
// set, 16 further bytes that belong to that descriptor.
//
// A view is told whether the area is present; scanning walks it (at most one
// step per argument, never past the readable data) and keeps where the walk
// ended and how many descriptors were flagged.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

inline constexpr std::uint32_t COLUMN_DESCRIPTOR_SIZE = 24;
inline constexpr std::uint32_t PARAMETER_DESCRIPTOR_SIZE = 16;
inline constexpr std::uint32_t METADATA_EXTENSION_SIZE = 16;

class MetadataExtensionPart : public Part {
 public:
  MetadataExtensionPart() noexcept = default;
  MetadataExtensionPart(const Part& part, std::uint32_t descriptorSize) noexcept
      : Part(part), descriptorSize_(descriptorSize) {}

  void setExtensionPresent(bool present) noexcept { extensionPresent_ = present; }
  bool isExtensionPresent() const noexcept { return extensionPresent_; }
  // Data offset where the last scan ended (0 before a scan, or when no area
  // is present).
  std::uint64_t getExtensionEnd() const noexcept { return extensionEnd_; }
  // Descriptors whose flag had bit 0 set in the last scan.
  std::int32_t getExtendedEntryCount() const noexcept { return extendedEntries_; }

 protected:
  void scanEntries() noexcept;

 private:
  std::uint32_t descriptorSize_ = 0;
  bool extensionPresent_ = false;
  std::uint64_t extensionEnd_ = 0;
  std::int32_t extendedEntries_ = 0;
};

// 48 RESULTSETMETADATA.
class ResultSetMetaDataPart : public MetadataExtensionPart {
 public:
  ResultSetMetaDataPart() noexcept = default;
  explicit ResultSetMetaDataPart(const Part& part) noexcept
      : MetadataExtensionPart(part, COLUMN_DESCRIPTOR_SIZE) {}
  void scanColumnEntries() noexcept { scanEntries(); }
};

// 47 PARAMETERMETADATA.
class ParameterMetadataPart : public MetadataExtensionPart {
 public:
  ParameterMetadataPart() noexcept = default;
  explicit ParameterMetadataPart(const Part& part) noexcept
      : MetadataExtensionPart(part, PARAMETER_DESCRIPTOR_SIZE) {}
  void scanParameterEntries() noexcept { scanEntries(); }
};

}  // namespace Communication::Protocol
