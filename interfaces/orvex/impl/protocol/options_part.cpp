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

namespace {

// The distance from the option at `at` of the `end` readable bytes of
// `data` to the next option's start; 0 when the options end there (type 0,
// a type byte or string length beyond the data, a negative string length,
// a next option that would start at or past the end), -1 for a type code
// that no option carries.
inline std::int64_t optionStep(const std::uint8_t* data, std::uint64_t end,
                               std::uint64_t at) noexcept {
  const std::uint8_t type = at + 1 < end ? data[at + 1] : 0;
  if (type > static_cast<std::uint8_t>(OptionType::BSTRING)) return -1;
  if (type == 0) return 0;
  std::uint64_t step = fixedOptionSize(type);
  if (isStringOptionType(type, true)) {
    if (at + 4 >= end) return 0;
    const std::int16_t length = loadInt16(data + at + 2);
    if (length < 0) return 0;
    step = 4 + static_cast<std::uint64_t>(length);
  } else if (step == 0) {
    return -1;
  }
  return at + step >= end ? 0 : static_cast<std::int64_t>(step);
}

}  // namespace

std::int32_t OptionsPartBase::nextOption() noexcept {
  if (!isValid() || optionNumber_ >= getArgumentCount()) return PartStatus::NO_DATA;
  const std::int64_t step = optionStep(getData(), getReadableLength(), position_);
  if (step < 0) return PartStatus::REFUSED;
  if (step == 0) return endOfOptions();
  position_ += static_cast<std::uint32_t>(step);
  ++optionNumber_;
  return PartStatus::OK;
}

// The steps of nextOption, with the part's bounds read once: the readers of
// a reply look up several options of a part, each search from the start.
std::int32_t OptionsPartBase::findOptionId(std::uint8_t id) noexcept {
  reset();
  if (!isValid()) return PartStatus::NO_DATA;
  const std::uint8_t* data = getData();
  const std::uint64_t end = getReadableLength();
  const std::int32_t count = getArgumentCount();
  for (;;) {
    if (position_ < end && data[position_] == id) return PartStatus::OK;
    if (optionNumber_ >= count) return PartStatus::NO_DATA;
    const std::int64_t step = optionStep(data, end, position_);
    if (step < 0) return PartStatus::REFUSED;
    if (step == 0) return endOfOptions();
    position_ += static_cast<std::uint32_t>(step);
    ++optionNumber_;
  }
}

void OptionsPartBase::findOptionIds(const std::uint8_t* ids, std::uint32_t* found,
                                    std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) found[i] = NOT_FOUND;
  reset();
  if (!isValid()) return;
  const std::uint8_t* data = getData();
  const std::uint64_t end = getReadableLength();
  const std::int32_t count = getArgumentCount();
  // The positions findOptionId visits, in its order, for every id at once;
  // the walk keeps its position and option number in locals, which the
  // stores into `found` cannot change.
  std::uint32_t at = position_;
  std::int32_t number = optionNumber_;
  std::size_t missing = n;
  for (;;) {
    if (at < end) {
      const std::uint8_t id = data[at];
      for (std::size_t i = 0; i < n; ++i) {
        if (ids[i] == id && found[i] == NOT_FOUND) {
          found[i] = at;
          --missing;
        }
      }
    }
    if (missing == 0 || number >= count) break;
    const std::int64_t step = optionStep(data, end, at);
    if (step <= 0) break;
    at += static_cast<std::uint32_t>(step);
    ++number;
  }
  reset();
}

}  // namespace Communication::Protocol
