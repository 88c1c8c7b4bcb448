#include "interfaces/orvex/impl/protocol/metadata_parts.h"

#include "interfaces/orvex/impl/protocol/value_length_indicator.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

namespace {

// Where a column descriptor holds its four name offsets, 4 bytes each:
// table, schema, column, label.
constexpr std::size_t NAME_OFFSETS = 8;

}  // namespace

void MetadataExtensionPart::scanEntries() noexcept {
  extensionEnd_ = 0;
  extendedEntries_ = 0;
  if (!extensionPresent_) return;
  const std::int32_t count = getArgumentCount();
  if (count <= 0) return;
  const std::uint32_t end = getReadableLength();
  std::uint64_t at = std::uint64_t{descriptorSize_} * static_cast<std::uint32_t>(count);
  for (std::int32_t i = 0; i < count && at < end; ++i) {
    const std::uint8_t flag = getData()[at];
    at += 1;
    if ((flag & 1) != 0) {
      at += METADATA_EXTENSION_SIZE;
      ++extendedEntries_;
    }
  }
  extensionEnd_ = at;
}

bool ResultSetMetaDataPart::getColumnDescriptor(std::uint32_t index,
                                                ColumnDescriptor& out) const noexcept {
  const std::uint64_t at = std::uint64_t{index} * COLUMN_DESCRIPTOR_SIZE;
  if (at + COLUMN_DESCRIPTOR_SIZE > getReadableLength()) return false;
  const std::uint8_t* d = getData() + at;
  out.options = d[0];
  out.typeCode = d[1];
  out.fraction = loadInt16(d + 2);
  out.length = loadInt32(d + 4);
  out.tableName = loadUInt32(d + NAME_OFFSETS);
  out.schemaName = loadUInt32(d + NAME_OFFSETS + 4);
  out.columnName = loadUInt32(d + NAME_OFFSETS + 8);
  out.label = loadUInt32(d + NAME_OFFSETS + 12);
  return true;
}

std::uint8_t extensionEntryOf(const Part& part, std::uint32_t descriptorSize, std::uint32_t count,
                              std::uint32_t index, const std::uint8_t** keyId) noexcept {
  if (keyId != nullptr) *keyId = nullptr;
  if (index >= count) return 0;
  const std::uint64_t end = part.getReadableLength();
  std::uint64_t at = std::uint64_t{descriptorSize} * count;
  for (std::uint32_t i = 0; at < end; ++i) {
    const std::uint8_t flag = part.getData()[at];
    const bool extended = (flag & 1) != 0;
    if (i == index) {
      if (keyId != nullptr && extended && at + 1 + METADATA_EXTENSION_SIZE <= end) {
        *keyId = part.getData() + at + 1;
      }
      return flag;
    }
    at += 1 + (extended ? METADATA_EXTENSION_SIZE : 0);
  }
  return 0;
}

std::uint8_t ResultSetMetaDataPart::getExtensionFlag(std::uint32_t index) const noexcept {
  if (!isExtensionPresent()) return 0;
  const std::int32_t count = getArgumentCount();
  if (count <= 0) return 0;
  return extensionEntryOf(*this, COLUMN_DESCRIPTOR_SIZE, static_cast<std::uint32_t>(count), index,
                          nullptr);
}

const std::uint8_t* ResultSetMetaDataPart::getExtensionKeyId(std::uint32_t index) const noexcept {
  const std::int32_t count = getArgumentCount();
  const std::uint8_t* keyId = nullptr;
  if (isExtensionPresent() && count > 0) {
    extensionEntryOf(*this, COLUMN_DESCRIPTOR_SIZE, static_cast<std::uint32_t>(count), index,
                     &keyId);
  }
  return keyId;
}

bool ResultSetMetaDataPart::getName(std::uint32_t nameArea, std::uint32_t offset,
                                    const std::uint8_t*& bytes,
                                    std::uint32_t& length) const noexcept {
  bytes = nullptr;
  length = 0;
  if (offset == ColumnDescriptor::NO_NAME) return true;
  const std::uint64_t end = getReadableLength();
  const std::uint64_t at = std::uint64_t{nameArea} + offset;
  if (at >= end || getData()[at] > LENGTH_INDICATOR_INT32) return false;
  std::uint32_t position = static_cast<std::uint32_t>(at);
  std::int32_t n = 0;
  const std::uint8_t* value =
      readLengthIndicated(getData(), static_cast<std::uint32_t>(end), position, n);
  if (value == nullptr) return false;  // a header or name that runs past the data
  bytes = n > 0 ? value : nullptr;
  length = static_cast<std::uint32_t>(n);
  return true;
}

namespace {

// What getName accepts, read from the part's `data` of `end` readable
// bytes (found once for all the names): no name, or a name header (0 to
// 247) at `nameArea` + `offset` whose name ends within the data.
bool isSoundName(const std::uint8_t* data, std::uint64_t end, std::uint32_t nameArea,
                 std::uint32_t offset) noexcept {
  if (offset == ColumnDescriptor::NO_NAME) return true;
  const std::uint64_t at = std::uint64_t{nameArea} + offset;
  if (at >= end || data[at] > LENGTH_INDICATOR_INT32) return false;
  std::uint32_t position = static_cast<std::uint32_t>(at);
  std::int32_t length = 0;
  return readLengthIndicated(data, static_cast<std::uint32_t>(end), position, length) != nullptr;
}

}  // namespace

bool ResultSetMetaDataPart::checkColumnLayout(std::uint32_t& nameArea) const noexcept {
  nameArea = 0;
  const std::int32_t count = getArgumentCount();
  if (!isValid() || count < 0) return false;
  const std::uint64_t end = getReadableLength();
  std::uint64_t at = std::uint64_t{COLUMN_DESCRIPTOR_SIZE} * static_cast<std::uint32_t>(count);
  if (at > end) return false;
  if (isExtensionPresent()) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (at >= end) return false;
      const bool extended = (getData()[at] & 1) != 0;
      at += 1 + (extended ? METADATA_EXTENSION_SIZE : 0);
      if (at > end) return false;
    }
  }
  nameArea = static_cast<std::uint32_t>(at);
  const std::uint8_t* data = getData();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* d =
        data + std::size_t{COLUMN_DESCRIPTOR_SIZE} * static_cast<std::uint32_t>(i);
    for (std::size_t field = 0; field < 4; ++field) {
      if (!isSoundName(data, end, nameArea, loadUInt32(d + NAME_OFFSETS + 4 * field))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace Communication::Protocol
