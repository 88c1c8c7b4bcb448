// Direct execution: one SQL text sent in an EXECUTEDIRECT request and its
// reply turned into the statement's results. The request builders
// (sendSQL, sendCommand) also build the PREPARE of prepared statements.
//
// The text the caller gives is taken whole or not at all: a text that
// holds a malformed character of its encoding is refused (runtime error
// 74) instead of being sent cut short before it, which could leave a
// different statement (a WHERE clause lost) to run. A zero character ends
// the text, as it always has.
#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/statement/command_text.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/sql_password_masking.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr char FORCE_ROUTE_TO_SITE[] = "FORCE_ROUTE_TO_SITE";
constexpr char TEST_ALL_PHYSICAL_CONNECTIONS[] = "TEST_ALL_ORVEX_PCONN";
// Room a request needs beside its text.
constexpr std::uint64_t REQUEST_OVERHEAD = 51224;
constexpr std::uint64_t DROPPED_STATEMENT_ID_SIZE = 8;
constexpr std::uint8_t EXECUTEDIRECT = 2;
constexpr std::uint8_t PREPARE = 3;
constexpr std::int32_t SESSION_RECONNECTED_CODE = -10108;
constexpr std::int32_t SECONDARY_SESSION_LOST_CODE = -10729;
// The bytes of the stack buffer an SQL text is converted into.
constexpr std::size_t COMMAND_TEXT_ROOM = 1024;

// The SQL text in the trace, passwords masked.
void traceSqlText(zqtc::ostream& out, const EncodedString& sql) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sql.buffer());
  if (bytes == nullptr) return;
  SqlPasswordMasking::writeMasked(bytes, static_cast<std::size_t>(sql.byteLength()),
                                  [&out](const std::uint8_t* piece, std::size_t n) {
                                    out.write(reinterpret_cast<const char*>(piece),
                                              static_cast<std::streamsize>(n));
                                  });
}

}  // namespace

void Statement::recordSend(bool autoCommit) noexcept {
  autoCommitAtSend_ = autoCommit;
  transactionNumber_ = connection_.transaction.currentTransactionNumber();
}

ORVEX_Retcode Statement::execute(const char* sql, std::int64_t length, Encoding encoding,
                                 bool recycle, bool allowedWhileReconnecting) noexcept {
  ORVEX_METHOD_TRACE(trace, connection_.home.traceRuntime(), "Statement::execute");
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  try {
    // A text of up to a quarter of the room (a byte may become four)
    // converts on the stack.
    InlineEncodedString<COMMAND_TEXT_ROOM> text(commandEncoding(connection_.settings),
                                                connection_.home.getAllocator());
    if (!toCommandText(connection_.settings, sql, length, encoding, text)) {
      itemErrors().setRuntimeError(*this, RuntimeError::CHARACTER_CONVERSION_FAILED);
    } else {
      rc = execute(text, recycle, allowedWhileReconnecting);
    }
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    rc = ORVEX_NOT_OK;
  }
  ClientInfo& clientInfo = connection_.routing.clientInformation();
  if (clientInfo.getForceRouteToSite() != ClientInfo::NO_FORCED_SITE) {
    try {
      clientInfo.setProperty(FORCE_ROUTE_TO_SITE, "", ORVEX_StringEncodingType::Ascii);
    } catch (const zqtc::exception&) {
      itemErrors().addMemoryAllocationFailed(1);
    }
  }
  return trace.returns(rc);
}

