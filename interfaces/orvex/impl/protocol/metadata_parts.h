// The metadata parts: RESULTSETMETADATA (48) with 24-byte column
// descriptors and PARAMETERMETADATA (47) with 16-byte parameter descriptors,
// one per argument. When the server sends an extension area, it follows the
// descriptors: per descriptor in order one flag byte, and when its bit 0 is
// set, 16 further bytes that belong to that descriptor.
//
// A view is told whether the area is present; scanning walks it (at most one
// step per argument, never past the readable data) and keeps where the walk
// ended and how many descriptors were flagged.
//
// The column descriptors, their names and the checks a reader makes before
// it takes any of them: docs/wire-protocol.md, "Column descriptors and
// names". Every reader stays inside the readable data.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

inline constexpr std::uint32_t COLUMN_DESCRIPTOR_SIZE = 24;
inline constexpr std::uint32_t PARAMETER_DESCRIPTOR_SIZE = 16;
inline constexpr std::uint32_t METADATA_EXTENSION_SIZE = 16;

// The extension entry of descriptor `index` (0-based) of `part`, whose
// `count` descriptors are `descriptorSize` bytes each: its flag byte (0 when
// it does not lie in the readable data), and in `keyId` the 16 bytes that
// follow a flag with bit 0 set (null otherwise, or when they do not lie
// wholly in the readable data).
std::uint8_t extensionEntryOf(const Part& part, std::uint32_t descriptorSize, std::uint32_t count,
                              std::uint32_t index, const std::uint8_t** keyId) noexcept;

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

// One 24-byte column descriptor, its fields in wire order.
struct ColumnDescriptor {
  // Column options.
  static constexpr std::uint8_t NULLABLE = 0x01;
  static constexpr std::uint8_t IDENTITY = 0x02;
  // A name field without name.
  static constexpr std::uint32_t NO_NAME = 0xFFFFFFFF;

  std::uint8_t options = 0;
  std::uint8_t typeCode = 0;
  std::int16_t fraction = 0;  // scale; 32767: none declared
  std::int32_t length = 0;    // characters, bytes or digits
  std::uint32_t tableName = NO_NAME;
  std::uint32_t schemaName = NO_NAME;
  std::uint32_t columnName = NO_NAME;
  std::uint32_t label = NO_NAME;
};

// 48 RESULTSETMETADATA.
class ResultSetMetaDataPart : public MetadataExtensionPart {
 public:
  ResultSetMetaDataPart() noexcept = default;
  explicit ResultSetMetaDataPart(const Part& part) noexcept
      : MetadataExtensionPart(part, COLUMN_DESCRIPTOR_SIZE) {}
  void scanColumnEntries() noexcept { scanEntries(); }

  // True when the part is one a reader may take: a non-negative argument
  // count N whose N descriptors lie within the readable data; with the
  // extension area present, its N flag bytes and the 16 bytes after each
  // flagged one lie within it too; and every name field other than
  // NO_NAME points at a name whose header (first byte 0 to 247) and bytes
  // end within it, the offset counted from the name area in 64 bits.
  // `nameArea` receives the data offset where the name area starts.
  bool checkColumnLayout(std::uint32_t& nameArea) const noexcept;
  // Descriptor `index` (0-based); false when its 24 bytes do not lie in the
  // readable data.
  bool getColumnDescriptor(std::uint32_t index, ColumnDescriptor& out) const noexcept;
  // The flag byte of descriptor `index` in the extension area; 0 without
  // the area or when the flag does not lie in the readable data.
  std::uint8_t getExtensionFlag(std::uint32_t index) const noexcept;
  // The 16 bytes after the flag of a flagged descriptor `index` (its key
  // id); null when it is not flagged or they do not lie in the data.
  const std::uint8_t* getExtensionKeyId(std::uint32_t index) const noexcept;
  // The name at `offset` of the name area that starts at data offset
  // `nameArea`: its bytes (CESU-8) and length. NO_NAME gives the empty
  // name (null, 0). False when no sound name lies there.
  bool getName(std::uint32_t nameArea, std::uint32_t offset, const std::uint8_t*& bytes,
               std::uint32_t& length) const noexcept;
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
