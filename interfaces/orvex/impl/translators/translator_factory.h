// The translator factories: the translator class of a parameter or result
// column by its type code, and the creation of the translators built so
// far on the item's allocator. Each class that can be made has one row in
// the maker table of translator_factory.cpp; a class without row is
// refused with runtime error 4, so that a new family of translators is one
// row there and its own files. Result
// columns of the classes whose values the output conversion reads by type
// code alone (the numbers, dates and times, BOOLEAN, the fixed-point types
// and BRISCSTRUCT) take the column value translator
// (column_value_translator.h) while their class has no row.
//
// The class of each type code is its row's in the wire type table
// (wire_types/wire_type_table.h): TABLE and BRISC_ITAB have theirs for
// input parameters only (BRISC_ITAB's is the base Translator, which
// converts nothing: an internal table's rows travel in the ITAB PARAMETER
// part), ALPHANUM is String for input parameters and up to data format
// version 3; a code without class is refused with runtime error 85.
//
// Result columns take the classes of parameters that are not input
// parameters, without TABLE and BRISC_ITAB.
#pragma once

#include <cstdint>
#include <memory>

#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace Communication::Protocol {
class ResultSetMetaDataPart;
}

namespace ORVEX::Conversion {

using TranslatorClass = WireTypes::TranslatorClass;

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
// 4 for a class without a translator of that kind (a BRISC stream as a
// column, an internal table or TABLE as anything but a query's table
// parameter), the memory-allocation error.
TranslatorRef createTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                               const TranslatorItem& item, bool inputParameter);
// The same for result column `index` (column metadata in the same record),
// the column value translator for the classes named above.
TranslatorRef createColumnTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item);
// The translator of result column `index` (1-based) from its descriptor in
// a RESULTSETMETADATA part whose layout was checked
// (ResultSetMetaDataPart::checkColumnLayout, names from `nameArea`): type
// code, length, scale (32767 stays "none declared") and the nullable
// option as its metadata, the names and the identity option as its
// ColumnNames, the LOB flag for the LOB type codes. Null with the error on
// the item as createColumnTranslator, and also for a descriptor outside
// the part (runtime error 79). A column encrypted on the client (flagged
// in the extension area) takes `cipher`, its column value cipher; without
// one runtime error 4. Raises zqtc::bad_alloc when the names cannot be
// stored. With ColumnNaming::Later the translator takes no names: the
// caller keeps the part's bytes and gives them through makeColumnNames
// when they are asked for (most results are read without them).
enum class ColumnNaming : std::uint8_t { Now, Later };
TranslatorRef createColumnTranslator(std::uint32_t index,
                                     const Communication::Protocol::ResultSetMetaDataPart& part,
                                     std::uint32_t nameArea, const TranslatorItem& item,
                                     ClientEncryption::ColumnCipherRef cipher = nullptr,
                                     ColumnNaming naming = ColumnNaming::Now);
// The names and identity option of result column `index` (1-based) from
// its descriptor in a checked RESULTSETMETADATA part (names from
// `nameArea`), on `allocator`; null for a descriptor outside the part.
// Raises zqtc::bad_alloc when the names cannot be stored.
zqtc::allocated_ptr<ColumnNames> makeColumnNames(
    std::uint32_t index, const Communication::Protocol::ResultSetMetaDataPart& part,
    std::uint32_t nameArea, zqtc::allocator& allocator);
// True for the type codes of LOB columns (their translator class is LOB).
bool isLOBTypeCode(std::uint8_t typeCode) noexcept;

}  // namespace ORVEX::Conversion