ORVEX_Retcode Statement::execute(const EncodedString& sql, bool recycle,
                                 bool allowedWhileReconnecting) noexcept {
  const Session::StatementRoles& c = connection_;
  ORVEX_METHOD_TRACE(trace, c.home.traceRuntime(), "Statement::execute(str)");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    traceSqlText(*out << "sql=", sql);
    *out << "\nrecycle=" << recycle << '\n';
  }
  resetDiagnosticData();
  sqlTrace(c.home, TRACE_LEVEL_WARNING, [&](zqtc::ostream& out) {
    printCurrentTime(out << "\n::EXECUTE DIRECT " << cursorName() << ' ')
        << " [" << static_cast<const void*>(this)
        << "]\nAUTCOMMIT   : " << (c.settings.sessionSettings().autoCommit ? "TRUE" : "FALSE")
        << "\nSQL COMMAND : ";
    traceSqlText(out, sql);
    out << '\n';
  });
  ++counters_[DIRECT_EXECUTIONS_COUNTER];
  if (sql.byteLength() == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::EMPTY_SQL_COMMAND);
    return trace.returns(ORVEX_NOT_OK);
  }
  clearItemErrors();
  if (resetResults(true) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);

  ClientInfo& clientInfo = c.routing.clientInformation();
  const std::uint8_t site = clientInfo.getForceRouteToSite();
  const bool forced = site != ClientInfo::NO_FORCED_SITE;
  std::int32_t id = 0;
  try {
    if (!forced) {
      if (clientInfo.testAllPhysicalConnections()) {
        const ORVEX_Retcode tested = c.routing.testAllPhysicalConnections(itemErrors());
        clientInfo.setProperty(TEST_ALL_PHYSICAL_CONNECTIONS, "0", ORVEX_StringEncodingType::Ascii);
        if (tested != ORVEX_OK) return trace.returns(tested);
      }
      id = c.transaction.primaryConnectionForStatement();
    } else {
      id = c.routing.selectPhysicalConnectionForceRouted(itemErrors(), site);
      if (id == 0) return trace.returns(ORVEX_NOT_OK);
    }
    if (c.requests.packetConnection().getStatementSequenceInfo().length() == 0 &&
        c.settings.sessionSettings().queryTimeoutSupported && queryTimeout_ > 0 &&
        c.transaction.rollback() != ORVEX_OK) {
      return trace.returns(ORVEX_NOT_OK);
    }
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }

  std::uint32_t flags = forced ? DIRECT_EXECUTE_FLAGS | FORCE_ROUTED_FLAG : DIRECT_EXECUTE_FLAGS;
  ReplyPacket reply;
  ORVEX_Retcode rc = ORVEX_OK;
  for (;;) {
    clearReconnected();
    rc = sendSQL(id, sql, reply, itemErrors(), &flags, allowedWhileReconnecting);
    if (rc != ORVEX_NOT_OK) break;
    const std::int32_t code = itemErrors().getErrorCode();
    try {
      if (code == SESSION_RECONNECTED_CODE) {
        if (!c.requests.allowsStatementRetry()) break;
        const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
        if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          printCurrentTime(*out << "\n::RECONNECT CONTEXT - Statement::execute ")
              << "\n  REPEATABLE TRAN: " << canUseAnyPhysicalConnection() << '\n';
          out->flush();
        }
        id = c.transaction.primaryConnectionForStatement();
        if (id == 0) return trace.returns(ORVEX_NOT_OK);
        continue;
      }
      if (code == SECONDARY_SESSION_LOST_CODE) {
        const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
        if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          printCurrentTime(*out << "\n::SECONDARY SESSION FALLBACK TO PRIMARY/ANCHOR - "
                                   "Statement::execute ")
              << '\n';
          out->flush();
        }
        clearItemErrors();
        id = c.routing.getOrUpdatePrimaryConnection(id, itemErrors());
        if (id == 0) return trace.returns(ORVEX_NOT_OK);
        continue;
      }
    } catch (const zqtc::exception& e) {
      itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
      return trace.returns(ORVEX_NOT_OK);
    }
    break;
  }
  if (itemErrors().hasError()) rc = retcodeFromError(itemErrors());
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
    parseStatementContext(reply);
    return trace.returns(rc);
  }
  bool describe = false;
  try {
    const ORVEX_Retcode parsed = parseReply(reply, &describe, nullptr);
    if (parsed != ORVEX_OK) rc = parsed;
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    rc = ORVEX_NOT_OK;
  }
  reply.release();
  return trace.returns(rc);
}

ORVEX_Retcode Statement::sendSQL(std::int32_t connectionId, const EncodedString& sql,
                                 ReplyPacket& reply, Error& error, std::uint32_t* flags,
                                 bool allowedWhileReconnecting) noexcept {
  const Session::StatementRoles& c = connection_;
  // The request's runtime is the trace's: looked up once.
  TraceRuntime* const runtime = c.home.traceRuntime();
  MethodTraceScope trace(runtime, "Statement::sendSQL");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    traceSqlText(*out << "sql=", sql);
    *out << "\nflags=" << *flags << '\n';
  }
  const StatementSettings& settings = c.settings.sessionSettings();
  const char* refused = nullptr;
  if (concurrency_ == CONCUR_UPDATABLE) {
    refused = "CONCUR_UPDATABLE";
  } else if (resultSetType_ == RESULT_SET_SCROLL_INSENSITIVE ||
             (resultSetType_ == RESULT_SET_SCROLL_SENSITIVE &&
              !settings.scrollableResultSetSupported)) {
    refused = "SCROLLABLE RESULT";
  }
  if (refused != nullptr) {
    error.setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED, refused,
                          "statement_direct_execution.cpp", static_cast<std::int32_t>(__LINE__));
    return trace.returns(ORVEX_NOT_OK);
  }
  RequestPacket packet(runtime, c.home.getAllocator());
  const std::int64_t textLength = sql.byteLengthIn(commandEncoding(settings));
  const std::uint64_t lazyDrops =
      settings.maxLazyDroppedStatements > 0
          ? static_cast<std::uint64_t>(std::min(settings.maxLazyDroppedStatements, 100))
          : 50;
  const std::uint64_t required = static_cast<std::uint64_t>(textLength > 0 ? textLength : 0) +
                                 DROPPED_STATEMENT_ID_SIZE * lazyDrops + REQUEST_OVERHEAD;
  if (c.requests.getRequestPacketFor(packet, error, required) != 0) {
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      sendCommand(connectionId, packet, sql, flags, reply, error, allowedWhileReconnecting));
}

