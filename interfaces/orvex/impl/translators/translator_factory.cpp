#include "interfaces/orvex/impl/translators/translator_factory.h"

#include <new>

#include "interfaces/orvex/impl/translators/binary/binary_translator.h"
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
  };
  return NAMES[static_cast<std::size_t>(c)];
}

TranslatorClass translatorClassForParameter(std::uint8_t typeCode, bool inputParameter,
                                            std::int32_t dataFormatVersion) noexcept {
  using C = TranslatorClass;
  switch (typeCode) {
    case 1:
      return C::TinyInt;
    case 2:
      return C::SmallInt;
    case 3:
      return C::Int;
    case 4:
      return C::BigInt;
    case 5:
      return C::Decimal;
    case 6:
      return C::Real;
    case 7:
      return C::Double;
    case 8:
    case 9:
    case 10:
    case 11:
    case 29:
    case 30:
    case 35:
    case 52:
      return C::String;
    case 55:
      return inputParameter || dataFormatVersion <= 3 ? C::String : C::Alphanum;
    case 12:
    case 13:
    case 33:
    case 74:
    case 75:
      return C::Binary;
    case 14:
      return C::Date;
    case 15:
      return C::Time;
    case 16:
      return C::Timestamp;
    case 61:
      return C::Longdate;
    case 62:
      return C::Seconddate;
    case 63:
      return C::Daydate;
    case 64:
      return C::Secondtime;
    case 76:
      return C::Fixed16;
    case 81:
      return C::Fixed8;
    case 82:
      return C::Fixed12;
    case 28:
      return C::Boolean;
    case 25:
    case 26:
    case 27:
    case 31:
    case 32:
    case 51:
    case 53:
      return C::LOB;
    case 48:
      return C::BRISCStream;
    case 45:
      return inputParameter ? C::BRISCStream : C::None;
    case 49:
      return C::BRISCStruct;
    default:
      return C::None;
  }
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

TranslatorRef create(TranslatorClass c, std::uint32_t index, const ParameterMetaData& metadata,
                     const TranslatorItem& item) {
  const ConnectionSettings& s = item.settings();
  switch (c) {
    case TranslatorClass::String:
      return make<StringTranslator>(item, index, metadata, item, s.chopBlanks, s.chopBlanksInput,
                                    s.spaceOption);
    case TranslatorClass::Alphanum:
      return make<AlphanumTranslator>(item, index, metadata, item, s.chopBlanks, s.chopBlanksInput,
                                      s.spaceOption);
    case TranslatorClass::Binary:
      return make<BinaryTranslator>(item, index, metadata, item);
    case TranslatorClass::None:
      item.setRuntimeError<std::int32_t, std::int32_t>(RuntimeError::UNEXPECTED_DATABASE_TYPE,
                                                       static_cast<std::int32_t>(index),
                                                       metadata.typeCode);
      break;
    default:
      item.setRuntimeError<const char*, const char*, std::int32_t>(
          RuntimeError::FEATURE_NOT_IMPLEMENTED, translatorClassName(c), "translator_factory.cpp",
          __LINE__);
      break;
  }
  return TranslatorRef(nullptr, TranslatorDeleter(item.allocator()));
}

}  // namespace

TranslatorRef createTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                               const TranslatorItem& item, bool inputParameter) {
  return create(translatorClassForParameter(metadata.typeCode, inputParameter,
                                            item.settings().dataFormatVersion),
                index, metadata, item);
}

TranslatorRef createColumnTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item) {
  return create(translatorClassForColumn(metadata.typeCode, item.settings().dataFormatVersion),
                index, metadata, item);
}

}  // namespace ORVEX::Conversion
