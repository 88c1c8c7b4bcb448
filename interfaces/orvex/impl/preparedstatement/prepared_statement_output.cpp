// The output parameters of the last execution: the OUTPUTPARAMETERS row
// (one field per OUT and IN OUT parameter, in parameter order) where its
// reply holds it (output_row.h), each value converted into the caller's
// buffer by the output conversion dispatcher on request, as a result
// column's value is, whole or from a start position on. After the
// execution each bound OUT and IN OUT parameter takes its value in its
// bound buffer the same way. A LOB output parameter's value is read through
// its ReadLOB (prepared_statement_output_lobs.cpp); the value of a column
// encrypted on the client is decrypted before its conversion.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/traced_parameter_binding.h"
#include "interfaces/orvex/impl/resultset/column_field_length.h"
#include "interfaces/orvex/impl/resultset/encrypted_value_conversion.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The connection's settings the conversion reads.
class OutputSettings final : public Conversion::ConversionSettings {
 public:
  explicit OutputSettings(const StatementSettings& f) noexcept : f_(f) {}
  std::uint8_t dataFormatVersion() const noexcept override {
    return static_cast<std::uint8_t>(f_.dataFormatVersion);
  }
  std::int32_t sqlMode() const noexcept override { return f_.sqlMode; }

 private:
  const StatementSettings& f_;
};

}  // namespace

ORVEX_Retcode PreparedStatement::getObject(std::int32_t index, std::int32_t hostType, void* buffer,
                                           std::int64_t* indicator, std::int64_t size,
                                           bool terminate,
                                           const std::int64_t* startPosition) noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::getObject");
  clearItemErrors();
  const ORVEX_Retcode rc =
      convertOutputParameter(index, hostType, buffer, indicator, size, terminate, startPosition);
  const Conversion::Translator* target =
      parseInfo_ != nullptr && index > 0 ? parseInfo_->getParameterTranslator(index) : nullptr;
  // Only a value that reached the conversion is traced.
  if (target == nullptr || target->getMode() == Conversion::PARAMETER_MODE_IN || !hasOutputRow_ ||
      size < 0) {
    return trace.returns(rc);
  }
  sqlTrace(c.home, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
    Conversion::Parameter call;
    call.hostType = hostType;
    call.data = buffer;
    call.lengthIndicator = indicator;
    call.bufferLength = size;
    call.terminate = terminate;
    const TracedParameterBinding traced(call);
    const ParameterTraceRecord record{
        c.home.traceRuntime(), index, &traced, rc, false, indicator, buffer, 0, 0,
        target->isEncrypted()};
    out << VALUE_TRACE_HEADING << '\n';
    traceParameterBindingOutput(out, record);
  });
  return trace.returns(rc);
}

ORVEX_Retcode PreparedStatement::fillOutputBindings() noexcept {
  ORVEX_Retcode result = ORVEX_OK;
  TranslatorArray& parameters = parseInfo_->parameters();
  const auto rowSize = static_cast<std::int64_t>(bindingType_);
  for (std::uint32_t i = 1; i <= parameters.size() && i <= bindings_.size(); ++i) {
    const Conversion::Translator* t = parameters.getTranslator(i);
    const Conversion::Parameter& b = bindings_[i - 1];
    if (t == nullptr || t->getMode() == Conversion::PARAMETER_MODE_IN || b.hostType == 0) continue;
    // An output parameter has one value: the first row's buffer takes it.
    void* buffer = b.valueAt(0, rowSize);
    if (buffer == nullptr) continue;
    const ORVEX_Retcode rc = convertOutputParameter(static_cast<std::int32_t>(i), b.hostType, buffer,
                                                    b.indicatorAt(0, rowSize), b.bufferLength,
                                                    b.terminate);
    if (rc == ORVEX_NOT_OK) {
      result = ORVEX_NOT_OK;
    } else if (rc == ORVEX_DATA_TRUNC && result != ORVEX_NOT_OK) {
      result = ORVEX_DATA_TRUNC;
    } else if (rc == ORVEX_SUCCESS_WITH_INFO && result == ORVEX_OK) {
      result = ORVEX_SUCCESS_WITH_INFO;
    }
  }
  // A later getObject of a LOB output parameter reads from its start.
  outputLOBIndex_ = 0;
  outputLOBPosition_ = 1;
  return result;
}