ORVEX_Retcode Statement::sendCommand(std::int32_t connectionId, RequestPacket& request,
                                     const EncodedString& sql, std::uint32_t* flags,
                                     ReplyPacket& reply, Error& error,
                                     bool allowedWhileReconnecting) noexcept {
  const Session::StatementRoles& c = connection_;
  ORVEX_METHOD_TRACE(trace, c.home.traceRuntime(), "Statement::sendCommand");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "clientConnectionID=" << connectionId << '\n';
  }
  const bool prepare = (*flags & PREPARE_FLAG) != 0;
  const std::uint8_t messageType = prepare ? PREPARE : EXECUTEDIRECT;
  const bool prepareContext = prepare && getPrepareContextFlag();
  if (request.getBuffer() == nullptr) {
    error.setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (connectionId == 0) connectionId = c.transaction.primaryConnectionForStatement();
  const StatementSettings& settings = c.settings.sessionSettings();
  const bool autoCommit = settings.autoCommit;
  const bool scrollable =
      resultSetType_ == RESULT_SET_SCROLL_SENSITIVE && settings.scrollableResultSetSupported;
  const std::int64_t timeout = settings.queryTimeoutSupported ? std::int64_t{queryTimeout_} : 0;
  // The session is found once: the request is built for it and sent on it.
  PacketConnection& packets = c.requests.packetConnection();
  PhysicalConnectionHandle physical = packets.findConnection(connectionId);
  P::RequestSegment segment =
      request.addSegment(messageType, autoCommit, scrollable, packets, physical.get(), connectionId,
                         timeout, prepareContext);
  if (!segment.isValid()) {
    error.setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!prepare) addHoldabilityCommandOptions(segment);
  // A PREPARE that joins the implicit distributed transaction on a further
  // physical connection names the transaction.
  if (prepare && settings.implicitXASessionSupported && settings.implicitXAJoinOnPrepareSupported &&
      !autoCommit &&
      c.transaction.implicitXAState() == Session::TransactionView::IMPLICIT_XA_JOINING) {
    const std::span<const unsigned char> id = c.transaction.xaTransactionId();
    P::Part part = segment.addPart(P::partKindCode(P::PartKind::TRANSACTION_ID));
    if (!part.isValid() ||
        part.addArgument(id.data(), static_cast<std::uint32_t>(id.size())) != 0) {
      error.setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
      return trace.returns(ORVEX_NOT_OK);
    }
    segment.closePart(part);
  }
  // The text in the command encoding; converted only when it has another.
  const ORVEX_StringEncodingType::Encoding encoding = commandEncoding(settings);
  const EncodedString* text = &sql;
  EncodedString converted(encoding, c.home.getAllocator());
  if (sql.encoding() != encoding) {
    try {
      converted.set("", 0, encoding);
      if (!converted.append(sql)) {
        error.setRuntimeError(*this, RuntimeError::CHARACTER_CONVERSION_FAILED);
        return trace.returns(ORVEX_NOT_OK);
      }
    } catch (const zqtc::exception&) {
      error.addMemoryAllocationFailed(1);
      return trace.returns(ORVEX_NOT_OK);
    }
    text = &converted;
  }
  // The text is the COMMAND part's one argument, its length known: the
  // part is written whole.
  const auto length = static_cast<std::uint64_t>(text->byteLength());
  std::int32_t status = P::PartStatus::OK;
  std::uint8_t* command = length > P::PartHeader::MAX_BUFFER_SIZE
                              ? nullptr
                              : segment.addWholePart(P::partKindCode(P::PartKind::COMMAND), 1,
                                                     static_cast<std::uint32_t>(length), status);
  if (command == nullptr) {
    error.setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (length != 0) std::memcpy(command, text->buffer(), static_cast<std::size_t>(length));
  if (!addCommandInfo(segment, error)) return trace.returns(ORVEX_NOT_OK);
  // A PREPARE runs nothing, so it commits nothing.
  segment.setCommit(autoCommit && !prepare ? 1 : 0);
  autoCommitAtSend_ = autoCommit;
  const std::uint32_t requestFlags = *flags;
  const ORVEX_Retcode rc =
      c.requests.sqlaexecuteOn(std::move(physical), connectionId, request, reply, requestFlags,
                               error, allowedWhileReconnecting, true);
  recordSend(autoCommit);
  return trace.returns(rc);
}

}  // namespace ORVEX
