// Connection::openConnection: a further physical connection of a connected
// logical connection, for another volume, the secondary site (hint-based
// routing) or force routing; logged on, checked to serve the anchor's
// database and added to the set.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"
#include "interfaces/orvex/impl/connection/connection_logon.h"
#include "interfaces/orvex/impl/connection/physical_connection_logon.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

bool isPrimaryOrNone(SiteType type) noexcept {
  return type == SITE_TYPE_NONE || type == SITE_TYPE_PRIMARY;
}

}  // namespace

std::int32_t Connection::openConnection(SiteTypeVolumeId target, Error& error, bool force) {
  MethodTraceScope trace(runtime_, "Connection::openConnection");
  const ConnectionTrace lines(runtime_, this);
  if (topology_.systemInfo().locations().empty()) {
    error.setRuntimeError(asItem(), RuntimeError::NO_REACHABLE_HOST);
    return trace.returns(0);
  }
  const Handle anchor = set_.findConnection(set_.getAnchorConnectionId());
  if (!anchor || !anchor->isConnected()) {
    error.setRuntimeError(asItem(), RuntimeError::CONNECTION_FAILED, "secondary connect",
                          "no anchor connection");
    return trace.returns(0);
  }
  // The set's record of the anchor: the site of its logon's topology.
  const SiteType anchorType = set_.getAnchorSiteType();
  const bool hintRouted =
      isPrimaryOrNone(anchorType) && target.siteType == SITE_TYPE_SECONDARY && !force;
  // The failure path of a hint-routed attempt: the back-off records it and
  // the volume's primary-site session (or the primary) serves instead.
  const auto fallBack = [this, &target]() {
    topology_.backOffHintRouting();
    return topology_.getConnectionForVolume(target.volumeId);
  };
  if (hintRouted) {
    const HintRoutingBackoff* backoff = topology_.hintRoutingBackoff();
    if (backoff != nullptr && !backoff->isRetryAllowed()) {
      lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                 "The secondary site is not ready (recently was unreachable or failed with a "
                 "communication error),",
                 "falling back to the primary site ");
      return trace.returns(topology_.getConnectionForVolume(target.volumeId));
    }
  } else if (anchorType == SITE_TYPE_SECONDARY && isPrimaryOrNone(target.siteType)) {
    error.setRuntimeError(asItem(), RuntimeError::FORCE_ROUTING_INVALID_SITE);
    return trace.returns(0);
  }
  if (target.siteType == anchorType &&
      volumeIdOf(target.volumeId) == volumeIdOf(set_.getAnchorSiteVolumeId())) {
    error.setRuntimeError(asItem(), RuntimeError::CONNECTION_FAILED, "reconnect",
                          "Cannot reconnect anchor connection");
    return trace.returns(0);
  }
  if (set_.findConnectionIdForSite(target, topology_.isMultiSite()) != 0) {
    error.setRuntimeError(asItem(), RuntimeError::INTERNAL_ERROR,
                          "Attempt to open multiple physical connections to the same SiteType "
                          "and VolumeID");
    return trace.returns(0);
  }
  LocationHandle location = topology_.systemInfo().findLocation(target);
  Handle session;
  if (!location) {
    error.setRuntimeError(asItem(), RuntimeError::NO_REACHABLE_HOST);
  } else {
    const std::int32_t number = physicalCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    // A session on the secondary site of a primary anchor starts from a
    // copy of the connection's current session variables; any other
    // shares the anchor's map.
    const SessionVariableMapHandle variables =
        isPrimaryOrNone(anchorType) && target.siteType == SITE_TYPE_SECONDARY
            ? copyOfCurrentSessionVariables()
            : anchor->getSessionVariableMap();
    session = makeShared<PhysicalConnection>(*allocator_, number, *client_, sessionOwner_, location,
                                             hintRouted || force, variables);
  }
  if (error.hasError()) return trace.returns(hintRouted ? fallBack() : 0);

  ConnectBudget budget{client_->currentTimeMillis(), 0};
  budget.lengthMs =
      fields_.nodeConnectTimeout != 0 ? fields_.nodeConnectTimeout : fields_.connectTimeout;
  ConnectionLogon logon(*this, *session, budget);
  PhysicalConnectionLogon::updateSystemReplicationAnchorSystemType(logon);
  InitializationReplyInfo info;
  if (session->open(info, error, budget, true) != 0) {
    return trace.returns(hintRouted ? fallBack() : 0);
  }
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "DISTRIBUTED CONNECT");
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
             force ? "  (CONNECTION FOR FORCE ROUTING)" : "  (CONNECTION FOR HINT BASED ROUTING)");
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "  SERVER            : ", *location);
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
             "  CONNECTION HANDLE : ", session->getChannelAddress());
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
             "  PACKET SIZE       : ", session->getPacketSize());

  ReplyPacket reply;
  const auto logonFailed = [&]() {
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "AUTHENTICATION FAILED ",
               error.getErrorCode(), " / ", error.getErrorText());
    return hintRouted ? fallBack() : 0;
  };
  {
    LogonDriverInitiator initiator(*allocator_);
    initiator.setMethodSelection(AuthenticationInitiator::METHOD_DEFAULT);
    const std::size_t cookieLength =
        credentials_.hasSessionCookie() ? ConnectionLogonContext::SESSION_COOKIE_SIZE : 0;
    if (session->authenticate(credentials_.user, credentials_.password, credentials_.sessionCookie,
                              cookieLength, reply, budget, error, initiator) != 0) {
      return trace.returns(logonFailed());
    }
  }
  if (fields_.communicationTimeout != 0) {
    session->setCommunicationTimeout(static_cast<std::int32_t>(
        std::min<std::uint32_t>(fields_.communicationTimeout, INT32_MAX)));
  }
  const ReplySegment segment = reply.getFirstSegment(asPacketConnection());
  const std::uint64_t before = error.getErrorCount();
  bool warning = false;
  if (segment.getSQLError(error)) {
    if (error.hasError()) return trace.returns(logonFailed());
    warning = error.getErrorCount() > before;
  }
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
             "SESSION ID        : ", session->getSessionId());

  namespace P = Communication::Protocol;
  P::ConnectOptionsPart options(segment.findPart(P::partKindCode(P::PartKind::CONNECTOPTIONS)));
  if (options.isValid()) {
    EncodedString dbsid(*allocator_);
    PhysicalConnectionLogon::setDBSIDFromConnectOptions(logon, dbsid, options);
    lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_INFO,
               "Received DBSID (Secondary Connection): ", dbsid);
    if (!dbsid.equals(credentials_.anchorDbsid)) {
      lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "Received DBSID:", dbsid,
                 " does not match with anchor DBSID:", credentials_.anchorDbsid);
      if ((fields_.distributionMode & DISTRIBUTION_CONNECTION) != 0) {
        environment_->locationManager().clearTopology(settings_.systemIndex);
      }
      return trace.returns(topology_.getPrimaryConnection());
    }
  }
  std::int32_t indexServers = 0;
  if (takeTopology(*session, segment, indexServers, credentials_.anchorDbsid) != 0) {
    if (hintRouted) return trace.returns(fallBack());
    error.setRuntimeError(asItem(), RuntimeError::VOLUME_ID_ZERO);
    return trace.returns(0);
  }
  if (fields_.ignoreTopology) {
    error.setRuntimeError(asItem(), RuntimeError::CONNECTION_FAILED, "connect for routing",
                          "starting to ignore topology");
    return trace.returns(0);
  }
  bool reconnectRequired = false;
  {
    ConnectOptionsEvaluation evaluation(ConnectOptionsContext{
        properties_, clientInfo_, fields_, error, asItem(), ConnectionTrace(runtime_, this)});
    evaluation.evaluateConnectOption(logon.replyConnection(), options, indexServers,
                                     reconnectRequired, false);
  }
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "OK");
  const std::int32_t id = session->getConnectionId();
  if (fields_.systemReplicationProtocolVersion != 0 && isPrimaryOrNone(anchorType) &&
      session->getSiteType() == SITE_TYPE_SECONDARY) {
    transaction_.addHintRouted(id);
  }
  set_.addConnection(session);
  startIdlePing(session);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    traceConnection(*out);
  }
  if (!clientInfo_.empty()) session->setClientInfoChanged();
  if (warning) return trace.returns(hintRouted ? fallBack() : 0);
  if (hintRouted) {
    if (HintRoutingBackoff* backoff = topology_.hintRoutingBackoff()) backoff->reset();
  }
  return trace.returns(id);
}

}  // namespace ORVEX::Session
