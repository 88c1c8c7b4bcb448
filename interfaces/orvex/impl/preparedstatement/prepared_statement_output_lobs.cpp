// The LOB output parameters of a prepared statement. The output row of an
// execution holds a LOB descriptor (its locator and the first bytes) for
// each of them; the statement makes the parameter's ReadLOB from it on the
// first read and keeps it until the next execution, which also ends the
// handles it handed out (a kept-alive one excepted, which the connection
// serves). Reads go on chunk by chunk in READLOB round trips
// on the physical connection whose reply brought the output row, each
// within the caller's buffer.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob_exchange/keep_alive_lob_host.h"
#include "interfaces/orvex/impl/lob_exchange/lob_data_transfer.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/resultset/lob_value_search.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"

namespace ORVEX {

namespace {

// An output parameter has one row.
constexpr std::int64_t OUTPUT_ROW = 1;

}  // namespace

ORVEX_Retcode PreparedStatement::readOutputLOB(Conversion::Translator& target, std::int32_t index,
                                               const std::uint8_t* field, std::uint64_t length,
                                               std::int32_t hostType, void* buffer,
                                               std::int64_t* indicator, std::int64_t size,
                                               bool terminate,
                                               const std::int64_t* startPosition) noexcept {
  const Session::StatementRoles& c = connection();
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(),
                                  lobTranslatorSettings());
  item.setLOBOwner(this, outputConnectionId_);
  Conversion::ColumnData value;
  value.field = field;
  value.length = length;
  const LOBDataRequest request{hostType, buffer, indicator, size, terminate, startPosition};
  if (const auto rc = readNullLOBValue(target, value, item, request)) return *rc;
  ReadLOB* lob = filedReadLOB(*this, target, value, item, index, OUTPUT_ROW, 0, 0);
  if (lob == nullptr) return ORVEX_NOT_OK;
  // A handle read may ask for a kept-alive handle (-7).
  return transferLOBData(c, *this, LOBItem(*this, itemErrors()), target, value, item, *lob, index,
                         request, LOBReadPosition{outputLOBIndex_, outputLOBPosition_}, true);
}

ORVEX_Retcode PreparedStatement::getData(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                         std::int64_t size, std::int64_t* position, bool terminate,
                                         bool) {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::getData");
  clearItemErrors();
  const std::int32_t index = lob.getIndex();
  Conversion::Translator* target =
      parseInfo_ != nullptr && index > 0 ? parseInfo_->getParameterTranslator(index) : nullptr;
  if (target == nullptr || !hasOutputRow_ || getReadLOB(index, OUTPUT_ROW) == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (size < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH, index,
                                 static_cast<std::int32_t>(size));
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::uint8_t* field = nullptr;
  std::uint64_t length = 0;
  if (!locateOutputField(index, field, length)) return trace.returns(ORVEX_NOT_OK);
  return trace.returns(readOutputLOB(*target, index, field, length, lob.getDataHostType(), data,
                                     lengthIndicator, size, terminate, position));
}

ORVEX_Retcode PreparedStatement::getDataWithPattern(LOB& lob, void* data,
                                                    std::int64_t* lengthIndicator,
                                                    std::int64_t size, std::int64_t* position,
                                                    const void* pattern, std::int64_t patternLength,
                                                    std::int64_t* foundPosition, bool terminate,
                                                    bool) {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::getData(pattern)");
  clearItemErrors();
  const std::int32_t index = lob.getIndex();
  const std::int32_t type = lob.getDataHostType();
  ReadLOB* readLOB = getReadLOB(index, OUTPUT_ROW);
  if (readLOB == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int64_t start = position == nullptr ? 1 : *position;
  std::int64_t found = 0;
  const ORVEX_Retcode rc = searchLOBValue(c, *readLOB, pattern, patternLength, type, start,
                                          LOBItem(*this, itemErrors()), found);
  if (rc != ORVEX_OK) return trace.returns(rc);
  if (foundPosition != nullptr) *foundPosition = found;
  if (size < 1) return trace.returns(ORVEX_OK);
  std::int64_t from = found;
  return trace.returns(getData(lob, data, lengthIndicator, size, &from, terminate, false));
}

std::int64_t PreparedStatement::getLength(LOB& lob) {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::getLength");
  clearItemErrors();
  const ReadLOB* readLOB = getReadLOB(lob.getIndex(), OUTPUT_ROW);
  if (readLOB == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(std::int64_t{-1});
  }
  return trace.returns(readLOB->lengthFor(lob.getDataHostType()));
}

// A kept-alive output parameter leaves the statement: the connection serves
// its copies from then on, past the statement's next execution, reset or
// release, for as long as the server keeps its locator. It belongs to no
// cursor.
ORVEX_Retcode PreparedStatement::setKeepAlive(bool keepAlive, LOBOwner** ownerField,
                                              LOB** handleField, bool quiet) {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::setKeepAlive");
  clearItemErrors();
  const LOB* handle = *handleField;
  const ReadLOB* readLOB = getReadLOB(handle->getIndex(), OUTPUT_ROW);
  if (readLOB == nullptr || handle->getReadHost() == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  // The statement's own LOBs are never kept alive: nothing to end.
  if (!keepAlive) return trace.returns(ORVEX_OK);
  return trace.returns(KeepAliveLOBHost::keepAlive(c, *readLOB, *handle, LOBResultSetId{}, quiet,
                                                   itemErrors(), ownerField, handleField));
}

ORVEX_Retcode PreparedStatement::closeOutputLOB(LOB& lob) noexcept {
  ReadLOB* readLOB = getReadLOB(lob.getIndex(), OUTPUT_ROW);
  if (readLOB == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return ORVEX_NOT_OK;
  }
  if (readLOB->getState() == 3) return ORVEX_OK;
  return readLOB->close();
}

}  // namespace ORVEX