bool PreparedStatement::locateOutputField(std::int32_t index, const std::uint8_t*& field,
                                          std::uint64_t& length) noexcept {
  // Step over the fields of the output parameters before this one.
  field = outputRow_.data();
  std::uint64_t available = outputRow_.size();
  length = 0;
  for (std::int32_t i = 1; i <= index; ++i) {
    const Conversion::Translator* t = parseInfo_->getParameterTranslator(i);
    if (t == nullptr) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return false;
    }
    if (t->getMode() == Conversion::PARAMETER_MODE_IN) continue;
    // A value encrypted on the client travels as a VARBINARY field.
    const std::int32_t fieldType =
        t->isEncrypted() ? std::int32_t{ORVEX_SQLTYPE_VARBINARY} : std::int32_t{t->getTypeCode()};
    if (!columnFieldLength(fieldType, field, available, length)) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return false;
    }
    if (i == index) break;
    field += length;
    available -= length;
  }
  return true;
}

ORVEX_Retcode PreparedStatement::convertOutputParameter(
    std::int32_t index, std::int32_t hostType, void* buffer, std::int64_t* indicator,
    std::int64_t size, bool terminate, const std::int64_t* startPosition) noexcept {
  const Session::StatementRoles& c = connection();
  Conversion::Translator* target =
      parseInfo_ != nullptr && index > 0 ? parseInfo_->getParameterTranslator(index) : nullptr;
  if (target == nullptr || target->getMode() == Conversion::PARAMETER_MODE_IN) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_PARAMETER_INDEX);
    return ORVEX_NOT_OK;
  }
  if (!hasOutputRow_) {
    itemErrors().setRuntimeError(*this, RuntimeError::OUTPUT_PARAMETER_DATA_MISSING);
    return ORVEX_NOT_OK;
  }
  if (size < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH,
                                 static_cast<std::int32_t>(index), static_cast<std::int32_t>(size));
    return ORVEX_NOT_OK;
  }
  const std::uint8_t* field = nullptr;
  std::uint64_t length = 0;
  if (!locateOutputField(index, field, length)) return ORVEX_NOT_OK;
  if (isLOBFieldTypeCode(target->getTypeCode())) {
    return readOutputLOB(*target, index, field, length, hostType, buffer, indicator, size,
                         terminate, startPosition);
  }
  const StatementSettings& f = c.settings.sessionSettings();
  const OutputSettings settings(f);
  Conversion::ConversionOptions options;
  options.terminate = terminate;
  options.chopBlanks = f.chopBlanks;
  options.hasLengthHeader = true;
  options.compactTimeFormat = f.briscTimeFormat;
  options.emptyDateIsNull = f.emptyTimestampIsNull;
  options.isoTimestamp = f.isoTimestampOutput;
  options.connectionItem = &settings;
  options.valueMetaData = target;
  options.columnIndex = static_cast<std::uint32_t>(index);
  options.typeCode = target->getTypeCode();
  options.hostType = hostType;
  options.startPosition = startPosition != nullptr ? *startPosition : 0;
  Conversion::DatabaseValue value;
  value.value = field;
  value.length = static_cast<std::uint32_t>(length);
  Conversion::HostVariable host;
  host.data = buffer;
  host.bufferLength = size;
  host.lengthIndicator = indicator;
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  try {
    if (const ClientEncryption::EncryptedColumn* encrypted = encryptedColumnOf(*target)) {
      // Decrypted first, then converted as a value of its declared type.
      rc = convertEncryptedField(*this, itemErrors(), c.home.getAllocator(), field, length,
                                 *encrypted, target->getTypeCode(), value, hostType, host, options);
    } else {
      rc = static_cast<ORVEX_Retcode>(Conversion::convertDatabaseToHostValue(
          target->getTypeCode(), value, hostType, host, options));
    }
  } catch (const Conversion::OutputConversionException& e) {
    itemErrors().assign(e.error());
    rc = static_cast<ORVEX_Retcode>(e.returnCode());
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    rc = ORVEX_NOT_OK;
  }
  return rc;
}

}  // namespace ORVEX
