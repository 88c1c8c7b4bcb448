#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/itab/chunk_header_trace.h"
#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/preparedstatement/parse_info.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement_partition_keys.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// The communication failures after which EXECUTE ITAB is sent again: the
// session reconnected, hint routing failed, a fallback to the primary.
constexpr std::int32_t SESSION_RECONNECTED = -10108;
constexpr std::int32_t HINT_ROUTING_FAILED = -10710;
constexpr std::int32_t FALLBACK_TO_PRIMARY = -10712;
constexpr int MAX_RETRIES = 3;

constexpr std::uint8_t kind(P::PartKind k) noexcept { return P::partKindCode(k); }

// An error entry that is not a warning.
bool failed(const Error& error) noexcept {
  return error.hasError() && retcodeFromError(error) != ORVEX_SUCCESS_WITH_INFO;
}

}  // namespace

VersionedItabReader::VersionedItabReader(PreparedStatement& statement, bool localOperation,
                                         ExecuteReadParamData_v0_0* record) noexcept
    : ItabReader(statement),
      record_(record),
      localOperation_(localOperation),
      hash_(statement.itemAllocator()) {}

ORVEX_Retcode VersionedItabReader::read(std::uint32_t maxFetchSize) noexcept {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "VersionedItabReader<ExecuteReadParamData_v0_0>::read");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "maxFetchSize=" << maxFetchSize << '\n';
  }
  if (record_ == nullptr || !validItabRecord(*record_)) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::INVALID_KTX_PARAMETER_DATA);
    return trace.returns(ORVEX_NOT_OK);
  }
  switch (state_) {
    case NOT_EXECUTED:
      return trace.returns(executeItab(maxFetchSize));
    case MORE_CHUNKS:
      return trace.returns(fetchNextChunk(maxFetchSize));
    default:
      statement_.rowsAffected() = 0;
      return trace.returns(ORVEX_NO_DATA_FOUND);
  }
}

void VersionedItabReader::traceArguments(MethodTraceScope& trace,
                                         std::uint32_t maxFetchSize) const noexcept {
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "maxFetchSize=" << maxFetchSize << "\nm_isLocalOperation=" << localOperation_ << '\n';
  }
}

void VersionedItabReader::dropLOBs() noexcept {
  statement_.invalidateLOBs();
  statement_.clearWriteLOBs();
}

