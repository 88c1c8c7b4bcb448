// Communication::Protocol::OptionsPart, the view on an option part: its data
// is a sequence of options (option_value_part.h) and its argument count the
// number of options. The class template differs per option enumeration only
// in the type of the ids; all work is done by OptionsPartBase.
//
// Reader state: the position of the current option and its 1-based number;
// a new view, and reset, start at position 0 with number 1. The step over an
// option only ever moves forward inside the readable data, so a walk ends
// after at most one step per byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/option_value_part.h"

namespace Communication::Protocol {

class OptionsPartBase : public OptionValuePart {
 public:
  OptionsPartBase() noexcept = default;
  explicit OptionsPartBase(const Part& part) noexcept : OptionValuePart(part) {}

  // Back to the first option: position 0, number 1.
  void reset() noexcept;
  std::int32_t getOptionNumber() const noexcept { return optionNumber_; }

  // Moves to the next option: 0 moved; 100 no further option (also without
  // part, and when the current option is the last one the argument count
  // announces, or the option is cut short: the walk then ends with the
  // option number set to the argument count); 1 a type code that no option
  // carries.
  std::int32_t nextOption() noexcept;
  // Resets and moves on until the current option has `id`: 0 found, else
  // the status of the last step (100 or 1). An id is never found beyond the
  // readable data.
  std::int32_t findOptionId(std::uint8_t id) noexcept;

  // No option of that id (findOptionIds).
  static constexpr std::uint32_t NOT_FOUND = 0xFFFFFFFF;
  // findOptionId for each of the `n` ids at `ids` in one walk over the
  // options (a reader that looks up several options of one part walks it
  // once): `found[i]` becomes the position findOptionId(ids[i]) ends on
  // when it finds the option, else NOT_FOUND. The reader is reset after.
  void findOptionIds(const std::uint8_t* ids, std::uint32_t* found, std::size_t n) noexcept;
  // Makes the option at `position` (one findOptionIds found) the current
  // one for the getters; the option number stays as it is.
  void moveToOption(std::uint32_t position) noexcept { position_ = position; }

 private:
  std::int32_t endOfOptions() noexcept;

  std::int32_t optionNumber_ = 1;  // 1-based number of the current option
};

template <class Enum>
class OptionsPart : public OptionsPartBase {
 public:
  using OptionEnum = Enum;

  OptionsPart() noexcept = default;
  explicit OptionsPart(const Part& part) noexcept : OptionsPartBase(part) {}

  // The id of the current option (0 beyond the data).
  Enum getOptionKey() const noexcept { return static_cast<Enum>(getOptionKeyByte()); }
  std::int32_t findOption(Enum id) noexcept { return findOptionId(static_cast<std::uint8_t>(id)); }
};

}  // namespace Communication::Protocol
