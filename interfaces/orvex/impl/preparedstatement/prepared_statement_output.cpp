// The output parameters of the last execution: the OUTPUTPARAMETERS row
// (one field per OUT and IN OUT parameter, in parameter order) kept as a
// copy, each value converted into the caller's buffer by its parameter's
// translator on request.
#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/resultset/column_field_length.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

ORVEX_Retcode PreparedStatement::getObject(std::int32_t index, std::int32_t hostType,
                                           void* buffer, std::int64_t* indicator,
                                           std::int64_t size, bool terminate) noexcept {
  Session::StatementConnection& c = connection();
  MethodTraceScope trace(c.traceRuntime(), "PreparedStatement::getObject");
  clearItemErrors();
  Conversion::Translator* target =
      parseInfo_ != nullptr && index > 0 ? parseInfo_->getParameterTranslator(index) : nullptr;
  if (target == nullptr || target->getMode() == Conversion::PARAMETER_MODE_IN) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_PARAMETER_INDEX);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!hasOutputRow_) {
    itemErrors().setRuntimeError(*this, RuntimeError::OUTPUT_PARAMETER_DATA_MISSING);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (size < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH,
                                 static_cast<std::int32_t>(index), static_cast<std::int32_t>(size));
    return trace.returns(ORVEX_NOT_OK);
  }
  // Step over the fields of the output parameters before this one.
  const std::uint8_t* field = outputRow_.data();
  std::uint64_t available = outputRow_.size();
  std::uint64_t length = 0;
  for (std::int32_t i = 1; i <= index; ++i) {
    const Conversion::Translator* t = parseInfo_->getParameterTranslator(i);
    if (t->getMode() == Conversion::PARAMETER_MODE_IN) continue;
    if (!columnFieldLength(t->getTypeCode(), field, available, length)) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (i == index) break;
    field += length;
    available -= length;
  }
  const Conversion::ConnectionSettings settings = translatorSettings();
  const Conversion::TranslatorItem item(*this, itemErrors(), c.getAllocator(), settings);
  Conversion::OutputBuffer host;
  host.data = buffer;
  host.lengthIndicator = indicator;
  host.byteLength = size;
  host.terminate = terminate;
  try {
    return trace.returns(target->getData({field, length}, host, hostType, item));
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
}

}  // namespace ORVEX
