// Column re-encryption: the values of a table move, in batches, from their
// source columns into their target columns through the client, read by a
// prepared SELECT and written by one array execution of a prepared UPDATE
// that also marks each row done. The columns' own translators decrypt what
// is read and encrypt what is written, so moving the values is what
// re-encrypts them; nothing here holds a key. Once no unmarked row is
// left the table is locked, the rows written meanwhile are moved, and the
// server finishes the change in the same transaction.
#include <chrono>
#include <cstdio>
#include <thread>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX::KeyAdministration {

namespace {

constexpr std::int32_t DEFAULT_BATCH_SIZE = 10000;
constexpr std::int32_t SERIALIZATION_FAILURE = 138;
constexpr int SERIALIZATION_WAIT_SECONDS = 10;
constexpr int SERIALIZATION_RETRIES = 10;
constexpr std::int32_t NO_DATA = 100;

[[noreturn]] void throwAlterTableError(const char* reason) {
  zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_CSE_ALTER_TABLE_FAILED());
  e << zqtc::msgarg_text("reason", reason);
  zqtc::raise_exception(e);
}

// `text`, with ". Error Code: ", the code and " - " and the text of the
// current entry of `error` when that is an error with a code and a text.
[[noreturn]] void raiseWithItemError(const char* text, const Error& error) {
  zqtc::string reason(text);
  const char* errorText = error.getErrorText();
  if (error.hasError() && error.getErrorCode() != 0 && errorText != nullptr && *errorText != '\0') {
    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error.getErrorCode()));
    reason += ". Error Code: ";
    reason += code;
    reason += " - ";
    reason += errorText;
  }
  throwAlterTableError(reason.c_str());
}

// The host type and element length a SELECT column is read and bound in;
// host type 0 for a type that cannot move.
struct ColumnBuffer {
  std::int32_t hostType = 0;
  std::int64_t elementLength = 0;
  bool decimal = false;
  std::int64_t decimalCode = 0;
  Conversion::OwnedBytes data;
  Conversion::OwnedBytes indicators;
  std::int64_t* indicator(std::int64_t row) const noexcept {
    return reinterpret_cast<std::int64_t*>(indicators.block()) + row;
  }
};

struct HostForm {
  std::int32_t hostType;
  std::int64_t elementLength;
};

// The host form of a column of `typeCode` other than a decimal one, with
// the column's `length`; host type 0 for a type that cannot move.
HostForm hostFormOf(std::uint8_t typeCode, std::int64_t length) noexcept {
  switch (typeCode) {
    case ORVEX_SQLTYPE_TINYINT:
    case ORVEX_SQLTYPE_BOOLEAN:
      return {ORVEX_HOSTTYPE_UINT1, 1};
    case ORVEX_SQLTYPE_SMALLINT:
      return {ORVEX_HOSTTYPE_INT2, 2};
    case ORVEX_SQLTYPE_INT:
      return {ORVEX_HOSTTYPE_INT4, 4};
    case ORVEX_SQLTYPE_BIGINT:
      return {ORVEX_HOSTTYPE_INT8, 8};
    case ORVEX_SQLTYPE_REAL:
      return {ORVEX_HOSTTYPE_FLOAT, 4};
    case ORVEX_SQLTYPE_DOUBLE:
      return {ORVEX_HOSTTYPE_DOUBLE, 8};
    case ORVEX_SQLTYPE_VARCHAR1:
    case ORVEX_SQLTYPE_STRING:
    case ORVEX_SQLTYPE_VARCHAR2:
      return {ORVEX_HOSTTYPE_CESU8, length};
    case ORVEX_SQLTYPE_NCHAR:
    case ORVEX_SQLTYPE_NVARCHAR:
    case ORVEX_SQLTYPE_NSTRING:
      return {ORVEX_HOSTTYPE_CESU8, 6 * length};
    case ORVEX_SQLTYPE_BINARY:
    case ORVEX_SQLTYPE_VARBINARY:
    case ORVEX_SQLTYPE_BSTRING:
      return {ORVEX_HOSTTYPE_BINARY, length};
    case ORVEX_SQLTYPE_DATE:
    case ORVEX_SQLTYPE_DAYDATE:
      return {ORVEX_HOSTTYPE_DATE, 6};
    case ORVEX_SQLTYPE_TIME:
    case ORVEX_SQLTYPE_SECONDTIME:
      return {ORVEX_HOSTTYPE_TIME, 6};
    case ORVEX_SQLTYPE_TIMESTAMP:
    case ORVEX_SQLTYPE_LONGDATE:
    case ORVEX_SQLTYPE_SECONDDATE:
      return {ORVEX_HOSTTYPE_TIMESTAMP, 16};
    default:
      return {0, 0};
  }
}

