// OutputConversionException and its raise forms.
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

#include <cstring>

#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Conversion {
namespace {

// The wire name of a type code ("NVARCHAR", "DECIMAL_NULL", "INVALID(300)").
class TypeCodeName {
 public:
  explicit TypeCodeName(std::uint32_t code) {
    zqtc::ostringstream out(zqtc::allocator::get_malloc_allocator());
    if (code > 0xFF) {
      out << "INVALID(" << static_cast<long long>(code) << ")";
    } else {
      printTypeCode(out, static_cast<std::uint8_t>(code));
    }
    const zqtc::string text = out.str();
    const std::size_t n = text.size() < sizeof text_ - 1 ? text.size() : sizeof text_ - 1;
    std::memcpy(text_, text.c_str(), n);
    text_[n] = 0;
  }
  const char* c_str() const noexcept { return text_; }

 private:
  char text_[32] = {};
};

std::int32_t column(const ConversionOptions& options) noexcept {
  return static_cast<std::int32_t>(options.columnIndex);
}

const char* hostName(const ConversionOptions& options) noexcept {
  return printHostTypeName(options.hostType);
}

std::int32_t clampToInt(std::int64_t v) noexcept {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

OutputConversionException::OutputConversionException(const char* file, std::int32_t line,
                                                     const ConversionOptions& options,
                                                     bool overflow) noexcept
    : zqtc::exception(file, line, ORVEX_OUTPUT_CONVERSION_EXCEPTION()),
      typeCode_(static_cast<std::int32_t>(options.typeCode)),
      hostType_(options.hostType),
      returnCode_(overflow ? ORVEX_OVERFLOW : ORVEX_NOT_OK),
      valueText_{},
      hasValueText_(false),
      error_(zqtc::allocator::get_malloc_allocator()) {}

OutputConversionException::OutputConversionException(
    const OutputConversionException& other) noexcept
    : zqtc::exception(other),
      typeCode_(other.typeCode_),
      hostType_(other.hostType_),
      returnCode_(other.returnCode_),
      hasValueText_(other.hasValueText_),
      error_(other.error_) {
  std::memcpy(valueText_, other.valueText_, sizeof valueText_);
}

OutputConversionException::~OutputConversionException() = default;

void OutputConversionException::raise() const {
  prepare_raise();
  throw OutputConversionException(*this);
}

void OutputConversionException::setValueText(const char* text) noexcept {
  std::size_t n = 0;
  while (n < VALUE_TEXT_SIZE - 1 && text[n] != 0) ++n;
  std::memcpy(valueText_, text, n);
  valueText_[n] = 0;
  hasValueText_ = true;
}

void raiseInvalidHostType(const char* file, std::int32_t line, const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  e.error().addRuntimeError(RuntimeError::INVALID_HOST_TYPE, hostName(options), column(options));
  zqtc::raise_exception(e);
}

void raiseConversionFailed(const char* file, std::int32_t line,
                           CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*> index,
                           const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  const TypeCodeName type(options.typeCode);
  e.error().addRuntimeError(index, column(options), type.c_str(), hostName(options));
  zqtc::raise_exception(e);
}

void raiseColumnError(const char* file, std::int32_t line,
                      CheckedRuntimeErrorIndex<std::int32_t> index,
                      const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  e.error().addRuntimeError(index, column(options));
  zqtc::raise_exception(e);
}

void raiseWithNumber(const char* file, std::int32_t line,
                     CheckedRuntimeErrorIndex<std::int32_t, std::int32_t> index,
                     std::int64_t number, const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  e.error().addRuntimeError(index, clampToInt(number), column(options));
  zqtc::raise_exception(e);
}

void raiseWithValue(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*, const char*> index,
    const char* text, bool overflow, const ConversionOptions& options) {
  OutputConversionException e(file, line, options, overflow);
  if (text != nullptr) e.setValueText(text);
  const TypeCodeName type(options.typeCode);
  e.error().addRuntimeError(index, column(options), type.c_str(), hostName(options),
                            text != nullptr ? e.valueText() : "unknown");
  zqtc::raise_exception(e);
}

void raiseWithValuePrecision(const char* file, std::int32_t line,
                             CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*,
                                                      const char*, std::int32_t, std::int32_t>
                                 index,
                             const char* text, std::int32_t precision, std::int32_t scale,
                             bool overflow, const ConversionOptions& options) {
  OutputConversionException e(file, line, options, overflow);
  if (text != nullptr) e.setValueText(text);
  const TypeCodeName type(options.typeCode);
  e.error().addRuntimeError(index, column(options), type.c_str(), hostName(options),
                            text != nullptr ? e.valueText() : "unknown", precision, scale);
  zqtc::raise_exception(e);
}

void raiseWithSizes(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*, std::int32_t, std::int32_t>
        index,
    std::int64_t needed, std::int64_t supplied, const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  const TypeCodeName type(options.typeCode);
  e.error().addRuntimeError(index, column(options), type.c_str(), hostName(options),
                            clampToInt(needed), clampToInt(supplied));
  zqtc::raise_exception(e);
}

void raiseInvalidNullMarker(const char* file, std::int32_t line, std::uint8_t marker,
                            const ConversionOptions& options) {
  // The definition's template with its one parameter filled in.
  const char* const tmpl =
      ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_INVALID_NULL_INDICATOR().message_template();
  const char* const placeholder = "$nullindicator$";
  char text[50] = {};
  std::size_t n = 0;
  const auto put = [&](char c) {
    if (n < sizeof text - 1) text[n++] = c;
  };
  for (const char* p = tmpl; *p != 0;) {
    if (std::strncmp(p, placeholder, std::strlen(placeholder)) == 0) {
      char digits[4];
      int d = 0;
      unsigned v = marker;
      do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
      while (d > 0) put(digits[--d]);
      p += std::strlen(placeholder);
    } else {
      put(*p++);
    }
  }
  OutputConversionException e(file, line, options, false);
  const TypeCodeName type(options.typeCode);
  e.error().addRuntimeError(RuntimeError::CONVERSION_FROM_TYPE_FAILED_WITH_REASON, column(options),
                            type.c_str(), hostName(options), static_cast<const char*>(text));
  zqtc::raise_exception(e);
}

void raiseNotImplemented(const char* file, std::int32_t line, const char* feature,
                         const ConversionOptions& options) {
  OutputConversionException e(file, line, options, false);
  e.error().addRuntimeError(RuntimeError::FEATURE_NOT_IMPLEMENTED, feature, e.file_name(), line);
  zqtc::raise_exception(e);
}

}  // namespace ORVEX::Conversion
