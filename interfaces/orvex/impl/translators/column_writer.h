// ORVEX::Conversion::ColumnWriter: the values of one bound parameter,
// written row after row into the parameters part of an execution through
// the writer its translator's family has for the binding's host type,
// chosen once for all rows rather than at each value.
//
// Rules it keeps:
// * Each row gets the field, result and error Translator::translateInput
//   gives it: a value the family's direct writer does not take (NULL,
//   DEFAULT, data at execute, any other negative indicator, a text whose
//   length needs a terminator search) goes to translateInput itself, as
//   does every value of a binding by address or without data.
// * The translator and the binding outlive the writer and do not change
//   while it is used; the writer holds their addresses, nothing else.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/translators/parameter.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class ColumnWriter {
 public:
  // The writer of row after row of `binding` through `translator`, the
  // rows `rowSize` bytes apart (0: bound column-wise).
  ColumnWriter(Translator& translator, const Parameter& binding, std::int64_t rowSize) noexcept;

  // Writes the field of row `row` (0-based): the results of
  // Translator::translateInput.
  ORVEX_Retcode write(ParametersPart& part, const TranslatorItem& item, std::int64_t row) {
    const std::int64_t* indicator = nullptr;
    if (indicators_ != nullptr) {
      indicator = reinterpret_cast<const std::int64_t*>(indicators_ + row * indicatorStep_);
    }
    if (fixed_ != nullptr) {
      if (indicator == nullptr || *indicator >= 0) {
        const std::uint8_t* value = data_ + row * step_;
        // (INT4 into INT first: the common column.)
        if (copy_.size == 4 ? addCopy<4>(part, value)
                            : copy_.size != 0 && addAnyCopy(part, value)) {
          return ORVEX_OK;
        }
        return fixed_(*translator_, part, item, value);
      }
    } else if (text_ != nullptr && !TraceSwitches::isOn(TraceSwitches::METHOD_4)) {
      if (indicator != nullptr ? *indicator >= 0 : boundLength_ >= 0) {
        return text_(*translator_, part, item, data_ + row * step_,
                     indicator != nullptr ? *indicator : boundLength_);
      }
    }
    return translator_->translateInput(part, *binding_, item, row, rowSize_);
  }
  Translator& translator() const noexcept { return *translator_; }

 private:
  // The value as its field's bytes (copy_) while the method trace is off
  // (the direct writer traces the typed operation's layers): false when
  // the field cannot be added so (the direct writer then takes the value).
  template <std::size_t Size>
  bool addCopy(ParametersPart& part, const std::uint8_t* value) noexcept {
    return !TraceSwitches::isOn(TraceSwitches::METHOD_4) &&
           part.addFixedField<Size>(copy_.typeCode, value);
  }
  bool addAnyCopy(ParametersPart& part, const std::uint8_t* value) noexcept {
    switch (copy_.size) {
      case 1:
        return addCopy<1>(part, value);
      case 2:
        return addCopy<2>(part, value);
      case 8:
        return addCopy<8>(part, value);
      default:
        return false;
    }
  }

  Translator* translator_;
  const Parameter* binding_;
  std::int64_t rowSize_;
  // The direct writer of the host type, at most one of them; both null:
  // every value through translateInput.
  FixedValueWriter fixed_ = nullptr;
  TextValueWriter text_ = nullptr;
  FixedFieldCopy copy_;                       // with fixed_: the field of a value taken as it is
  const std::uint8_t* data_ = nullptr;        // row 0's value
  std::int64_t step_ = 0;                     // bytes from one row's value to the next
  const std::uint8_t* indicators_ = nullptr;  // row 0's indicator; null: none
  std::int64_t indicatorStep_ = 0;
  // A text's length without indicator: the buffer length (not below 0),
  // or -1 when the text ends at its terminator.
  std::int64_t boundLength_ = -1;
};

}  // namespace ORVEX::Conversion
