// Construction and destruction of the prepared statement, the statement
// operations it answers in its own way, and its metadata.
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"
#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

PreparedStatement::PreparedStatement(const Session::StatementRoles& connection)
    : LOBHost(connection.home.getAllocator()),
      Statement(connection),
      ReadLOBHost(connection.home.getAllocator()),
      WriteLOBHost(connection.home.getAllocator()),
      bindings_(connection.home.getAllocator()),
      outputRow_(connection.home.getAllocator()),
      supplied_(connection.home.getAllocator()) {}

PreparedStatement::~PreparedStatement() {
  dropItabTransfers();
  // The result sets may borrow the parse information's column translators.
  dropResultSets();
  releaseParseInfo();
}

void PreparedStatement::releaseParseInfo() noexcept {
  outputRow_.clear();
  hasOutputRow_ = false;
  endDataAtExecute();
  if (parseInfo_ == nullptr) return;
  ParseInfo* info = parseInfo_;
  parseInfo_ = nullptr;
  info->releaseReference(true);
}

bool PreparedStatement::isQuery() const noexcept {
  if (Statement::isQuery()) return true;
  return parseInfo_ != nullptr && parseInfo_->getColumnCount() > 0;
}

// Batches of SQL texts belong to plain statements: a prepared statement
// runs the text it prepared.
ORVEX_Retcode PreparedStatement::addBatch(const char*, std::int64_t, Encoding) noexcept {
  itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                               "PreparedStatement::addBatch", "prepared statement",
                               static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

ORVEX_Retcode PreparedStatement::executeBatch() noexcept { return dispatchExecute(); }

ParameterMetaData* PreparedStatement::getParameterMetaData() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(),
                         "PreparedStatement::getParameterMetaData");
  if (parseInfo_ == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return nullptr;
  }
  return parseInfo_;
}

ResultSetMetaData* PreparedStatement::getResultSetMetaData() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(),
                         "PreparedStatement::getResultSetMetaData");
  if (parseInfo_ == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return nullptr;
  }
  return parseInfo_->getColumnCount() > 0 ? parseInfo_ : nullptr;
}

Conversion::ConnectionSettings PreparedStatement::translatorSettings() const noexcept {
  return connection().settings.translatorSettings();
}

}  // namespace ORVEX
