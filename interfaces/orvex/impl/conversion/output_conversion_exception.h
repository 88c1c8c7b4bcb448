// OutputConversionException: how an output converter fails. It carries the
// type code and host type of the conversion, the return code the caller
// finally gives (ORVEX_NOT_OK, or ORVEX_OVERFLOW for a value that
// overflowed), up to 64 characters of the offending value's text, and an
// error list holding the one runtime error that describes the failure.
//
// The callers of the dispatcher catch it, copy error() into their own error
// object (Error::assign), trace it and return returnCode(). Copies share
// the error list. The raise functions below build the exception with the
// runtime error's arguments (the column index, the type code's wire name,
// the host type's display name, ...) and throw it; they allocate only the
// error entry (on the malloc allocator) and never return.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/exception.h"

namespace ORVEX {

ZQTC_ERROR_DEFINITION(ORVEX_OUTPUT_CONVERSION_EXCEPTION, 200400, "Output data conversion failed")

}  // namespace ORVEX

namespace ORVEX::Conversion {

class OutputConversionException : public zqtc::exception {
 public:
  static constexpr std::size_t VALUE_TEXT_SIZE = 65;

  // Raised at `file`:`line` for the conversion of `options`; the error list
  // starts empty.
  OutputConversionException(const char* file, std::int32_t line, const ConversionOptions& options,
                            bool overflow) noexcept;
  OutputConversionException(const OutputConversionException& other) noexcept;
  OutputConversionException& operator=(const OutputConversionException&) = delete;
  ~OutputConversionException() override;

  [[noreturn]] void raise() const override;

  std::int32_t typeCode() const noexcept { return typeCode_; }
  std::int32_t hostType() const noexcept { return hostType_; }
  ORVEX_Retcode returnCode() const noexcept { return returnCode_; }
  // The kept value text ("" when none was given).
  const char* valueText() const noexcept { return valueText_; }
  bool hasValueText() const noexcept { return hasValueText_; }
  // Keeps the first 64 characters of `text`.
  void setValueText(const char* text) noexcept;
  const Error& error() const noexcept { return error_; }
  Error& error() noexcept { return error_; }

 private:
  std::int32_t typeCode_;
  std::int32_t hostType_;
  ORVEX_Retcode returnCode_;
  char valueText_[VALUE_TEXT_SIZE];
  bool hasValueText_;
  Error error_;
};

// The raise forms; each names the runtime error rows it serves.

// 69 "Invalid host type (%s) for parameter (%d)": the host type's name and
// the column.
[[noreturn]] void raiseInvalidHostType(const char* file, std::int32_t line,
                                       const ConversionOptions& options);

// Rows of the column, the type code's name and the host type's name (33, 12).
[[noreturn]] void raiseConversionFailed(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*> index,
    const ConversionOptions& options);

// Rows of the column alone (28, 15, 19, 23).
[[noreturn]] void raiseColumnError(const char* file, std::int32_t line,
                                   CheckedRuntimeErrorIndex<std::int32_t> index,
                                   const ConversionOptions& options);

// 43 "Unsupported length %d of decimal float parameter/column (%d)": the
// number, then the column.
[[noreturn]] void raiseWithNumber(const char* file, std::int32_t line,
                                  CheckedRuntimeErrorIndex<std::int32_t, std::int32_t> index,
                                  std::int64_t number, const ConversionOptions& options);

// Rows of the column, the two names and a value text (10, 34); a null text
// reads "unknown". `overflow` makes the return code ORVEX_OVERFLOW.
[[noreturn]] void raiseWithValue(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*, const char*> index,
    const char* text, bool overflow, const ConversionOptions& options);

// 11: as raiseWithValue, with the target precision and scale.
[[noreturn]] void raiseWithValuePrecision(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*, const char*, std::int32_t,
                             std::int32_t>
        index,
    const char* text, std::int32_t precision, std::int32_t scale, bool overflow,
    const ConversionOptions& options);

// 41 "... needed %d, supplied %d bytes": the column, the two names and the
// byte counts.
[[noreturn]] void raiseWithSizes(
    const char* file, std::int32_t line,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*, std::int32_t, std::int32_t>
        index,
    std::int64_t needed, std::int64_t supplied, const ConversionOptions& options);

// 34 with the text of the error for an invalid NULL marker in decrypted data
// (its $nullindicator$ set to `marker`), at most 49 characters.
[[noreturn]] void raiseInvalidNullMarker(const char* file, std::int32_t line, std::uint8_t marker,
                                         const ConversionOptions& options);

// 4 "Feature (%s) not implemented yet in module: %s line: %d", for the
// pairs whose converter this library does not have yet.
[[noreturn]] void raiseNotImplemented(const char* file, std::int32_t line, const char* feature,
                                      const ConversionOptions& options);

}  // namespace ORVEX::Conversion
