#include "interfaces/orvex/impl/translators/translator_factory.h"

#include <new>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/translators/binary/binary_translator.h"
#include "interfaces/orvex/impl/translators/boolean/boolean_translator.h"
#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"
#include "interfaces/orvex/impl/translators/brisc/brisc_struct_translator.h"
#include "interfaces/orvex/impl/translators/column_value_translator.h"
#include "interfaces/orvex/impl/translators/datetime/date_time_translator.h"
#include "interfaces/orvex/impl/translators/decimal/decimal_translator.h"
#include "interfaces/orvex/impl/translators/fixed/fixed_type_translator.h"
#include "interfaces/orvex/impl/translators/lob/lob_translator.h"
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"

namespace ORVEX::Conversion {

const char* translatorClassName(TranslatorClass c) noexcept {
  static const char* const NAMES[] = {
      "",
      "TinyIntTranslator",
      "SmallIntTranslator",
      "IntTranslator",
      "BigIntTranslator",
      "RealTranslator",
      "DoubleTranslator",
      "DecimalTranslator",
      "StringTranslator",
      "AlphanumTranslator",
      "BinaryTranslator",
      "DateTranslator",
      "TimeTranslator",
      "TimestampTranslator",
      "LongdateTranslator",
      "SeconddateTranslator",
      "DaydateTranslator",
      "SecondtimeTranslator",
      "Fixed16Translator",
      "Fixed8Translator",
      "Fixed12Translator",
      "BooleanTranslator",
      "LOBTranslator",
      "BRISCStreamTranslator",
      "BRISCStructTranslator",
      "Translator",
  };
  return NAMES[static_cast<std::size_t>(c)];
}

TranslatorClass translatorClassForParameter(std::uint8_t typeCode, bool inputParameter,
                                            std::int32_t dataFormatVersion) noexcept {
  const WireTypes::WireType& row = WireTypes::wireType(typeCode);
  switch (row.translatorRule) {
    case WireTypes::TranslatorRule::Always:
      break;
    case WireTypes::TranslatorRule::InputOnly:
      if (!inputParameter) return TranslatorClass::None;
      break;
    case WireTypes::TranslatorRule::StringUpToDFV3:
      if (inputParameter || dataFormatVersion <= 3) return TranslatorClass::String;
      break;
  }
  return row.translator;
}

TranslatorClass translatorClassForColumn(std::uint8_t typeCode,
                                         std::int32_t dataFormatVersion) noexcept {
  return translatorClassForParameter(typeCode, false, dataFormatVersion);
}

void TranslatorDeleter::operator()(Translator* translator) const noexcept {
  if (translator == nullptr) return;
  translator->~Translator();
  zqtc::allocator::deallocate(*allocator_, translator);
}

namespace {

template <class T, class... Args>
TranslatorRef make(const TranslatorItem& item, Args&&... args) {
  zqtc::allocator& allocator = item.allocator();
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(T));
  if (block == nullptr) {
    item.error().addMemoryAllocationFailed(1);
    return TranslatorRef(nullptr, TranslatorDeleter(allocator));
  }
  try {
    return TranslatorRef(new (block) T(static_cast<Args&&>(args)...), TranslatorDeleter(allocator));
  } catch (...) {
    zqtc::allocator::deallocate(allocator, block);
    throw;
  }
}

TranslatorRef makeString(std::uint32_t index, const ParameterMetaData& metadata,
                         const TranslatorItem& item) {
  const ConnectionSettings& s = item.settings();
  return make<StringTranslator>(item, index, metadata, item, s.chopBlanks, s.chopBlanksInput,
                                s.spaceOption);
}
TranslatorRef makeAlphanum(std::uint32_t index, const ParameterMetaData& metadata,
                           const TranslatorItem& item) {
  const ConnectionSettings& s = item.settings();
  return make<AlphanumTranslator>(item, index, metadata, item, s.chopBlanks, s.chopBlanksInput,
                                  s.spaceOption);
}
TranslatorRef makeBinary(std::uint32_t index, const ParameterMetaData& metadata,
                         const TranslatorItem& item) {
  return make<BinaryTranslator>(item, index, metadata, item);
}

// The translators constructed from the parameter alone.
template <class T>
TranslatorRef makePlain(std::uint32_t index, const ParameterMetaData& metadata,
                        const TranslatorItem& item) {
  return make<T>(item, index, metadata, item);
}
template <class T>
TranslatorRef makeWithSeparator(std::uint32_t index, const ParameterMetaData& metadata,
                                const TranslatorItem& item) {
  return make<T>(item, index, metadata, item, item.settings().decimalSeparator);
}

// The maker of each translator class that is built; one row per class.
struct TranslatorMaker {
  TranslatorClass translatorClass;
  TranslatorRef (*make)(std::uint32_t index, const ParameterMetaData& metadata,
                        const TranslatorItem& item);
};
constexpr TranslatorMaker kMakers[] = {
    {TranslatorClass::String, makeString},
    {TranslatorClass::Alphanum, makeAlphanum},
    {TranslatorClass::Binary, makeBinary},
    {TranslatorClass::Date, makePlain<DateTranslator>},
    {TranslatorClass::Time, makePlain<TimeTranslator>},
    {TranslatorClass::Timestamp, makePlain<TimestampTranslator>},
    {TranslatorClass::Longdate, makePlain<LongdateTranslator>},
    {TranslatorClass::Seconddate, makePlain<SeconddateTranslator>},
    {TranslatorClass::Daydate, makePlain<DaydateTranslator>},
    {TranslatorClass::Secondtime, makePlain<SecondtimeTranslator>},
    {TranslatorClass::Boolean, makePlain<BooleanTranslator>},
    {TranslatorClass::TinyInt, makePlain<TinyIntTranslator>},
    {TranslatorClass::SmallInt, makePlain<SmallIntTranslator>},
    {TranslatorClass::Int, makePlain<IntTranslator>},
    {TranslatorClass::BigInt, makePlain<BigIntTranslator>},
    {TranslatorClass::Real, makePlain<RealTranslator>},
    {TranslatorClass::Double, makePlain<DoubleTranslator>},
    {TranslatorClass::Decimal, makeWithSeparator<DecimalTranslator>},
    {TranslatorClass::Fixed8, makeWithSeparator<Fixed8Translator>},
    {TranslatorClass::Fixed12, makeWithSeparator<Fixed12Translator>},
    {TranslatorClass::Fixed16, makeWithSeparator<Fixed16Translator>},
    {TranslatorClass::BRISCStream, makePlain<BRISCStreamTranslator>},
    {TranslatorClass::BRISCStruct, makePlain<BRISCStructTranslator>},
    {TranslatorClass::LOB, makePlain<LOBTranslator>},
    {TranslatorClass::BRISCItab, makePlain<Translator>},
};

// The classes whose result columns take the column value translator (the
// output conversion reads their values by type code), also when the class
// has a row above for its parameters.
constexpr TranslatorClass kColumnValueClasses[] = {
    TranslatorClass::TinyInt,     TranslatorClass::SmallInt,   TranslatorClass::Int,
    TranslatorClass::BigInt,      TranslatorClass::Real,       TranslatorClass::Double,
    TranslatorClass::Decimal,     TranslatorClass::Date,       TranslatorClass::Time,
    TranslatorClass::Timestamp,   TranslatorClass::Longdate,   TranslatorClass::Seconddate,
    TranslatorClass::Daydate,     TranslatorClass::Secondtime, TranslatorClass::Fixed16,
    TranslatorClass::Fixed8,      TranslatorClass::Fixed12,    TranslatorClass::Boolean,
    TranslatorClass::BRISCStruct,
};

TranslatorRef create(TranslatorClass c, std::uint32_t index, const ParameterMetaData& metadata,
                     const TranslatorItem& item, bool column) {
  if (c == TranslatorClass::None) {
    item.setRuntimeError<std::int32_t, std::int32_t>(RuntimeError::UNEXPECTED_DATABASE_TYPE,
                                                     static_cast<std::int32_t>(index),
                                                     metadata.typeCode);
    return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
  }
  // A stream's rows never come as column values.
  if (column && c == TranslatorClass::BRISCStream) {
    item.setRuntimeError<const char*, const char*, std::int32_t>(
        RuntimeError::FEATURE_NOT_IMPLEMENTED, translatorClassName(c), "translator_factory.cpp",
        __LINE__);
    return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
  }
  if (column) {
    for (const TranslatorClass valueClass : kColumnValueClasses) {
      if (valueClass == c) return make<ColumnValueTranslator>(item, index, metadata, item);
    }
    if (c == TranslatorClass::LOB) {
      return make<LOBTranslator>(item, LOBTranslator::ResultColumn{}, index, metadata, item);
    }
  }
  for (const TranslatorMaker& row : kMakers) {
    if (row.translatorClass == c) return row.make(index, metadata, item);
  }
  item.setRuntimeError<const char*, const char*, std::int32_t>(
      RuntimeError::FEATURE_NOT_IMPLEMENTED, translatorClassName(c), "translator_factory.cpp",
      __LINE__);
  return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
}

// Stores `length` bytes of a name into `text` (CESU-8).
void storeName(EncodedString& text, const std::uint8_t* bytes, std::uint32_t length) {
  text.set(bytes == nullptr ? reinterpret_cast<const std::uint8_t*>("") : bytes, length,
           ORVEX_StringEncodingType::CESU8);
}

}  // namespace

