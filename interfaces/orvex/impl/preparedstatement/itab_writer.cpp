#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"

#include <algorithm>
#include <limits>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/itab/chunk_header_trace.h"
#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint64_t REQUEST_SLACK = 500;
// Room kept for client information or session variables still to be sent,
// which the request's segment carries before the chunk.
constexpr std::uint64_t CLIENT_INFO_ROOM = 102400;

// The ITAB chunk part: an int64 length and the chunk's wire form.
bool addChunkPart(P::RequestSegment& segment, const std::uint8_t* chunk,
                  const Itab::ChunkHeader& header) noexcept {
  P::Part part = segment.addPart(P::partKindCode(P::PartKind::ITAB_RESULT_CHUNK));
  if (!appendChunkWireForm(part, chunk, header)) return false;
  segment.closePart(part);
  return true;
}

}  // namespace

VersionedItabWriter::VersionedItabWriter(PreparedStatement& statement, bool localOperation,
                                         ExecuteModifyParamData_v0_0* record) noexcept
    : ItabWriter(statement), record_(record), localOperation_(localOperation) {}

ORVEX_Retcode VersionedItabWriter::prepareRequest(std::uint32_t& expectedRows) noexcept {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "VersionedItabWriter::prepareRequest");
  expectedRows = 0;
  if (record_ == nullptr || !validItabRecord(*record_)) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::INVALID_KTX_PARAMETER_DATA);
    return trace.returns(ORVEX_NOT_OK);
  }
  // The chunk is read only within the memory the application named.
  const std::uint64_t size = record_->memory->shmSize;
  if (size < Itab::CHUNK_HEADER_SIZE ||
      !Itab::chunkLiesWithin(Itab::readChunkHeader(itabChunk(*record_)), size)) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::ITAB_ASSERTION,
                                            Itab::DATA_EXCEEDS_SHM);
    return trace.returns(ORVEX_NOT_OK);
  }
  const Itab::ChunkHeader header = Itab::readChunkHeader(itabChunk(*record_));
  if (header.completesTable()) {
    // The rows of every chunk of the table, the completing one's included.
    expectedRows = pendingRows_ + header.rowCount;
    pendingRows_ = 0;
  } else {
    pendingRows_ += header.rowCount;
    statement_.rowsAffected() = 0;
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode VersionedItabWriter::write() noexcept {
  PreparedStatement& s = statement_;
  const Session::StatementRoles& c = s.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "VersionedItabWriter::write_tmp");
  const StatementSettings& settings = c.settings.sessionSettings();
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printItabCommand(
        out << "\n::EXECUTE ITAB WRITE " << (settings.autoCommit ? "WITH COMMIT " : " "), s)
        << " [" << static_cast<const void*>(this) << "]\nBATCH SIZE: " << s.getRowArraySize()
        << '\n';
  });
  ParseInfo* info = s.getParseInfo();
  if (info == nullptr) {
    s.itemErrors().setRuntimeError(s, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return trace.returns(ORVEX_NOT_OK);
  }
  std::int32_t id = 0;
  Session::StatementId statement;
  ORVEX_Retcode rc = s.selectPhysicalConnectionAndStatementId(id, statement);
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return trace.returns(rc);
  const std::int16_t functionCode = info->getFunctionCode();
  if (functionCode == 5 || functionCode == 6 || functionCode == 9) {
    s.itemErrors().setRuntimeError(s, RuntimeError::COMMAND_GENERATES_RESULT_SET);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (info->outputParameterCount() > 0) {
    s.itemErrors().setRuntimeError(s, RuntimeError::COMMAND_HAS_OUTPUT_PARAMETERS);
    return trace.returns(ORVEX_NOT_OK);
  }
  s.clearItemErrors();
  std::uint32_t expectedRows = 0;
  if (prepareRequest(expectedRows) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  const std::uint8_t* chunk = itabChunk(*record_);
  const Itab::ChunkHeader header = Itab::readChunkHeader(chunk);

  std::uint64_t size = localOperation_ ? 0 : Itab::maxEncodedChunkSize(header);
  // A size past the packet size limit is refused by getRequestPacket.
  size = std::min<std::uint64_t>(size, std::numeric_limits<std::int32_t>::max()) + REQUEST_SLACK;
  if (firstRequest_) size += 88 + 16 * std::uint64_t{record_->table->fcnt};
  if (hasPendingClientInfo(c.requests.packetConnection(), id)) size += CLIENT_INFO_ROOM;
  if (size < c.requests.packetSize()) size = c.requests.packetSize();
  RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
  if (c.requests.getRequestPacket(packet, s.itemErrors(), size) != 0)
    return trace.returns(ORVEX_NOT_OK);
  const bool autoCommit = settings.autoCommit;
  P::RequestSegment segment =
      beginSegment(packet, firstRequest_ ? EXECUTE_ITAB : INSERT_NEXT_ITAB, id, statement.id);
  if (!segment.isValid()) return trace.returns(ORVEX_NOT_OK);
  if (firstRequest_) addKtxRequestMetadata(segment, localOperation_, *record_);
  if (!localOperation_) {
    MethodTraceScope part(c.home.traceRuntime(), "VersionedItabWriter<V>::createChunkMetadataPart");
    sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
      // The chunk from its start to the end of its furthest segment.
      std::uint64_t extent = header.tableOffset + header.tableLength;
      if (header.boxLength != 0) extent = std::max(extent, header.boxOffset + header.boxLength);
      if (header.stringLength != 0) {
        extent = std::max(extent, header.stringOffset + header.stringLength);
      }
      out << "ITAB INPUT CHUNK:\n";
      Itab::printChunkHeader(out, header);
      out << "        DATA:\n";
      printHexDump(out, chunk, extent, 8);
    });
    if (!addChunkPart(segment, chunk, header)) {
      s.itemErrors().setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  segment.setCommit(autoCommit ? 1 : 0);
  ReplyPacket reply;
  rc = c.requests.sqlaexecute(id, packet, reply, FLAGS, s.itemErrors(), false, true);
  s.recordSend(autoCommit);
  if (rc == ORVEX_OK && expectedRows != 0) {
    const ReplySegment answer = reply.getFirstSegment(&c.requests.packetConnection());
    P::Part counts;
    for (P::PartCursor parts(answer); parts.next();) {
      const std::uint8_t kind = parts.part().getPartKind();
      if (kind == P::partKindCode(P::PartKind::STATEMENT_CONTEXT)) figures_.add(parts.part());
      if (kind == P::partKindCode(P::PartKind::ROWSAFFECTED)) counts = parts.part();
    }
    if (!counts.isValid()) return trace.returns(ORVEX_OK);
    const std::int32_t returned = counts.getArgumentCount();
    if (returned != static_cast<std::int32_t>(expectedRows)) {
      s.itemErrors().setRuntimeError(s, RuntimeError::INVALID_ROW_COUNT_NUMBER, returned,
                                     static_cast<std::int32_t>(expectedRows));
      return trace.returns(ORVEX_NOT_OK);
    }
    s.takeItabRowCounts(counts, expectedRows);
  }
  firstRequest_ = false;
  return trace.returns(s.itemErrors().hasError() ? ORVEX_NOT_OK : rc);
}

}  // namespace ORVEX
