#include "interfaces/orvex/impl/protocol/metadata_parts.h"

namespace Communication::Protocol {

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

}  // namespace Communication::Protocol
