// ORVEX::Conversion::ColumnValueTranslator: the translator of a result
// column of the integer, floating-point, DECIMAL, date and time, BOOLEAN,
// fixed-point and BRISCSTRUCT classes (the factory's kColumnValueClasses).
// A column's values are converted by the output conversion from the
// column's description alone (type code, length, scale, index), so this
// translator holds that description and tells the NULL form of each type's
// field; every other operation is the base's (runtime error 14). Their
// parameters take the classes' own translators.
//
// NULL forms (docs/wire-protocol.md, "Column values"):
//
// clang-format off
// | type codes                              | NULL                                        |
// |-----------------------------------------|---------------------------------------------|
// | 1-4, 76, 81, 82 (integers, fixed-point) | the flag byte 0                             |
// | 5 DECIMAL                               | bits 60-62 of the high word set             |
// | 6 REAL, 7 DOUBLE                        | every byte 0xFF                             |
// | 28 BOOLEAN                              | the byte 1                                  |
// | 63 DAYDATE, 64 SECONDTIME               | 3,652,062 and 86,402                        |
// | 61 LONGDATE, 62 SECONDDATE              | 3,155,380,704,000,000,001 and 315,538,070,401 |
// | 14 DATE, 15 TIME                        | from data format version 3 as DAYDATE and   |
// |                                         | SECONDTIME, below it the value bit clear    |
// | 16 TIMESTAMP                            | both value bits clear                       |
// | any other (BRISCSTRUCT)                 | the value length header 255                 |
// clang-format on
#pragma once

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class ColumnValueTranslator final : public Translator {
 public:
  // The column's metadata; the data format version of the item's settings
  // decides the field of DATE and TIME.
  ColumnValueTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                        const TranslatorItem& item);
  ~ColumnValueTranslator() override;

  // The indicator -1 for a NULL field (left as it is otherwise): 0. Error
  // 14 when the field is missing or shorter than its type's layout.
  Retcode isNull(const ColumnData& row, std::int64_t& indicator,
                 const TranslatorItem& item) override;

 private:
  bool dayBasedDates_;  // DATE and TIME travel as DAYDATE and SECONDTIME
};

}  // namespace ORVEX::Conversion
