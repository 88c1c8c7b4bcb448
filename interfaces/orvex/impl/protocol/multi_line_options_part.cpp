#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

MultiLineOptionsPartBase::MultiLineOptionsPartBase(const Part& part) noexcept
    : OptionValuePart(part) {
  if (getReadableLength() >= 2) {
    lineOptionCount_ = loadInt16(getData());
    position_ = 2;
  }
}

std::int32_t MultiLineOptionsPartBase::nextOption() noexcept {
  if (!isValid()) return PartStatus::REFUSED;
  if (lineOptionCount_ < optionNumber_) {
    optionNumber_ = lineOptionCount_ + 1;
    return PartStatus::NO_DATA;
  }
  const std::uint32_t end = getReadableLength();
  const std::uint8_t* data = getData();
  const std::uint64_t at = position_;
  const std::uint8_t type = at + 1 < end ? data[at + 1] : 0;
  std::uint64_t step = fixedOptionSize(type);
  if (isStringOptionType(type, false)) {
    if (at + 4 > end) return PartStatus::REFUSED;
    const std::int16_t length = loadInt16(data + at + 2);
    if (length < 0) return PartStatus::REFUSED;
    step = 4 + static_cast<std::uint64_t>(length);
  } else if (step == 0) {
    return PartStatus::REFUSED;
  }
  if (at + step > end) return PartStatus::REFUSED;
  position_ = static_cast<std::uint32_t>(at + step);
  ++optionNumber_;
  return optionNumber_ > lineOptionCount_ ? PartStatus::NO_DATA : PartStatus::OK;
}

std::int32_t MultiLineOptionsPartBase::nextLine() noexcept {
  const std::int32_t lines = getArgumentCount();
  if (lineNumber_ >= lines) return PartStatus::NO_DATA;
  for (;;) {
    const std::int32_t status = nextOption();
    if (status == PartStatus::NO_DATA) break;
    if (status != PartStatus::OK) return PartStatus::REFUSED;
  }
  ++lineNumber_;
  if (std::uint64_t{position_} + 2 <= getReadableLength()) {
    lineOptionCount_ = loadInt16(getData() + position_);
    position_ += 2;
    optionNumber_ = 1;
    return PartStatus::OK;
  }
  lineOptionCount_ = 0;
  lineNumber_ = lines;
  return PartStatus::REFUSED;
}

}  // namespace Communication::Protocol
