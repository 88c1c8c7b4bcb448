// Binding: the application's host variables recorded per parameter, the
// row layout (column-wise or row-wise), the number of rows.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/traced_parameter_binding.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

ORVEX_Retcode PreparedStatement::bindParameter(std::uint32_t index, std::int32_t hostType,
                                               void* data, std::int64_t* indicator,
                                               std::int64_t size, std::int64_t /*precision*/,
                                               std::int64_t scale, bool terminate) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::bindParameter");
  return trace.returns(bind(index, hostType, data, indicator, size, scale, terminate, false));
}

ORVEX_Retcode PreparedStatement::bindParameterAddr(std::uint32_t index, std::int32_t hostType,
                                                   void* data, std::int64_t* indicator,
                                                   std::int64_t size, bool terminate,
                                                   bool /*replay*/) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::bindParameterAddr");
  return trace.returns(bind(index, hostType, data, indicator, size, 32767, terminate, true));
}

ORVEX_Retcode PreparedStatement::bind(std::uint32_t index, std::int32_t hostType, void* data,
                                      std::int64_t* indicator, std::int64_t size,
                                      std::int64_t scale, bool terminate,
                                      bool addressBinding) noexcept {
  clearItemErrors();
  if (index == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_INDEX_ZERO);
    return ORVEX_NOT_OK;
  }
  if (size < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH,
                                 static_cast<std::int32_t>(index), static_cast<std::int32_t>(size));
    return ORVEX_NOT_OK;
  }
  try {
    if (bindings_.size() < index) bindings_.resize(index);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  Conversion::Parameter& p = bindings_[index - 1];
  p = Conversion::Parameter{};
  p.hostType = hostType;
  p.data = data;
  p.lengthIndicator = indicator;
  p.bufferLength = size;
  p.terminate = terminate;
  p.addressBinding = addressBinding;
  p.numericScale =
      scale >= INT32_MIN && scale <= INT32_MAX ? static_cast<std::int32_t>(scale) : 32767;
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    const TracedParameterBinding traced(p);
    out << BINDING_TRACE_HEADING << '\n';
    printParameterBinding(out, static_cast<std::int32_t>(index), traced) << '\n';
  });
  return ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::setBindingType(std::uint64_t rowSize) noexcept {
  clearItemErrors();
  bindingType_ = rowSize;
  return ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::setBatchSize(std::uint32_t size) noexcept {
  clearItemErrors();
  return setRowArraySize(size);
}

ORVEX_Retcode PreparedStatement::clearParameters(bool clearBindings, bool clearData) noexcept {
  clearItemErrors();
  if (clearBindings) bindings_.clear();
  if (clearData) endDataAtExecute();
  return ORVEX_OK;
}

const Conversion::Parameter* PreparedStatement::getParameterBinding(
    std::uint32_t index) const noexcept {
  if (index == 0 || index > bindings_.size() || bindings_[index - 1].hostType == 0) return nullptr;
  return &bindings_[index - 1];
}

}  // namespace ORVEX
