// Creating and opening the physical connection of one candidate location,
// with the database-name redirect.
#include <string>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/transport/idle_ping.h"
#include "interfaces/orvex/impl/transport/idle_thread.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

std::string asciiText(const EncodedString& text) {
  return text.isEmpty() ? std::string()
                        : std::string(text.buffer(), static_cast<std::size_t>(text.byteLength()));
}

}  // namespace

ORVEX_Retcode Connection::getPhysicalConnection(const LocationHandle& location, Handle& handle,
                                                SiteVolumeId& masterSiteVolumeId,
                                                const ConnectBudget& budget,
                                                bool allowRedirect) noexcept {
  MethodTraceScope trace(runtime_, "Connection::getPhysicalConnection");
  const ConnectionTrace lines(runtime_, this);
  Error& error = itemErrors();
  const std::int32_t number = physicalCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
  try {
    // The new session starts with every session variable change since
    // the connect.
    handle = makeShared<PhysicalConnection>(*allocator_, number, *client_, sessionOwner_,
                                            LocationHandle(location), false,
                                            copyOfCurrentSessionVariables());
  } catch (const zqtc::exception& e) {
    e.caught();
    return trace.returns(ORVEX_NOT_OK);
  }
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "CONNECT TO: ", *location);

  ORVEX_Retcode result = ORVEX_OK;
  InitializationReplyInfo info;
  if (handle->open(info, error, budget, false) != 0) {
    if (error.getErrorLevel() != 0) return trace.returns(ORVEX_NOT_OK);
    result = ORVEX_SUCCESS_WITH_INFO;
  }
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "CONNECTION HANDLE : [",
             handle->getChannelAddress(), "]");
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "SERVER            : ", *location);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "PACKET SIZE       : ", handle->getPacketSize());
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "CONNECTION OBJECT : [",
             static_cast<const void*>(this), "]");

  if (!allowRedirect || fields_.databaseName.isEmpty()) return trace.returns(result);
  bool served = false;
  std::int32_t port = 0;
  std::string host;
  const std::string database = asciiText(fields_.databaseName);
  try {
    if (handle->getMasterIndexServerByDBName(database, asciiText(fields_.networkGroup), served,
                                             port, host, *allocator_, error) != 0) {
      return trace.returns(ORVEX_NOT_OK);
    }
  } catch (const zqtc::exception& e) {
    error.setFromException(asItem(), e, RuntimeError::UNHANDLED_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (served) return trace.returns(result);
  if (!host.empty() && port > 0 && port <= 65535) {
    if (fields_.ignoreTopology) {
      lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
                 "FOUND IGNORETOPOLOGY=1 AND DATABASE NAME REDIRECTION IS REQUESTED, CANNOT "
                 "CONNECT");
      lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
                 "UNSET IGNORETOPOLOGY OR SPECIFY CORRECT HOST:PORT FOR DATABASENAME '",
                 database.c_str(), "'");
      release(false);
      error.setRuntimeError(asItem(), RuntimeError::CANNOT_SEND_DATABASE_NAME);
      return trace.returns(ORVEX_NOT_OK);
    }
    handle.release();
    LocationHandle redirected;
    try {
      redirected =
          makeLocation(*allocator_, host.c_str(), host.size(), static_cast<std::uint16_t>(port));
    } catch (const zqtc::exception& e) {
      error.setFromException(asItem(), e, RuntimeError::UNHANDLED_EXCEPTION);
      return trace.returns(ORVEX_NOT_OK);
    }
    masterSiteVolumeId = NO_SITE_VOLUME_ID;
    if ((fields_.distributionMode & DISTRIBUTION_CONNECTION) != 0 && settings_.systemIndex != 0) {
      masterSiteVolumeId =
          environment_->locationManager().getMasterSiteVolumeId(settings_.systemIndex).volumeId;
    }
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "FOUND HOSTNAME '", host.c_str(),
               "' FOR DATABASE '", database.c_str(), "', FORCING RECONNECT");
    return trace.returns(
        getPhysicalConnection(redirected, handle, masterSiteVolumeId, budget, false));
  }
  if (!error.hasError()) error.setRuntimeError(asItem(), RuntimeError::NO_REACHABLE_HOST);
  release(false);
  return trace.returns(ORVEX_NOT_OK);
}

void Connection::startIdlePing(const Handle& session) noexcept {
  const std::uint32_t seconds =
      PropertyReaders::readUnsigned(properties_, ConnectProperty::HEARTBEATTIME);
  IdleThread* worker = environment_->idleThread();
  if (seconds == 0 || worker == nullptr || !session) return;
  try {
    const WorkHandle ping = makeShared<IdlePing>(*allocator_, PhysicalConnectionHandle(session),
                                                 static_cast<std::int64_t>(seconds),
                                                 fields_.idlePingDuringRequest, *allocator_);
    worker->addWork(ping);
  } catch (const zqtc::exception& e) {
    // No ping for this session; it works all the same.
    e.caught();
  }
}

}  // namespace ORVEX::Session
