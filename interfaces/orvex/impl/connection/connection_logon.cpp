#include "interfaces/orvex/impl/connection/connection_logon.h"

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"
#include "interfaces/orvex/impl/connection/physical_connection_logon.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::ConnectionLogon::logOn(bool isReconnect,
                                                 bool& connectOptionsMismatch) noexcept {
  return PhysicalConnectionLogon::doConnection(*this, isReconnect, connectOptionsMismatch);
}

std::uint64_t Connection::ConnectionLogon::currentTimeMillis() noexcept {
  return static_cast<std::uint64_t>(c_.client_->currentTimeMillis());
}

void Connection::ConnectionLogon::restartConnectBudget(std::uint64_t startMs,
                                                       std::uint64_t lengthMs) noexcept {
  budget_.startMs = static_cast<std::int64_t>(startMs);
  budget_.lengthMs = static_cast<std::int64_t>(lengthMs);
}

std::int32_t Connection::ConnectionLogon::authenticate(std::uint32_t cookieLength,
                                                       ReplyPacket& reply,
                                                       const char* replayContext) noexcept {
  try {
    LogonDriverInitiator initiator(*c_.allocator_);
    initiator.setMethodSelection(AuthenticationInitiator::METHOD_DEFAULT);
    return physical_.authenticate(c_.credentials_.user, c_.credentials_.password,
                                  c_.credentials_.sessionCookie, cookieLength, reply, budget_,
                                  error(), initiator, replayContext);
  } catch (const zqtc::exception& e) {
    error().setFromException(item(), e, RuntimeError::UNHANDLED_EXCEPTION);
    return 1;
  }
}

bool Connection::ConnectionLogon::getSQLError(const ReplySegment& segment) noexcept {
  return segment.getSQLError(error());
}

void Connection::ConnectionLogon::setFlagsFromConnectionProperties(bool isReconnect) noexcept {
  ConnectPropertyChecks(c_.propertyContext()).setFlagsFromConnectionProperties(isReconnect);
  // The SQLMODE property set the business-suite mode as setSQLMode does.
  if (c_.fields_.sqlMode == SQLMODE_TESSANCORVID) c_.settings_.businessSuiteModeSeen = true;
}

std::int32_t Connection::ConnectionLogon::updateTopology(const ReplySegment& segment,
                                                         const EncodedString& dbsid) noexcept {
  try {
    // The topology names the session's own server: its location replaces
    // the server-list entry the session was opened to, so that the session
    // has its site, volume, site type and roles (the physical connection
    // set records the anchor with them).
    return c_.takeTopology(physical_, segment, indexServerCount_, dbsid);
  } catch (const zqtc::exception& e) {
    e.caught();
    return 1;
  }
}

std::int32_t Connection::ConnectionLogon::evaluateConnectOption(
    const Communication::Protocol::ConnectOptionsPart& options, bool& reconnectRequired) noexcept {
  Communication::Protocol::ConnectOptionsPart reader(options);
  ConnectOptionsEvaluation evaluation(ConnectOptionsContext{c_.properties_, c_.clientInfo_,
                                                            c_.fields_, error(), item(),
                                                            ConnectionTrace(c_.runtime_, &c_)});
  return evaluation.evaluateConnectOption(*this, reader, indexServerCount_, reconnectRequired,
                                          true);
}

zqtc::ostream* Connection::ConnectionLogon::traceStream(std::uint32_t category,
                                                        std::uint32_t level) noexcept {
  return ConnectionTrace(c_.runtime_, &c_).at(category, level);
}

void Connection::ConnectionLogon::traceBlock(zqtc::ostream& out) const {
  out << "  CLIENT CONNECTION ID: " << physical_.getConnectionId() << '\n'
      << "  SERVER CONNECTION ID: " << physical_.getServerConnectionId() << '\n';
}

}  // namespace ORVEX::Session
