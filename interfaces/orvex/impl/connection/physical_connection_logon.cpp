#include "interfaces/orvex/impl/connection/physical_connection_logon.h"

#include <charconv>
#include <new>

#include "interfaces/orvex/impl/connection/connection_logon_context.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr char kAnchorSystemTypeProperty[] = "SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE";
constexpr char kReplayContextProperty[] = "REPLAYCONTEXTINFO";

void endLogonTraceLine(zqtc::ostream& out) {
  out << '\n';
  out.flush();
}

// The index of the first entry at or after `from` that is not a warning
// (an entry only counted reads as the memory-allocation error, an error);
// -1 when every such entry is a warning or there is none.
std::int64_t firstErrorSince(const Error& error, std::uint64_t from) noexcept {
  const std::uint64_t count = error.getErrorCount();
  for (std::uint64_t i = from; i < count; ++i) {
    if (error.getErrorLevel(static_cast<std::int64_t>(i)) != 0) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

// The failure path of the reply checks: the trace line of the entry that
// failed the logon (the first error recorded since `from`, else the current
// entry), then the release without the session cookie.
ORVEX_Retcode failLogon(ConnectionLogonContext& context, std::uint64_t from) noexcept {
  const Error& error = context.error();
  const std::int64_t failed = firstErrorSince(error, from);
  const std::int64_t index = failed >= 0 ? failed : Error::CURRENT;
  if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
    *out << "AUTHENTICATION FAILED " << error.getErrorCode(index) << " / "
         << error.getErrorText(index);
    endLogonTraceLine(*out);
  }
  context.release();
  return ORVEX_NOT_OK;
}

ORVEX_Retcode logOn(ConnectionLogonContext& context, bool isReconnect, bool& reconnectRequired) {
  const char* replayContext =
      isReconnect ? nullptr
                  : context.connectProperties().getProperty(kReplayContextProperty, nullptr);
  PhysicalConnectionLogon::updateSystemReplicationAnchorSystemType(context);

  // With an overall connect timeout the budget keeps running across nodes;
  // only a per-node timeout alone starts it afresh for this node.
  const std::uint32_t nodeTimeout = context.nodeConnectTimeout();
  if (nodeTimeout != 0 && context.connectTimeout() == 0) {
    context.restartConnectBudget(context.currentTimeMillis(), nodeTimeout);
  }

  const std::uint8_t* cookie = context.sessionCookie();
  const std::uint32_t cookieLength =
      cookie[0] != 0 ? static_cast<std::uint32_t>(ConnectionLogonContext::SESSION_COOKIE_SIZE) : 0;
  Error& error = context.error();
  const std::uint64_t before = error.getErrorCount();
  ReplyPacket reply;  // gives its buffer back on every way out
  const std::int32_t authenticated = context.authenticate(cookieLength, reply, replayContext);
  if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    *out << "USER                : '" << context.userName() << "'";
    endLogonTraceLine(*out);
  }
  // A failed logon fails, whatever warning happens to be current.
  if (authenticated != 0) return failLogon(context, before);

  ORVEX_Retcode result = ORVEX_OK;
  const ReplySegment segment = reply.getFirstSegment(context.packetConnection());
  const std::uint64_t beforeReply = error.getErrorCount();
  if (context.getSQLError(segment)) {
    if (firstErrorSince(error, beforeReply) >= 0) return failLogon(context, beforeReply);
    result = ORVEX_SUCCESS_WITH_INFO;
  }
  if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "SESSION ID          : " << context.sessionId();
    endLogonTraceLine(*out);
  }

  // Without the part the view is empty, and the evaluation takes its
  // no-options branch.
  const P::ConnectOptionsPart options(
      segment.findPart(P::partKindCode(P::PartKind::CONNECTOPTIONS)));
  context.setFlagsFromConnectionProperties(isReconnect);
  EncodedString& dbsid = context.dbsid();
  if (options.isValid()) {
    PhysicalConnectionLogon::setDBSIDFromConnectOptions(context, dbsid, options);
    if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
      *out << "Connection DBSID: " << dbsid;
      endLogonTraceLine(*out);
    }
  }
  if (context.updateTopology(segment, dbsid) != 0) {
    context.release();
    error.setRuntimeError(context.item(), RuntimeError::VOLUME_ID_ZERO);
    return ORVEX_NOT_OK;
  }
  if (context.evaluateConnectOption(options, reconnectRequired) != 0) {
    context.release();
    return ORVEX_NOT_OK;
  }
  return result;
}

}  // namespace

ORVEX_Retcode PhysicalConnectionLogon::doConnection(ConnectionLogonContext& context,
                                                    bool isReconnect,
                                                    bool& reconnectRequired) noexcept {
  try {
    return logOn(context, isReconnect, reconnectRequired);
  } catch (const std::bad_alloc&) {
    context.error().addMemoryAllocationFailed(1);
    context.release();
    return ORVEX_NOT_OK;
  }
}

void PhysicalConnectionLogon::setDBSIDFromConnectOptions(ConnectionLogonContext& context,
                                                         EncodedString& dbsid,
                                                         const P::ConnectOptionsPart& options) {
  P::ConnectOptionsPart reader(options);  // the getters move the reader state
  std::int16_t nameLength = 0;
  std::int16_t systemLength = 0;
  const std::uint8_t* name = reader.getDatabaseName(nameLength);
  const std::uint8_t* system = reader.getSystemID(systemLength);
  if (name == nullptr || system == nullptr) {
    if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR)) {
      *out << "databaseName or systemID not found in ConnectOptionsPart";
      endLogonTraceLine(*out);
    }
    return;
  }
  // Built apart, so that a failure leaves the old DBSID in place.
  EncodedString joined(ORVEX_StringEncodingType::CESU8, dbsid.allocator());
  joined.set(name, nameLength, ORVEX_StringEncodingType::CESU8);
  if (!joined.appendConverted(system, ORVEX_StringEncodingType::CESU8, systemLength)) return;
  dbsid.set(joined.buffer(), joined.byteLength(), ORVEX_StringEncodingType::CESU8);
  if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "dbsid=" << dbsid;
    endLogonTraceLine(*out);
  }
}

void PhysicalConnectionLogon::updateSystemReplicationAnchorSystemType(
    ConnectionLogonContext& context) {
  const std::int32_t siteType = context.anchorSiteType();
  char text[12] = {};
  std::to_chars(text, text + sizeof text - 1, siteType);
  context.connectProperties().setProperty(kAnchorSystemTypeProperty, text);
  if (zqtc::ostream* out = context.traceStream(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "SYSTEM REPLICATION ANCHOR SYSTEM TYPE: " << siteTypeName(siteType);
    endLogonTraceLine(*out);
  }
}

}  // namespace ORVEX
