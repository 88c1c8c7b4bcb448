// Internal tables: executeItab, which makes the statement's writer or
// reader (itab_writer.h, itab_reader.h), and what they use of the
// statement: the physical connection and statement id of an execution,
// the reader's PARAMETERS part and its internal-table parameter, the row
// counts of a completed table.
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"
#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/descriptor_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// A `T` on `allocator`, owned as its base `Base`.
template <class Base, class T, class Record>
zqtc::allocated_ptr<Base> makeOn(zqtc::allocator& allocator, PreparedStatement& statement,
                                 bool localOperation, Record* record) {
  void* block = zqtc::allocator::allocate(allocator, sizeof(T));
  return zqtc::allocated_ptr<Base>(::new (block) T(statement, localOperation, record), allocator);
}

}  // namespace

ORVEX_Retcode PreparedStatement::executeItab(void* record, bool localOperation) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::executeItab");
  clearItemErrors();
  if (record == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NULL_POINTER,
                                 static_cast<std::int32_t>(0));
    return trace.returns(ORVEX_NOT_OK);
  }
  if (parseInfo_ == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return trace.returns(ORVEX_NOT_OK);
  }
  auto* modify = static_cast<ExecuteModifyParamData_v0_0*>(record);
  if (modify->majorVersion != 0 || modify->minorVersion != 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::UNSUPPORTED_PROTOCOL_VERSION,
                                 std::int32_t{modify->majorVersion},
                                 std::int32_t{modify->minorVersion});
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!validItabRecord(*modify)) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_KTX_PARAMETER_DATA);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int16_t functionCode = parseInfo_->getFunctionCode();
  try {
    if (functionCode == 2 || functionCode == 3) {
      dropItabTransfers();
      itabWriter_ =
          makeOn<ItabWriter, VersionedItabWriter>(itemAllocator(), *this, localOperation, modify);
      return trace.returns(ORVEX_OK);
    }
    if (functionCode == 5 || functionCode == 6) {
      if (checkBindings() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
      dropItabTransfers();
      itabReader_ = makeOn<ItabReader, VersionedItabReader>(
          itemAllocator(), *this, localOperation, static_cast<ExecuteReadParamData_v0_0*>(record));
      return trace.returns(ORVEX_OK);
    }
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  itemErrors().setRuntimeError(*this, RuntimeError::ITAB_INSERT_ON_NON_INSERT,
                               std::int32_t{functionCode});
  return trace.returns(ORVEX_NOT_OK);
}

void PreparedStatement::dropItabTransfers() noexcept {
  if (itabReader_) itabReader_->close();
  itabReader_.reset();
  itabWriter_.reset();
}

ORVEX_Retcode PreparedStatement::selectPhysicalConnectionAndStatementId(
    std::int32_t& connectionId, Session::StatementId& statement, bool primary,
    bool byPartition) noexcept {
  const Session::StatementRoles& c = connection();
  try {
    connectionId = primary ? 0 : parseInfo_->preparedConnectionId();
    if (!primary && byPartition) {
      bool failed = false;
      if (const std::int32_t routed = routeOfFirstRow(failed); routed != 0) {
        connectionId = routed;
      } else if (failed) {
        return ORVEX_NOT_OK;
      }
    }
    if (connectionId == 0) connectionId = c.transaction.primaryConnectionForStatement();
    if (connectionId == 0) return ORVEX_NOT_OK;  // the connection's error stands
    statement = parseInfo_->getStatementId(connectionId);
    if (statement.id != 0) return ORVEX_OK;
    // Prepared on another physical connection only: prepare it here.
    const ORVEX_Retcode rc = executePrepare(*parseInfo_, connectionId, false);
    statement = parseInfo_->getStatementId(connectionId);
    return rc;
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return ORVEX_NOT_OK;
  }
}

ORVEX_Retcode PreparedStatement::findItabParameter(std::uint32_t& index) noexcept {
  index = 0;
  for (std::uint32_t i = 1; i <= parseInfo_->parameters().size(); ++i) {
    const Conversion::Parameter* b = getParameterBinding(i);
    if (!parseInfo_->isInputParameter(i) || b == nullptr ||
        b->hostType != ORVEX_HOSTTYPE_BRISC_ITAB) {
      continue;
    }
    if (index != 0) {
      itemErrors().setRuntimeError(*this, RuntimeError::SINGLE_ITAB_PARAMETER_ONLY);
      return ORVEX_NOT_OK;
    }
    index = i;
  }
  return ORVEX_OK;
}

const BriscItabParamData_v0_0* PreparedStatement::itabParameterRecord(
    std::uint32_t index) noexcept {
  const auto* record =
      static_cast<const BriscItabParamData_v0_0*>(getParameterBinding(index)->valueAt(0, 0));
  if (record == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_KTX_PARAMETER_DATA);
    return nullptr;
  }
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printBriscItab(out, {record->majorVersion, record->minorVersion, record->table, record->memory,
                         record->userData, record->callback, record->tableComplete});
  });
  if (record->majorVersion != 0 || record->minorVersion != 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::UNSUPPORTED_PROTOCOL_VERSION,
                                 std::int32_t{record->majorVersion},
                                 std::int32_t{record->minorVersion});
    return nullptr;
  }
  // The chunk is the whole table, read only within the memory named.
  if (!validItabRecord(*record) || !record->tableComplete) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_KTX_PARAMETER_DATA);
    return nullptr;
  }
  const std::uint64_t size = record->memory->shmSize;
  if (size < Itab::CHUNK_HEADER_SIZE ||
      !Itab::chunkLiesWithin(Itab::readChunkHeader(itabChunk(*record)), size)) {
    itemErrors().setRuntimeError(*this, RuntimeError::ITAB_ASSERTION, Itab::DATA_EXCEEDS_SHM);
    return nullptr;
  }
  return record;
}

ORVEX_Retcode PreparedStatement::writeItabQueryParameters(RequestPacket& packet,
                                                          P::RequestSegment& segment,
                                                          std::uint32_t itabParameter) noexcept {
  // The internal-table parameter has no field of its own.
  if (parseInfo_->inputParameterCount() == (itabParameter != 0 ? 1u : 0u)) return ORVEX_OK;
  try {
    P::Part part = segment.addParametersPart();
    if (!part.isValid()) {
      itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
      return ORVEX_NOT_OK;
    }
    const ORVEX_Retcode rc = fillParameters(packet, segment, part, itabParameter);
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return rc;
    segment.closePart(part);
    return rc;
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return ORVEX_NOT_OK;
  }
}

void PreparedStatement::takeItabRowCounts(const P::Part& part, std::uint32_t rows) noexcept {
  // The list keeps the statement's batch size: the rows beyond it are
  // counted, not listed.
  std::int64_t total = 0;
  const std::uint64_t listed = getRowArraySize();
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::int32_t count = part.getInt4(r * 4);
    if (r < listed) setRowStatus(r, count);
    if (count >= 0) total += count;
    if (count == -2) total += 1;
  }
  rowsAffected() = total;
}

}  // namespace ORVEX
