// The connection's current schema: set on a new session with SET SCHEMA,
// read by the application. The schema is a name (as configured, or as a
// reply reported it) and goes into the statement as a delimited identifier
// (session_setting_sql.h), so every name can be set and none can end the
// statement or add to it.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::setCurrentSchema(bool isReconnect) noexcept {
  MethodTraceScope trace(runtime_, "Connection::setCurrentSchema");
  if (fields_.noSchemaConfigured) return trace.returns(ORVEX_OK);
  const EncodedString& schema = fields_.currentSchema;
  ConnectionTrace(runtime_, this)
      .line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "CURRENT SCHEMA: ", schema.buffer());
  try {
    zqtc::string sql(*allocator_);
    if (!buildSetSchemaSql(schema.buffer(), static_cast<std::size_t>(schema.byteLength()), sql)) {
      itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_CURRENT_SCHEMA, schema.buffer());
      return trace.returns(ORVEX_NOT_OK);
    }
    return trace.returns(
        executeSqlInternal(sql.c_str(), set_.getAnchorConnectionId(), isReconnect, false));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    itemErrors().addMemoryAllocationFailed(1);
  }
  return trace.returns(ORVEX_NOT_OK);
}

}  // namespace ORVEX::Session
