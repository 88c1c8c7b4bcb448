#include "interfaces/orvex/impl/resultset/fetch_info.h"

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace {

std::uint8_t optionsOf(const StatementSettings& f) noexcept {
  std::uint8_t options = 0;
  if (f.reportDecFloatScale) options |= ResultSetMetaData::REPORT_DECFLOAT_SCALE;
  if (f.compatibleMetadata) options |= ResultSetMetaData::COMPATIBLE_METADATA;
  if (f.cachedViewTimestamps) options |= ResultSetMetaData::CACHED_VIEW_TIMESTAMPS;
  return options;
}

}  // namespace

FetchInfo::FetchInfo(ResultSetOwner& owner, const Session::ResultSetId& id,
                     TranslatorArray* columns, bool borrowed) noexcept
    : ConnectionItemState(static_cast<const ConnectionItem&>(*this), &owner.ownerConnection().home,
                          owner.ownerConnection().home.getAllocator()),
      ResultSetMetaData(optionsOf(owner.ownerConnection().settings.sessionSettings())),
      owner_(&owner),
      connection_(owner.ownerConnection()),
      id_(id),
      columns_(columns),
      borrowed_(borrowed),
      hasLOBColumns_(columns != nullptr && columns->hasLOBColumns()) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "FetchInfo::FetchInfo");
  trace.argument("resultsetid", [this](zqtc::ostream& out) { printResultSetId(out, id_); });
}

FetchInfo::~FetchInfo() {
  if (columns_ == nullptr || borrowed_) return;
  // The connection may keep them for its next result of the same columns.
  if (columns_->isKeepable()) {
    connection_.home.keepColumns(*columns_);
  } else {
    columns_->destroy();
  }
}

ErrorTraceRuntime* FetchInfo::getErrorTraceRuntime() const noexcept {
  return connection_.home.errorItem().getErrorTraceRuntime();
}

std::int32_t FetchInfo::getColumnCount() const noexcept {
  return columns_ == nullptr ? 0 : static_cast<std::int32_t>(columns_->size());
}

ORVEX_Retcode FetchInfo::executeFetchCommand(std::uint8_t messageType, std::int64_t fetchSize,
                                             ReplyPacket& reply, std::int64_t position,
                                             bool prefetch) {
  namespace P = Communication::Protocol;
  const Session::ItemRoles& c = connection_;
  MethodTraceScope trace(c.home.traceRuntime(), "FetchInfo::executeFetchCommand");
  trace.argument("fetchcommand", P::messageTypeName(messageType));
  trace.argument("size", fetchSize);
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printCurrentTime(printResultSetId(out << "\n::FETCH ", id_) << ' ');
    out << "\nFETCH TYPE: " << P::messageTypeName(messageType) << "\nFETCH SIZE: " << fetchSize
        << '\n';
    if (position != 0) out << "FETCH OFFSET: " << position << '\n';
  });
  Error& error = itemErrors();
  error.clear();
  RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
  owner_->countInOwner(ResultSetOwner::FETCH_REQUESTS_COUNTER, 1);
  if (const std::int32_t rc = c.requests.getRequestPacket(packet, error, 0); rc != 0) {
    return trace.returns(static_cast<ORVEX_Retcode>(rc));
  }
  const std::int32_t physical = c.requests.joinToCurrentTransaction(id_.connectionId, false, error);
  if (physical == 0) return trace.returns(ORVEX_NOT_OK);
  const StatementSettings& settings = c.settings.sessionSettings();
  const std::int64_t timeout =
      settings.queryTimeoutSupported ? std::int64_t{owner_->ownerQueryTimeout()} : 0;
  RequestSegment segment =
      packet.addSegment(messageType, settings.autoCommit, false, c.requests.packetConnection(),
                        physical, timeout, false);
  if (!segment.isValid()) {
    error.setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const auto size = static_cast<std::int32_t>(
      fetchSize > 0x7FFFFFFF ? 0x7FFFFFFF : (fetchSize < 0 ? 0 : fetchSize));
  if (segment.addResultSetIDPart(id_.partValue()) != 0 || segment.addFetchSizePart(size) != 0 ||
      (position != 0 && segment.addFetchOptionsPart(position) != 0)) {
    error.setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::uint32_t flags = FETCH_REQUEST_FLAGS;
  if (prefetch) return trace.returns(c.requests.sqlasend(physical, packet, flags, error));
  const ORVEX_Retcode rc =
      c.requests.sqlaexecute(physical, packet, reply, flags, error, false, true);
  return trace.returns(error.hasError() ? retcodeFromError(error) : rc);
}

ORVEX_Retcode FetchInfo::executeFetchNext(std::int64_t fetchSize, ReplyPacket& reply) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "FetchInfo::executeFetchNext");
  return trace.returns(executeFetchCommand(FETCH_NEXT, fetchSize, reply, 0, false));
}

ORVEX_Retcode FetchInfo::executeFetchFirst(std::int64_t fetchSize, ReplyPacket& reply) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "FetchInfo::executeFetchFirst");
  return trace.returns(executeFetchCommand(FETCH_FIRST, fetchSize, reply, 0, false));
}

ORVEX_Retcode FetchInfo::executeFetchAbsolute(std::int64_t position, std::int64_t fetchSize,
                                              ReplyPacket& reply) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "FetchInfo::executeFetchAbsolute");
  return trace.returns(executeFetchCommand(FETCH_ABSOLUTE, fetchSize, reply, position, false));
}

ORVEX_Retcode FetchInfo::sendPrefetchNext(std::int64_t fetchSize) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "FetchInfo::sendPrefetchNext");
  ReplyPacket dropped;
  return trace.returns(executeFetchCommand(FETCH_NEXT, fetchSize, dropped, 0, true));
}

}  // namespace ORVEX