void describe(const Conversion::Translator& column, ColumnBuffer& b) noexcept {
  switch (column.getTypeCode()) {
    case ORVEX_SQLTYPE_DECIMAL:
    case ORVEX_SQLTYPE_FIXED8:
    case ORVEX_SQLTYPE_FIXED12:
    case ORVEX_SQLTYPE_FIXED16: {
      const std::int32_t precision = column.getPrecision();
      b.hostType = ORVEX_HOSTTYPE_DECIMAL, b.elementLength = (precision + 2) / 2;
      b.decimal = true;
      b.decimalCode = 0x40000000 + ((precision & 0xFF) << 8) + (column.getScale() & 0xFF);
      break;
    }
    default: {
      const HostForm form = hostFormOf(column.getTypeCode(), column.getLength());
      b.hostType = form.hostType, b.elementLength = form.elementLength;
      break;
    }
  }
}

}  // namespace

struct KeyOperations::Transform {
  PreparedStatement* select = nullptr;
  PreparedStatement* update = nullptr;
  std::size_t records = 0;
  std::size_t primaryKeys = 0;
  std::int32_t batchSize = DEFAULT_BATCH_SIZE;
  int retriesLeft = SERIALIZATION_RETRIES;
  bool finish = false;
  zqtc::string lock;
  zqtc::string finishText;
};

ORVEX_Retcode KeyOperations::transformColumns(const EncodedString& schema, const EncodedString& table,
                                              const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                              const zqtc::vector<EncodedString>& primaryKey) {
  if (!stringParameterIsValid("schema_name", schema) || !stringParameterIsValid("table_name", table)) {
    return ORVEX_NOT_OK;
  }
  if (primaryKey.empty()) {
    call_.connection.home.connectionTrace().line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR,
                                                 "Property Name: ", "primary_key", " is empty");
    return ORVEX_NOT_OK;
  }
  const Session::StatementRoles& c = call_.connection;
  zqtc::allocator& a = allocator();
  const zqtc::string quotedSchema = quoteWith(schema, '"');
  const zqtc::string quotedTable = quoteWith(table, '"');
  Transform t;
  t.records = columns.size();
  t.primaryKeys = primaryKey.size();
  if (c.settings.sessionSettings().cseAlterTableBatchSize > 0)
    t.batchSize = c.settings.sessionSettings().cseAlterTableBatchSize;
  t.lock = zqtc::string("LOCK TABLE ", a) + quotedSchema + "." + quotedTable + " IN EXCLUSIVE MODE";
  t.finishText =
      zqtc::string("ALTER TABLE ", a) + quotedSchema + "." + quotedTable + " FINISH CLIENTSIDE ENCRYPTION";

  int savedLevel = c.transaction.getTransactionIsolation();
  bool autoCommit = c.settings.sessionSettings().autoCommit;
  bool ddlAutoCommit = c.transaction.isDDLAutocommit();
  ORVEX_Retcode result = ORVEX_OK;
  {
    InternalPreparedStatement select(c);
    InternalPreparedStatement update(c);
    try {
      if (switchToRepeatableRead(savedLevel) != ORVEX_OK) {
        throwAlterTableError("Could not set ISOLATION LEVEL to REPEATABLE READ");
      }
      if (suspendAutoCommit(autoCommit, ddlAutoCommit) != ORVEX_OK) {
        throwAlterTableError("Failed to turn DDL Autocommit off before operation");
      }
      if (select.get() == nullptr || update.get() == nullptr) {
        throwAlterTableError("Creation of PreparedStatements required for operation failed");
      }
      t.select = select.get();
      t.update = update.get();
      zqtc::string text(a);
      buildTransformSelect(text, quotedSchema, quotedTable, columns, primaryKey, t.batchSize);
      if (const ORVEX_Retcode rc = t.select->prepare(text.c_str(), static_cast<std::int64_t>(text.size()),
                                                     ORVEX_StringEncodingType::CESU8);
          rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
        raiseWithItemError("Failed to prepare select", t.select->error());
      }
      buildTransformUpdate(text, quotedSchema, quotedTable, columns, primaryKey);
      if (const ORVEX_Retcode rc = t.update->prepare(text.c_str(), static_cast<std::int64_t>(text.size()),
                                                     ORVEX_StringEncodingType::CESU8);
          rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
        raiseWithItemError("Failed to prepare update", t.update->error());
      }
      for (TransformStep step = TransformStep::MOVE_BATCH; step != TransformStep::DONE;) {
        step = step == TransformStep::MOVE_BATCH ? transformNextBatch(t)
                                                 : finishClientsideEncryption(t);
      }
    } catch (const zqtc::bad_alloc& e) {
      e.set_handled();
      error().addMemoryAllocationFailed(1);
      result = ORVEX_NOT_OK;
    } catch (const zqtc::exception& e) {
      e.set_handled();
      result = ORVEX_NOT_OK;
      try {
        setRuntimeError(RuntimeError::ALTER_COLUMN_FAILED_WITH_REASON, messageOf(e).c_str());
      } catch (...) {
        setRuntimeError(RuntimeError::ALTER_COLUMN_FAILED);
      }
    } catch (...) {
      result = ORVEX_NOT_OK;
      setRuntimeError(RuntimeError::ALTER_COLUMN_FAILED);
    }
  }
  // The commit makes the last batches and the finish durable and ends the
  // table's lock.
  if (const ORVEX_Retcode rc = restoreAutoCommit(autoCommit, ddlAutoCommit); rc != ORVEX_OK && result == ORVEX_OK) {
    setRuntimeError(RuntimeError::ALTER_COLUMN_FAILED_WITH_REASON, "Failed to restore auto-commit setting");
    result = rc;
  }
  // The finish phase left the connection at read committed.
  const ORVEX_Retcode restored =
      savedLevel != REPEATABLE_READ ? restoreIsolationLevel(savedLevel)
      : t.finish ? c.transaction.setIsolationLevelForKeyAdministration(REPEATABLE_READ)
                 : ORVEX_OK;
  if (restored != ORVEX_OK && result == ORVEX_OK) {
    setRuntimeError(RuntimeError::ALTER_COLUMN_FAILED_WITH_REASON, "Failed to restore isolation level");
    result = restored;
  }
  return result;
}