TranslatorRef createTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                               const TranslatorItem& item, bool inputParameter) {
  return create(translatorClassForParameter(metadata.typeCode, inputParameter,
                                            item.settings().dataFormatVersion),
                index, metadata, item, false);
}

TranslatorRef createColumnTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item) {
  return create(translatorClassForColumn(metadata.typeCode, item.settings().dataFormatVersion),
                index, metadata, item, true);
}

bool isLOBTypeCode(std::uint8_t typeCode) noexcept {
  return translatorClassForColumn(typeCode, 8) == TranslatorClass::LOB;
}

TranslatorRef createColumnTranslator(std::uint32_t index,
                                     const Communication::Protocol::ResultSetMetaDataPart& part,
                                     std::uint32_t nameArea, const TranslatorItem& item,
                                     ClientEncryption::ColumnCipherRef cipher,
                                     ColumnNaming naming) {
  namespace P = Communication::Protocol;
  P::ColumnDescriptor d;
  if (index == 0 || !part.getColumnDescriptor(index - 1, d)) {
    item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
    return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
  }
  const bool encrypted = (part.getExtensionFlag(index - 1) & 1) != 0;
  if (encrypted && cipher == nullptr) {
    item.setRuntimeError<const char*, const char*, std::int32_t>(
        RuntimeError::FEATURE_NOT_IMPLEMENTED, "CLIENT-SIDE ENCRYPTED COLUMN",
        "translator_factory.cpp", __LINE__);
    return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
  }
  ParameterMetaData metadata;
  metadata.typeCode = d.typeCode;
  metadata.length = d.length;
  metadata.fraction = d.fraction;
  metadata.mode = PARAMETER_MODE_OUT;
  metadata.nullable = (d.options & P::ColumnDescriptor::NULLABLE) != 0;
  if (encrypted) metadata.cipher = static_cast<ClientEncryption::ColumnCipherRef&&>(cipher);
  TranslatorRef translator = createColumnTranslator(index, metadata, item);
  if (translator == nullptr) return translator;
  if (naming == ColumnNaming::Now) {
    translator->setColumnNames(makeColumnNames(index, part, nameArea, item.allocator()));
  }
  translator->setLOBColumn(isLOBTypeCode(d.typeCode));
  return translator;
}

zqtc::allocated_ptr<ColumnNames> makeColumnNames(
    std::uint32_t index, const Communication::Protocol::ResultSetMetaDataPart& part,
    std::uint32_t nameArea, zqtc::allocator& allocator) {
  namespace P = Communication::Protocol;
  P::ColumnDescriptor d;
  if (index == 0 || !part.getColumnDescriptor(index - 1, d)) {
    return zqtc::allocated_ptr<ColumnNames>(nullptr, allocator);
  }
  void* block = zqtc::allocator::allocate(allocator, sizeof(ColumnNames));
  zqtc::allocated_ptr<ColumnNames> names(new (block) ColumnNames(allocator), allocator);
  const std::uint32_t fields[] = {d.columnName, d.label, d.tableName, d.schemaName};
  EncodedString* texts[] = {&names->column, &names->label, &names->table, &names->schema};
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    part.getName(nameArea, fields[i], bytes, length);
    storeName(*texts[i], bytes, length);
  }
  names->identity = (d.options & P::ColumnDescriptor::IDENTITY) != 0;
  return names;
}

}  // namespace ORVEX::Conversion
