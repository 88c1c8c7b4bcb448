#include "interfaces/orvex/impl/preparedstatement/parameter_descriptors.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace ORVEX {

namespace P = Communication::Protocol;

ParameterDescriptors::ParameterDescriptors(const P::Part& part, bool extensionPresent) noexcept
    : names_(part), extensionPresent_(extensionPresent) {}

bool ParameterDescriptors::checkLayout() noexcept {
  const std::int32_t count = names_.getArgumentCount();
  if (!names_.isValid() || count < 0) return false;
  const std::uint64_t end = names_.getReadableLength();
  std::uint64_t at =
      std::uint64_t{P::PARAMETER_DESCRIPTOR_SIZE} * static_cast<std::uint32_t>(count);
  if (at > end) return false;
  if (extensionPresent_) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (at >= end) return false;
      const bool extended = (names_.getData()[at] & 1) != 0;
      at += 1 + (extended ? P::METADATA_EXTENSION_SIZE : 0);
      if (at > end) return false;
    }
  }
  count_ = static_cast<std::uint32_t>(count);
  nameArea_ = static_cast<std::uint32_t>(at);
  for (std::uint32_t i = 0; i < count_; ++i) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    if (!names_.getName(nameArea_, descriptor(i).name, bytes, length)) return false;
  }
  return true;
}

ParameterDescriptor ParameterDescriptors::descriptor(std::uint32_t index) const noexcept {
  ParameterDescriptor d;
  const std::uint64_t at = std::uint64_t{index} * P::PARAMETER_DESCRIPTOR_SIZE;
  if (at + P::PARAMETER_DESCRIPTOR_SIZE > names_.getReadableLength()) return d;
  const std::uint8_t* p = names_.getData() + at;
  d.options = p[0];
  d.typeCode = p[1];
  d.mode = p[2];
  d.name = P::loadUInt32(p + 4);
  d.length = P::loadInt32(p + 8);
  d.fraction = P::loadInt16(p + 12);
  return d;
}

std::uint8_t ParameterDescriptors::extensionFlag(std::uint32_t index) const noexcept {
  if (!extensionPresent_) return 0;
  return P::extensionEntryOf(names_, P::PARAMETER_DESCRIPTOR_SIZE, count_, index, nullptr);
}

const std::uint8_t* ParameterDescriptors::extensionKeyId(std::uint32_t index) const noexcept {
  const std::uint8_t* keyId = nullptr;
  if (extensionPresent_) P::extensionEntryOf(names_, P::PARAMETER_DESCRIPTOR_SIZE, count_, index, &keyId);
  return keyId;
}

void ParameterDescriptors::name(const ParameterDescriptor& d, const std::uint8_t*& bytes,
                                std::uint32_t& length) const noexcept {
  if (!names_.getName(nameArea_, d.name, bytes, length)) {
    bytes = nullptr;
    length = 0;
  }
}

}  // namespace ORVEX
