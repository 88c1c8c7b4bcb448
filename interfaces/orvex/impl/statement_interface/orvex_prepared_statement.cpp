// ORVEX_PreparedStatement: forwarding to the implementation prepared
// statement in the item frame (the two bind calls and the parameter
// metadata getter unlocked), its output values with the two pseudo indexes
// of the server figures, and its two metadata handles. The unsupported
// calls keep their own answers.
#include <cstring>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/itab_handles.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

namespace {

using ORVEX::PreparedStatement;
using ORVEX::Statement;

constexpr std::int64_t kZeroTerminated = -3;
constexpr int kServerCPUTimeIndex = -11;
constexpr int kServerMemoryUsageIndex = -12;

// Every statement of a prepared statement handle is a prepared one.
PreparedStatement& preparedOf(Statement& s) noexcept { return static_cast<PreparedStatement&>(s); }

}  // namespace

ORVEX_Retcode ORVEX_PreparedStatement::notBuilt(const char* feature) const {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    s.error().setRuntimeError(s, ORVEX::RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                              "prepared statement", static_cast<std::int32_t>(0));
    return ORVEX_NOT_OK;
  });
}

ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char* sql, std::int64_t length,
                                               Encoding encoding) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    clearResultSet();
    if (metadata_ != nullptr) ORVEX::ItabHandleAccess::destroyAll(*metadata_);
    preparedOf(s).dropItabTransfers();
    return preparedOf(s).prepare(sql, length, encoding);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char* sql) {
  return prepare(sql, kZeroTerminated, ORVEX_StringEncodingType::Ascii);
}
ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char* sql, Encoding encoding) {
  return prepare(sql, kZeroTerminated, encoding);
}
ORVEX_Retcode ORVEX_PreparedStatement::execute() {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    clearResultSet();
    if (metadata_ != nullptr) ORVEX::ItabHandleAccess::destroyAll(*metadata_);
    preparedOf(s).dropItabTransfers();
    return preparedOf(s).dispatchExecute();
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(void* descriptor, bool flag) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    clearResultSet();
    if (metadata_ != nullptr) ORVEX::ItabHandleAccess::destroyAll(*metadata_);
    return preparedOf(s).executeItab(descriptor, flag);
  });
}
// Not supported: nothing is touched.
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(ORVEX_ItabDescriptor&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(ORVEX_ShmDescriptor&, ORVEX_ItabDescriptor&,
                                                   std::uint32_t, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeInsertItab(ORVEX_ItabDescriptor&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeInsertItab(ORVEX_ShmDescriptor&,
                                                         ORVEX_ItabDescriptor&,
                                                         ORVEX_ItabChunkMetadata&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameter(std::uint32_t index, ORVEX_HostType hostType,
                                                     void* data, std::int64_t* lengthIndicator,
                                                     std::int64_t bufferSize, bool terminate) {
  return bindParameter(index, hostType, data, lengthIndicator, bufferSize, 38, 32767, terminate);
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameter(std::uint32_t index, ORVEX_HostType hostType,
                                                     void* data, std::int64_t* lengthIndicator,
                                                     std::int64_t bufferSize,
                                                     std::int64_t precision, std::int64_t scale,
                                                     bool terminate) {
  return ORVEX::inUnlockedFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).bindParameter(index, hostType, data, lengthIndicator, bufferSize,
                                       precision, scale, terminate);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameterAddr(std::uint32_t index,
                                                         ORVEX_HostType hostType, void* data,
                                                         std::int64_t* lengthIndicator,
                                                         std::int64_t bufferSize, bool terminate) {
  return bindParameterAddrWorkloadReplay(index, hostType, data, lengthIndicator, bufferSize,
                                         terminate, false);
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameterAddrWorkloadReplay(
    std::uint32_t index, ORVEX_HostType hostType, void* data, std::int64_t* lengthIndicator,
    std::int64_t bufferSize, bool terminate, bool replay) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).bindParameterAddr(index, hostType, data, lengthIndicator, bufferSize,
                                           terminate, replay);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::setBindingType(std::uint64_t rowSize) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK,
                            [&](Statement& s) { return preparedOf(s).setBindingType(rowSize); });
}
ORVEX_Retcode ORVEX_PreparedStatement::setBatchSize(std::uint32_t size) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK,
                            [&](Statement& s) { return preparedOf(s).setBatchSize(size); });
}
ORVEX_Retcode ORVEX_PreparedStatement::clearParameters() {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).clearParameters(true, true);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::setTableParameter(std::uint32_t parameter,
                                                         std::uint32_t columns, bool flag,
                                                         std::uint32_t rows) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).setTableParameter(parameter, columns, flag, rows);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::putTableParameters() {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK,
                            [&](Statement& s) { return preparedOf(s).execute(true); });
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameter(std::int16_t& index, void*& address) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).nextParameter(index, address);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameterByIndex(int& index, void*& address) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).nextParameterByIndex(index, address);
  });
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameterByIndex(std::int16_t& index, void*& address) {
  return nextParameter(index, address);
}
ORVEX_Retcode ORVEX_PreparedStatement::putData(void* data, std::int64_t* lengthIndicator) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return preparedOf(s).putData(data, lengthIndicator);
  });
}

