#include "interfaces/orvex/impl/translators/out_of_range_error.h"

#include <charconv>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/error_value_buffer.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Conversion {
namespace {

// Builds the detail text in a string stream on the item's allocator and
// records error 34 with it.
template <class Write>
void outOfRange(const Translator& translator, const TranslatorItem& item, std::int32_t hostType,
                const Write& write) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "Translator::setOutOfRangeError");
  try {
    zqtc::ostringstream out(item.allocator());
    out << "provided number of out range '";
    write(out);
    out << "'";
    const zqtc::string text = out.str();
    item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
        RuntimeError::CONVERSION_FROM_TYPE_FAILED_WITH_REASON, translator.indexArgument(),
        printHostTypeName(hostType), translator.sqlTypeName(), text.c_str());
  } catch (...) {
    item.error().addMemoryAllocationFailed(1);
  }
}

}  // namespace

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, std::int64_t value) noexcept {
  outOfRange(translator, item, hostType,
             [value](zqtc::ostream& out) { out << static_cast<long long>(value); });
}

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, std::uint64_t value) noexcept {
  outOfRange(translator, item, hostType,
             [value](zqtc::ostream& out) { out << static_cast<unsigned long long>(value); });
}

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, double value) noexcept {
  // printf's "%g": six significant digits, rounded to nearest (the
  // standard's general form is that, and is locale-free).
  char text[32];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  outOfRange(translator, item, hostType, [&text, end](zqtc::ostream& out) {
    out.write(text, static_cast<zqtc::streamsize>(end - text));
  });
}

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, float value) noexcept {
  setOutOfRangeError(translator, item, hostType, static_cast<double>(value));
}

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, const char* text, std::size_t length) noexcept {
  outOfRange(translator, item, hostType, [text, length](zqtc::ostream& out) {
    out.write(text, static_cast<zqtc::streamsize>(length));
  });
}

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, const Decimal128& value) noexcept {
  outOfRange(translator, item, hostType, [&value](zqtc::ostream& out) { out << value; });
}

void setInvalidNumberArgumentError(const Translator& translator, const TranslatorItem& item,
                                   std::int32_t hostType, const void* text,
                                   std::uint64_t length) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "GenericNumericTranslator::setInvalidNumberArgumentError");
  try {
    // The text as the application wrote it: UTF-8 from a UTF-8 host, else
    // the bytes as they stand (CESU-8; UCS-2 and UCS-4 input was converted
    // to it), never each byte read as a character of its own.
    ErrorValueBuffer copy;
    copy.set(text, length,
             hostType == ORVEX_HOSTTYPE_UTF8 ? ORVEX_StringEncodingType::UTF8
                                             : ORVEX_StringEncodingType::CESU8,
             item.allocator());
    item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
        RuntimeError::CONVERSION_INVALID_NUMBER_STRING_WITH_VALUE, translator.indexArgument(),
        printHostTypeName(hostType), translator.sqlTypeName(), copy.text());
  } catch (...) {
    item.setRuntimeError<std::int32_t, const char*, const char*>(
        RuntimeError::CONVERSION_INVALID_NUMBER_STRING, translator.indexArgument(),
        printHostTypeName(hostType), translator.sqlTypeName());
  }
}

}  // namespace ORVEX::Conversion