ORVEX_Retcode VersionedItabReader::executeItab(std::uint32_t maxFetchSize) noexcept {
  PreparedStatement& s = statement_;
  const Session::StatementRoles& c = s.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "VersionedItabReader<V>::executeItab");
  traceArguments(trace, maxFetchSize);
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printItabCommand(out << "\n::EXECUTE SELECT ITAB ", s)
        << " [" << static_cast<const void*>(this) << "]\n";
  });
  for (int attempt = 0;; ++attempt) {
    bool toPrimary = false;
    if (attempt > 0) {
      const std::int32_t code = s.itemErrors().getErrorCode();
      if (code == SESSION_RECONNECTED) {
        const ConnectionTrace lines = c.home.connectionTrace();
        if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          try {
            printCurrentTime(*out << "\n::RECONNECT CONTEXT - VersionedItabReader::executeItab ")
                << "\n  TRY WITH NEW PACKET\n  REPEATABLE CMD : " << s.canUseAnyPhysicalConnection()
                << '\n';
          } catch (const zqtc::exception& e) {
            e.caught();
          }
          out->flush();
        }
      } else if (code == HINT_ROUTING_FAILED) {
        // The secondary site waits; this attempt goes to the primary.
        c.routing.backOffHintRouting();
        toPrimary = true;
      } else if (code == FALLBACK_TO_PRIMARY) {
        toPrimary = true;
      }
      s.clearItemErrors();
    }
    // A new execution: the LOB parameters of an earlier one (or of the
    // failed attempt) are gone.
    s.releaseLOBParameters();
    std::int32_t id = 0;
    Session::StatementId statement;
    const ORVEX_Retcode chosen =
        s.selectPhysicalConnectionAndStatementId(id, statement, toPrimary, true);
    if (chosen != ORVEX_OK && chosen != ORVEX_SUCCESS_WITH_INFO) return trace.returns(chosen);
    // An internal table as a parameter travels whole in the request.
    std::uint32_t itab = 0;
    if (s.findItabParameter(itab) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
    const BriscItabParamData_v0_0* table = itab != 0 ? s.itabParameterRecord(itab) : nullptr;
    if (itab != 0 && table == nullptr) return trace.returns(ORVEX_NOT_OK);
    std::uint64_t size = 0;  // the connection's packet size
    if (table != nullptr) {
      const std::uint64_t room = itabParameterPartSize(*table);
      size = room > ~std::uint64_t{0} - c.requests.packetSize() ? ~std::uint64_t{0}
                                                                : c.requests.packetSize() + room;
    }
    RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
    if (c.requests.getRequestPacket(packet, s.itemErrors(), size) != 0)
      return trace.returns(ORVEX_NOT_OK);
    const StatementSettings& settings = c.settings.sessionSettings();
    P::RequestSegment segment = beginSegment(packet, EXECUTE_ITAB, id, statement.id);
    if (!segment.isValid()) return trace.returns(ORVEX_NOT_OK);
    ORVEX_Retcode rc = s.writeItabQueryParameters(packet, segment, itab);
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
      dropLOBs();
      return trace.returns(rc);
    }
    if ((table != nullptr && !addItabParameterPart(segment, *table)) ||
        !addKtxRequestMetadata(segment, localOperation_, *record_) ||
        segment.addFetchSizePart(static_cast<std::int32_t>(maxFetchSize)) != 0) {
      s.itemErrors().setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
      dropLOBs();
      return trace.returns(ORVEX_NOT_OK);
    }
    segment.setCommit(settings.autoCommit ? 1 : 0);
    ReplyPacket reply;
    const ParseInfo* info = s.getParseInfo();
    const std::uint32_t flags = info != nullptr && info->prepareAttribute() != 0xFF
                                    ? FORCE_ROUTED_EXECUTE_FLAGS
                                    : EXECUTE_FLAGS;
    rc = c.requests.sqlaexecute(id, packet, reply, flags, s.itemErrors(), false, true);
    s.recordSend(settings.autoCommit);
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
      const std::int32_t code = s.itemErrors().getErrorCode();
      if ((code == SESSION_RECONNECTED || code == HINT_ROUTING_FAILED ||
           code == FALLBACK_TO_PRIMARY) &&
          c.requests.allowsStatementRetry() && attempt < MAX_RETRIES) {
        continue;
      }
      dropLOBs();
      s.rowsAffected() += 1;
      s.setRowStatus(0, -3);
      return trace.returns(retcodeFromError(s.itemErrors()));
    }
    if (failed(s.itemErrors())) return trace.returns(ORVEX_NOT_OK);
    const ORVEX_Retcode parsed = parseResult(reply);
    // The LOB values that did not fit the request follow it, a LOB bound
    // as a handle takes its data from the application (both with the
    // locators of this reply); whatever chunk the reply brought.
    if (parsed == ORVEX_OK || parsed == ORVEX_DATA_TRUNC || parsed == ORVEX_NO_DATA_FOUND) {
      if (s.getWriteLOBCount() > 0) {
        const ORVEX_Retcode lobs = s.handleLOBWrite(reply, reply.getPhysicalConnectionId());
        if (lobs != ORVEX_OK) return trace.returns(lobs);
      }
    }
    return trace.returns(parsed != ORVEX_OK ? parsed : rc);
  }
}

