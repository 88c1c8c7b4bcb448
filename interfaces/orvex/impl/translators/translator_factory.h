// The translator factories: the translator class of a parameter or result
// column by its type code, and the creation of the translators built so
// far (StringTranslator, AlphanumTranslator, BinaryTranslator) on the
// item's allocator.
//
// clang-format off
// | type codes                 | class                                                        |
// |----------------------------|--------------------------------------------------------------|
// | 1, 2, 3, 4, 6, 7           | TinyInt, SmallInt, Int, BigInt, Real, Double                 |
// | 5                          | Decimal                                                      |
// | 8-11, 29, 30, 35, 52       | String                                                       |
// | 55 ALPHANUM                | String for input parameters and up to data format version 3, |
// |                            | else Alphanum                                                |
// | 12, 13, 33, 74, 75         | Binary                                                       |
// | 14, 15, 16, 61, 62, 63, 64 | Date, Time, Timestamp, Longdate, Seconddate, Daydate,        |
// |                            | Secondtime                                                   |
// | 76, 81, 82                 | Fixed16, Fixed8, Fixed12                                     |
// | 28                         | Boolean                                                      |
// | 25, 26, 27, 31, 32, 51, 53 | LOB                                                          |
// | 48                         | BRISCStream                                                  |
// | 45 TABLE                   | BRISCStream, input parameters only                           |
// | 49                         | BRISCStruct                                                  |
// | any other                  | none: runtime error 85                                       |
// clang-format on
//
// Result columns take the classes of parameters that are not input
// parameters, without TABLE.
#pragma once

#include <cstdint>
#include <memory>

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

enum class TranslatorClass : std::uint8_t {
  None,
  TinyInt,
  SmallInt,
  Int,
  BigInt,
  Real,
  Double,
  Decimal,
  String,
  Alphanum,
  Binary,
  Date,
  Time,
  Timestamp,
  Longdate,
  Seconddate,
  Daydate,
  Secondtime,
  Fixed16,
  Fixed8,
  Fixed12,
  Boolean,
  LOB,
  BRISCStream,
  BRISCStruct,
};

// The class's name, "BinaryTranslator" and so on ("" for None).
const char* translatorClassName(TranslatorClass c) noexcept;

TranslatorClass translatorClassForParameter(std::uint8_t typeCode, bool inputParameter,
                                            std::int32_t dataFormatVersion) noexcept;
TranslatorClass translatorClassForColumn(std::uint8_t typeCode,
                                         std::int32_t dataFormatVersion) noexcept;

// Destroys a translator and gives its memory back to the allocator it came
// from.
class TranslatorDeleter {
 public:
  TranslatorDeleter() noexcept = default;
  explicit TranslatorDeleter(zqtc::allocator& allocator) noexcept : allocator_(&allocator) {}
  void operator()(Translator* translator) const noexcept;

 private:
  zqtc::allocator* allocator_ = nullptr;
};
using TranslatorRef = std::unique_ptr<Translator, TranslatorDeleter>;

// A new translator of parameter `index` (1-based) by its metadata's type
// code (createForInputParameter when `inputParameter`, else
// createForParameter); the string translators take the connection's
// CHOPBLANKS, CHOPBLANKSINPUT and SPACEOPTION. Null with the error on the
// item: runtime error 85 for a type code without translator, runtime error
// 4 for a class not built yet, the memory-allocation error.
TranslatorRef createTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                               const TranslatorItem& item, bool inputParameter);
// The same for result column `index` (column metadata in the same record).
TranslatorRef createColumnTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item);

}  // namespace ORVEX::Conversion