KeyOperations::TransformStep KeyOperations::transformNextBatch(Transform& t) {
  const ORVEX_Retcode executed = t.select->dispatchExecute();
  if (executed != ORVEX_OK && executed != ORVEX_SUCCESS_WITH_INFO) {
    raiseWithItemError("Failed to retrieve Primary Key and changing column data from the Table",
                       t.select->error());
  }
  ResultSet* rows = t.select->getResultSet();
  if (rows == nullptr) throwAlterTableError("Failed to retrieve Primary Key and changing column data from the Table");
  const ORVEX_Retcode first = rows->next();
  if (first == NO_DATA) return TransformStep::FINISH;
  if (first != ORVEX_OK) {
    throwAlterTableError("An error occured when getting the first row from the result set for the select");
  }
  transformRowBatch(t, *rows);
  return TransformStep::MOVE_BATCH;
}

void KeyOperations::transformRowBatch(Transform& t, ResultSet& rows) {
  const ResultSetMetaData* metadata = t.select->getResultSetMetaData();
  const auto columns = static_cast<std::int32_t>(t.records + t.primaryKeys);
  if (metadata == nullptr || metadata->getColumnCount() != columns) {
    throwAlterTableError(
        "Failed to get correct ResultSetMetaData for the primary keys and the column to be updated");
  }
  zqtc::allocator& a = allocator();
  const auto batch = static_cast<std::uint64_t>(t.batchSize);
  std::vector<ColumnBuffer> buffers(static_cast<std::size_t>(columns));
  for (std::int32_t n = 1; n <= columns; ++n) {
    ColumnBuffer& b = buffers[static_cast<std::size_t>(n - 1)];
    const Conversion::Translator* translator = metadata->getColumnTranslator(n);
    if (translator != nullptr) describe(*translator, b);
    if (b.hostType == 0) throwAlterTableError("Failed to get results for the select - unsupported column type");
    if (b.elementLength < 1) {
      throwAlterTableError("Failed to get results for the select - unsupported column length");
    }
    if (!b.data.allocate(a, batch * static_cast<std::uint64_t>(b.elementLength)) ||
        !b.indicators.allocate(a, batch * sizeof(std::int64_t))) {
      zqtc::throw_bad_alloc(__FILE__, __LINE__);
    }
  }
  // The SELECT asks for a batch at most; rows beyond it wait for the next
  // pass, unmarked.
  std::int64_t count = 0;
  ORVEX_Retcode moved = ORVEX_OK;
  while (moved == ORVEX_OK && count < t.batchSize) {
    for (std::int32_t n = 1; n <= columns; ++n) {
      ColumnBuffer& b = buffers[static_cast<std::size_t>(n - 1)];
      RowSet* rowSet = rows.getRowSet();
      if (rowSet == nullptr) throwAlterTableError("Failed to get row data for the select");
      std::int64_t* indicator = b.indicator(count);
      if (b.decimal) *indicator = b.decimalCode;
      const ORVEX_Retcode read =
          rowSet->getObject(n, b.data.block() + count * b.elementLength, b.elementLength, b.hostType,
                            indicator, false, nullptr, -1, false);
      // A value cut short would be written back cut short.
      if (read != ORVEX_OK) raiseWithItemError("Failed to get column data from the selected row", rowSet->error());
    }
    ++count;
    if (count < t.batchSize) moved = rows.next();
  }
  if (moved != ORVEX_OK && moved != NO_DATA) {
    raiseWithItemError("An error occured when getting more rows  from the result set for the select",
                       rows.error());
  }
  if (t.update->setBatchSize(static_cast<std::uint32_t>(count)) != ORVEX_OK) {
    raiseWithItemError("Failed to set the batch size for the update", t.update->error());
  }
  for (std::int32_t n = 1; n <= columns; ++n) {
    ColumnBuffer& b = buffers[static_cast<std::size_t>(n - 1)];
    if (b.decimal) {
      for (std::int64_t r = 0; r < count; ++r) {
        if (*b.indicator(r) != -1) *b.indicator(r) = b.decimalCode;
      }
    }
    if (t.update->bindParameter(static_cast<std::uint32_t>(n), b.hostType, b.data.block(), b.indicator(0),
                                b.elementLength, 38, 32767, false) != ORVEX_OK) {
      raiseWithItemError("Failed to bind parameter(s) for the update", t.update->error());
    }
  }
  const ORVEX_Retcode written = t.update->dispatchExecute();
  if (written != ORVEX_OK && written != ORVEX_SUCCESS_WITH_INFO) {
    if (t.update->error().getErrorCode() != SERIALIZATION_FAILURE || t.retriesLeft == 0) {
      raiseWithItemError("Too many serialization errors occured when executing updates", t.update->error());
    }
    // The rows keep their mark unset and come again with the next pass.
    --t.retriesLeft;
    std::this_thread::sleep_for(std::chrono::seconds(SERIALIZATION_WAIT_SECONDS));
    t.update->error().clear();
  }
  if (!t.finish && call_.connection.transaction.commit() != ORVEX_OK) {
    raiseWithItemError("Failed to to commit updated data", call_.connection.home.error());
  }
}