ORVEX_Retcode VersionedItabReader::fetchNextChunk(std::uint32_t maxFetchSize) noexcept {
  PreparedStatement& s = statement_;
  const Session::StatementRoles& c = s.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "VersionedItabReader::fetchNextChunk");
  traceArguments(trace, maxFetchSize);
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printCurrentTime(out << "\n::READ SHM CHUNK ")
        << " [" << static_cast<const void*>(this) << "]\nRESULTSET ID: ";
    printResultSetId(out, resultSet_) << '\n';
  });
  RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
  if (c.requests.getRequestPacket(packet, s.itemErrors(), 0) != 0)
    return trace.returns(ORVEX_NOT_OK);
  P::RequestSegment segment = beginSegment(packet, FETCH_NEXT_ITAB, resultSet_.connectionId, 0);
  if (!segment.isValid()) return trace.returns(ORVEX_NOT_OK);
  if (segment.addResultSetIDPart(P::loadInt64(resultSet_.bytes)) != 0 ||
      segment.addFetchSizePart(static_cast<std::int32_t>(maxFetchSize)) != 0) {
    s.itemErrors().setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  ReplyPacket reply;
  const ORVEX_Retcode rc = c.requests.sqlaexecute(resultSet_.connectionId, packet, reply,
                                                  FETCH_FLAGS, s.itemErrors(), false, false);
  if (failed(s.itemErrors())) return trace.returns(retcodeFromError(s.itemErrors()));
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return trace.returns(rc);
  const ORVEX_Retcode parsed = parseResult(reply);
  return trace.returns(parsed != ORVEX_OK ? parsed : rc);
}

ORVEX_Retcode VersionedItabReader::parseResult(ReplyPacket& reply) noexcept {
  const Session::StatementRoles& c = statement_.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "VersionedItabReader::parseResult");
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  if (!segment.isValid()) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int16_t functionCode = segment.getFunctionCode();
  switch (functionCode) {
    case 11:
      c.transaction.onCommit();
      return trace.returns(ORVEX_OK);
    case 12:
      c.transaction.onRollback();
      return trace.returns(ORVEX_OK);
    case 5:
    case 6:
    case 9:
      try {
        return trace.returns(handleReplySegment(reply.getPhysicalConnectionId(), segment));
      } catch (const zqtc::exception&) {
        statement_.itemErrors().addMemoryAllocationFailed(1);
        return trace.returns(ORVEX_NOT_OK);
      }
    default:
      if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
        *out << "Unexpected segment function code: " << functionCode << '\n';
      }
      return trace.returns(ORVEX_NOT_OK);
  }
}

ORVEX_Retcode VersionedItabReader::handleReplySegment(std::int32_t connectionId,
                                                      const ReplySegment& segment) {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "VersionedItabReader<ExecuteReadParamData_v0_0>::handleReplySegment");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "ccid=" << connectionId << '\n';
  }
  resultSet_.connectionId = connectionId;
  bool lastChunk = false;
  bool resultSetSeen = false;
  replay_.updateFromReply(segment, true);
  for (P::PartCursor parts(segment); parts.next();) {
    const P::Part& part = parts.part();
    const std::uint8_t k = part.getPartKind();
    if (k == kind(P::PartKind::RESULTSETID)) {
      part.copyOut(resultSet_.bytes, 0, sizeof resultSet_.bytes);
      resultSetSeen = true;
      sqlTrace(statement_.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
        printResultSetId(out << "RECEIVED RESULTSET ID:", resultSet_) << '\n';
      });
    } else if (k == kind(P::PartKind::RESULTSETOPTIONS)) {
      if (!resultSetSeen) {
        if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
          *out << "Missing ResultSetIDPart for ResultSetOptionPart, ignoring\n";
        }
      } else if (takeCachedView(part) != ORVEX_OK) {
        return trace.returns(ORVEX_NOT_OK);
      }
    } else if (k == kind(P::PartKind::STATEMENT_CONTEXT)) {
      figures_.add(part);
    } else if (k == kind(P::PartKind::ITAB_RESULT_CHUNK)) {
      if (!unpack(part)) return trace.returns(ORVEX_NOT_OK);
    } else if (k == kind(P::PartKind::KTX_REPLY_METADATA)) {
      if (part.getReadableLength() >= 4 && part.getInt4(0) != itabRecordVersion(*record_)) {
        if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
          const std::int32_t v = part.getInt4(0);
          *out << "Unexpected version in reply: major=" << static_cast<std::int16_t>(v)
               << " minor=" << static_cast<std::int16_t>(v >> 16)
               << ", but expected major=" << record_->majorVersion
               << " minor=" << record_->minorVersion << '\n';
        }
        return trace.returns(ORVEX_NOT_OK);
      }
      if (part.getReadableLength() >= 13) lastChunk = part.getInt1(12) != 0;
    } else if (k == kind(P::PartKind::WORKLOAD_REPLAY_CONTEXT)) {
      if (appendReplayResultHash(part, hash_)) hasHash_ = true;
    } else if (k == kind(P::PartKind::PARTITION_INFO)) {
      // Taken after the walk.
    } else if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
      *out << "Unexpected part kind: " << static_cast<int>(k) << '\n';
    }
  }
  // The partition information a reply brings replaces the statement's
  // partitioning tree (the table locations stay).
  const PreparedStatementKeys keys(statement_);
  bool firstPartition = true;
  for (P::PartCursor parts(segment); parts.next();) {
    if (parts.part().getPartKind() != kind(P::PartKind::PARTITION_INFO)) continue;
    statement_.getParseInfo()->addPartitionInformation(parts.part(), keys, firstPartition);
    firstPartition = false;
  }
  const ORVEX_ShmDescriptor& memory = *record_->memory;
  Itab::ChunkHeader header;
  if (memory.shmSize >= Itab::CHUNK_HEADER_SIZE)
    header = Itab::readChunkHeader(itabChunk(*record_));
  statement_.rowsAffected() = header.rowCount;
  if (!lastChunk) {
    if (state_ == NOT_EXECUTED) state_ = MORE_CHUNKS;
    return trace.returns(ORVEX_DATA_TRUNC);
  }
  state_ = EXHAUSTED;
  const bool empty = header.rowCount == 0 && header.boxLength == 0 && header.stringLength == 0;
  return trace.returns(empty ? ORVEX_NO_DATA_FOUND : ORVEX_OK);
}