ORVEX_Retcode ORVEX_PreparedStatement::getObject(int index, ORVEX_HostType hostType, void* buffer,
                                                 std::int64_t* lengthIndicator,
                                                 std::int64_t bufferSize, bool terminate) {
  return readOutput(index, hostType, buffer, lengthIndicator, bufferSize, nullptr, terminate);
}

ORVEX_Retcode ORVEX_PreparedStatement::getObject(int index, ORVEX_HostType hostType, void* buffer,
                                                 std::int64_t* lengthIndicator,
                                                 std::int64_t bufferSize,
                                                 std::int64_t startPosition, bool terminate) {
  return readOutput(index, hostType, buffer, lengthIndicator, bufferSize, &startPosition,
                    terminate);
}

ORVEX_Retcode ORVEX_PreparedStatement::readOutput(int index, ORVEX_HostType hostType, void* buffer,
                                                  std::int64_t* lengthIndicator,
                                                  std::int64_t bufferSize,
                                                  const std::int64_t* startPosition,
                                                  bool terminate) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    if ((index == kServerCPUTimeIndex || index == kServerMemoryUsageIndex) &&
        hostType == ORVEX_HOSTTYPE_INT8) {
      s.clearItemErrors();
      const std::int64_t figure =
          index == kServerCPUTimeIndex ? s.getServerCPUTime() : s.getServerMemoryUsage();
      if (lengthIndicator != nullptr) *lengthIndicator = sizeof figure;
      // Never more than the buffer takes.
      if (buffer == nullptr || bufferSize < static_cast<std::int64_t>(sizeof figure)) {
        return ORVEX_DATA_TRUNC;
      }
      std::memcpy(buffer, &figure, sizeof figure);
      return ORVEX_OK;
    }
    if (index < 0) {
      s.clearItemErrors();
      s.error().setRuntimeError(s, ORVEX::RuntimeError::INVALID_COLUMN_INDEX, index);
      return ORVEX_NOT_OK;
    }
    return preparedOf(s).getObject(index, hostType, buffer, lengthIndicator, bufferSize, terminate,
                                   startPosition);
  });
}

// Not supported.
ORVEX_Retcode ORVEX_PreparedStatement::startBatch() {
  return ORVEX::inUnlockedFrame(statementStorage(), ORVEX_NOT_OK,
                                [](ORVEX::Statement&) { return ORVEX_INVALID_OBJECT; });
}
ORVEX_Retcode ORVEX_PreparedStatement::endBatch() { return startBatch(); }
ORVEX_Retcode ORVEX_PreparedStatement::addBatchParameters(std::uint32_t) { return startBatch(); }

ORVEX_ParameterMetaData* ORVEX_PreparedStatement::getParameterMetaData() {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inUnlockedFrame(
      storage, static_cast<ORVEX_ParameterMetaData*>(nullptr),
      [&](Statement& s) -> ORVEX_ParameterMetaData* {
        ORVEX::ParameterMetaData* metadata = preparedOf(s).getParameterMetaData();
        if (metadata == nullptr || metadata_ == nullptr) return nullptr;
        ORVEX::StatementHandleAccess::fill(metadata_->parameters, metadata, storage->connection);
        return &metadata_->parameters;
      });
}
ORVEX_ResultSetMetaData* ORVEX_PreparedStatement::getResultSetMetaData() {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inItemFrame(
      storage, static_cast<ORVEX_ResultSetMetaData*>(nullptr),
      [&](Statement& s) -> ORVEX_ResultSetMetaData* {
        ORVEX::ResultSetMetaData* metadata = preparedOf(s).getResultSetMetaData();
        if (metadata == nullptr || metadata_ == nullptr) return nullptr;
        ORVEX::StatementHandleAccess::fill(metadata_->columns, metadata, storage->connection);
        return &metadata_->columns;
      });
}
ORVEX_ItabWriter* ORVEX_PreparedStatement::getItabWriter() {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inItemFrame(storage, static_cast<ORVEX_ItabWriter*>(nullptr),
                            [&](Statement& s) -> ORVEX_ItabWriter* {
                              if (metadata_ == nullptr) return nullptr;
                              return ORVEX::ItabHandleAccess::writerFor(
                                  *metadata_, *storage->connection, preparedOf(s).getItabWriter());
                            });
}
ORVEX_ItabReader* ORVEX_PreparedStatement::getItabReader() {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inItemFrame(storage, static_cast<ORVEX_ItabReader*>(nullptr),
                            [&](Statement& s) -> ORVEX_ItabReader* {
                              if (metadata_ == nullptr) return nullptr;
                              return ORVEX::ItabHandleAccess::readerFor(
                                  *metadata_, *storage->connection, preparedOf(s).getItabReader());
                            });
}
// The replay output-parameter hash is never received: null and false, also
// on a handle without statement.
const char* ORVEX_PreparedStatement::getWorkloadReplayOutputParameterHash() const {
  return nullptr;
}
bool ORVEX_PreparedStatement::hasWorkloadReplayOutputParameterHash() const { return false; }
