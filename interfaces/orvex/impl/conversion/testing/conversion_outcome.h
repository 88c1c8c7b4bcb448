// The outcome of one call of the output conversion dispatcher: its result,
// or the failure it raised with the runtime error's SQL code and message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion::testing {

struct ConversionOutcome {
  std::int64_t result = -1;              // the converter's result when it returned
  std::optional<ORVEX_Retcode> failure;  // the return code of a raised failure
  std::int32_t sqlCode = 0;              // of the failure's runtime error
  std::string message;                   // of the failure's runtime error
  std::string valueText;                 // the failure's value text as its message shows it
  bool failed() const noexcept { return failure.has_value(); }
};

inline ConversionOutcome convert(std::int32_t typeCode, const DatabaseValue& value,
                                 std::int32_t hostType, HostVariable& host,
                                 ConversionOptions options) {
  options.typeCode = static_cast<std::uint32_t>(typeCode);
  options.hostType = hostType;
  ConversionOutcome outcome;
  try {
    outcome.result = convertDatabaseToHostValue(typeCode, value, hostType, host, options);
  } catch (const OutputConversionException& e) {
    e.caught();
    outcome.failure = e.returnCode();
    outcome.sqlCode = e.error().getErrorCode(0);
    outcome.message = e.error().getErrorText(0);
    outcome.valueText = e.hasValueText() ? e.valueText() : "unknown";
  }
  return outcome;
}

}  // namespace ORVEX::Conversion::testing