ORVEX_Retcode VersionedItabReader::takeCachedView(const P::Part& part) noexcept {
  P::ResultSetOptionPart options(part);
  ResultSet::CachedView view;
  std::int32_t maxAge = 0;
  if (options.getMaxAge(maxAge) == P::PartStatus::OK) {
    view.maxAgeSet = true;
    view.maxAge = maxAge;
  }
  std::int64_t refreshed = 0;
  if (options.getLastRefreshTimestamp(refreshed) == P::PartStatus::OK) {
    view.lastRefreshSet = true;
    view.lastRefresh = static_cast<std::uint64_t>(refreshed);
  }
  sqlTrace(statement_.connection().home, TRACE_LEVEL_INFO,
           [&](zqtc::ostream& out) { printCachedView(out, view) << '\n'; });
  if (!view.maxAgeSet && !view.lastRefreshSet) return ORVEX_OK;
  return statement_.addMetaResultSet(view);
}

bool VersionedItabReader::unpack(const P::Part& part) noexcept {
  const ORVEX_ShmDescriptor& memory = *record_->memory;
  std::uint8_t* destination = itabChunk(*record_);
  const Itab::UnpackResult r =
      Itab::unpackChunk(part.getData(), part.getReadableLength(), destination, memory.shmSize);
  if (r.failure != nullptr) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::ITAB_ASSERTION, r.failure);
    return false;
  }
  if (r.decompressFailure != 0) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::ITAB_ASSERTION_WITH_NUMBER,
                                            "FillCompress::safelyDecompress assert at line",
                                            r.decompressFailure);
    return false;
  }
  sqlTrace(statement_.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "ITAB RESULT CHUNK:" << static_cast<const void*>(destination) << '\n'
        << "        HEADER: \n";
    Itab::printChunkHeader(out, Itab::readChunkHeader(destination));
    out << "        DATA:\n";
    printHexDump(out, destination, r.requiredSize, 8);
  });
  return true;
}

void VersionedItabReader::close() noexcept {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(), "VersionedItabReader::close");
  if (state_ != EXHAUSTED && !resultSet_.isEmpty()) {
    statement_.connection().requests.closeCursor(resultSet_, statement_.itemErrors());
    resultSet_ = Session::ResultSetId{};  // closed once
  }
  record_ = nullptr;
}

}  // namespace ORVEX
