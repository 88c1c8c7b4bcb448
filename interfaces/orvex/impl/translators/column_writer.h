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
// * The method trace is looked at once, when the writer is made: while it
//   is on, the direct writers take no value as a copy of its bytes, and
//   text goes to translateInput.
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
    // (The 4-byte value of a column bound column-wise without indicators,
    // its bytes as they are: the common column, tested first and alone.)
    if (path_ == Path::BARE_COPY4) [[likely]] {
      const std::uint8_t* value = data_ + row * 4;
      if (part.addFixedField<4>(copy_.typeCode, value)) return ORVEX_OK;
      return fixed_(*translator_, part, item, value);
    }
    return writeOther(part, item, row);
  }
  // Writes rows `row` to `row + count - 1` one after another into the
  // current row of the part, as that many write calls would, as far as
  // their fields are copies of the values that fit the room: returns how
  // many rows were written (0 for a column whose values are not copied so,
  // or when the first does not fit); the caller writes the next row with
  // write.
  std::uint64_t writeRun(ParametersPart& part, std::int64_t row, std::uint64_t count) noexcept {
    if (path_ != Path::BARE_COPY && path_ != Path::BARE_COPY4) return 0;
    const std::uint8_t* values = data_ + row * step_;
    switch (copy_.size) {
      case 4:
        return part.addFixedFields<4>(copy_.typeCode, values, step_, count);
      case 1:
        return part.addFixedFields<1>(copy_.typeCode, values, step_, count);
      case 2:
        return part.addFixedFields<2>(copy_.typeCode, values, step_, count);
      case 8:
        return part.addFixedFields<8>(copy_.typeCode, values, step_, count);
      default:
        return 0;
    }
  }
  Translator& translator() const noexcept { return *translator_; }

 private:
  // How each row's value is written, decided once for all rows.
  enum class Path : std::uint8_t {
    TRANSLATE,   // translateInput
    BARE_COPY4,  // BARE_COPY of 4-byte values 4 bytes apart (column-wise)
    BARE_COPY,   // fixed_, its field a copy_ of the bytes; no indicators
    FIXED,       // fixed_, a copy_ where the field is one; indicators tested
    TEXT,        // text_; the length from the indicator or boundLength_
  };

  ORVEX_Retcode writeOther(ParametersPart& part, const TranslatorItem& item, std::int64_t row) {
    const std::int64_t* indicator = nullptr;
    if (indicators_ != nullptr) {
      indicator = reinterpret_cast<const std::int64_t*>(indicators_ + row * indicatorStep_);
    }
    if (path_ == Path::FIXED || path_ == Path::BARE_COPY) {
      if (indicator == nullptr || *indicator >= 0) {
        const std::uint8_t* value = data_ + row * step_;
        if (copy_.size != 0 && addCopy(part, value)) return ORVEX_OK;
        return fixed_(*translator_, part, item, value);
      }
    } else if (path_ == Path::TEXT) {
      if (indicator != nullptr ? *indicator >= 0 : boundLength_ >= 0) {
        return text_(*translator_, part, item, data_ + row * step_,
                     indicator != nullptr ? *indicator : boundLength_);
      }
    }
    return translator_->translateInput(part, *binding_, item, row, rowSize_);
  }

  // The value as its field's bytes (copy_): false when the field cannot be
  // added so (the direct writer then takes the value).
  bool addCopy(ParametersPart& part, const std::uint8_t* value) noexcept {
    switch (copy_.size) {
      case 4:
        return part.addFixedField<4>(copy_.typeCode, value);
      case 1:
        return part.addFixedField<1>(copy_.typeCode, value);
      case 2:
        return part.addFixedField<2>(copy_.typeCode, value);
      case 8:
        return part.addFixedField<8>(copy_.typeCode, value);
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
  Path path_ = Path::TRANSLATE;
  // With fixed_: the field of a value taken as it is; none (size 0) while
  // the method trace is on when the writer is made (the direct writer
  // traces the typed operation's layers).
  FixedFieldCopy copy_;
  const std::uint8_t* data_ = nullptr;        // row 0's value
  std::int64_t step_ = 0;                     // bytes from one row's value to the next
  const std::uint8_t* indicators_ = nullptr;  // row 0's indicator; null: none
  std::int64_t indicatorStep_ = 0;
  // A text's length without indicator: the buffer length (not below 0),
  // or -1 when the text ends at its terminator.
  std::int64_t boundLength_ = -1;
};

}  // namespace ORVEX::Conversion