KeyOperations::TransformStep KeyOperations::finishClientsideEncryption(Transform& t) {
  const Session::StatementRoles& c = call_.connection;
  if (!t.finish) {
    if (c.transaction.setIsolationLevelForKeyAdministration(READ_COMMITTED) != ORVEX_OK) {
      throwAlterTableError("Could not set ISOLATION LEVEL to READ COMMITTED");
    }
    InternalStatement lock(c);
    if (!lock.exists()) {
      throwAlterTableError(
          "Failed to finish clientside encryption - could not create Statement to lock table exclusively");
    }
    lock.execute(t.lock);
    const Error& e = lock.statement().error();
    if (e.hasError() && e.getErrorCode() != 0) {
      raiseWithItemError("Failed to acquire exclusive lock before finishing clientside encryption", e);
    }
    // The passes start again under the lock.
    t.finish = true;
    return TransformStep::MOVE_BATCH;
  }
  InternalStatement finish(c);
  if (!finish.exists()) {
    throwAlterTableError("Failed to execute FINISH CLIENTSIDE ENCRYPTION - could not create Statement");
  }
  if (finish.execute(t.finishText) != ORVEX_OK) {
    raiseWithItemError("Failed to execute FINISH CLIENTSIDE ENCRYPTION", finish.statement().error());
  }
  return TransformStep::DONE;
}

}  // namespace ORVEX::KeyAdministration
