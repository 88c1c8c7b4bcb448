#include "interfaces/orvex/impl/protocol/options_part.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

void OptionsPartBase::reset() noexcept {
  position_ = 0;
  optionNumber_ = 1;
}

std::int32_t OptionsPartBase::endOfOptions() noexcept {
  optionNumber_ = getArgumentCount();
  return PartStatus::NO_DATA;
}

std::int32_t OptionsPartBase::nextOption() noexcept {
  if (!isValid() || optionNumber_ >= getArgumentCount()) return PartStatus::NO_DATA;
  const std::uint32_t end = getReadableLength();
  const std::uint8_t* data = getData();
  const std::uint64_t at = position_;
  const std::uint8_t type = at + 1 < end ? data[at + 1] : 0;
  if (type > static_cast<std::uint8_t>(OptionType::BSTRING)) return PartStatus::REFUSED;
  if (type == 0) return endOfOptions();
  std::uint64_t step = fixedOptionSize(type);
  if (isStringOptionType(type, true)) {
    if (at + 4 >= end) return endOfOptions();
    const std::int16_t length = loadInt16(data + at + 2);
    if (length < 0) return endOfOptions();
    step = 4 + static_cast<std::uint64_t>(length);
  } else if (step == 0) {
    return PartStatus::REFUSED;
  }
  if (at + step >= end) return endOfOptions();
  position_ = static_cast<std::uint32_t>(at + step);
  ++optionNumber_;
  return PartStatus::OK;
}

std::int32_t OptionsPartBase::findOptionId(std::uint8_t id) noexcept {
  reset();
  for (;;) {
    if (position_ < getReadableLength() && getOptionKeyByte() == id) return PartStatus::OK;
    const std::int32_t status = nextOption();
    if (status != PartStatus::OK) return status;
  }
}

}  // namespace Communication::Protocol
