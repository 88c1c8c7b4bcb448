// Communication::Protocol::MultiLineOptionsPart, the view on a multi-line
// option part: its argument count is the number of lines; each line is an
// int16 option count followed by that many options (option_value_part.h;
// NSTRING does not occur in lines). The class template differs per option
// enumeration only in the type of the ids; MultiLineOptionsPartBase does
// the work.
//
// Reader state: the position of the current option, the 1-based line
// number, the option count of the current line and the 1-based option
// number in it. Steps only move forward inside the readable data.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/option_value_part.h"

namespace Communication::Protocol {

class MultiLineOptionsPartBase : public OptionValuePart {
 public:
  MultiLineOptionsPartBase() noexcept = default;
  // A reader on the first line: with at least 2 readable bytes its option
  // count is read at offset 0 and the position set to 2; otherwise the line
  // holds 0 options.
  explicit MultiLineOptionsPartBase(const Part& part) noexcept;

  std::int32_t getLineNumber() const noexcept { return lineNumber_; }
  std::int32_t getLineOptionCount() const noexcept { return lineOptionCount_; }
  std::int32_t getOptionNumber() const noexcept { return optionNumber_; }

  // Steps over the current option: 0 moved to the next option of the line;
  // 100 the line has no further option (the option number is then beyond
  // the line's count); 1 without part, for a type code that lines do not
  // carry (0 and NSTRING included) or an option cut short.
  std::int32_t nextOption() noexcept;
  // Steps over the rest of the line and reads the next line's option count:
  // 0 moved; 100 the current line is the last the argument count announces;
  // 1 invalid data: an option of the line could not be stepped over, or no
  // option count follows (the line then holds 0 options and the line number
  // becomes the argument count).
  std::int32_t nextLine() noexcept;

 private:
  std::int32_t lineNumber_ = 1;       // 1-based
  std::int32_t lineOptionCount_ = 0;  // options in the current line
  std::int32_t optionNumber_ = 1;     // 1-based, in the current line
};

template <class Enum>
class MultiLineOptionsPart : public MultiLineOptionsPartBase {
 public:
  using OptionEnum = Enum;

  MultiLineOptionsPart() noexcept = default;
  explicit MultiLineOptionsPart(const Part& part) noexcept : MultiLineOptionsPartBase(part) {}

  Enum getOptionKey() const noexcept { return static_cast<Enum>(getOptionKeyByte()); }
};

}  // namespace Communication::Protocol
