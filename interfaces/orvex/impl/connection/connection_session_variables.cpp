// The connection's session variables across its physical connections: the
// map a new physical connection starts with, the changes a reply's SESSION
// VARIABLE part reports, and the current schema mirrored as the session
// variable "_SYS_DEFAULT_SCHEMA". Every change goes into the map of every
// live session but the reporting one (whose server session has it
// already), and into the connection's current map, from which later
// sessions start; each session sends its pending changes with the CLIENT
// INFO part of its next request.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/session_variable_part.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

namespace {

constexpr char kDefaultSchemaVariable[] = "_SYS_DEFAULT_SCHEMA";

const char* bytesOrEmpty(const std::uint8_t* bytes) noexcept {
  return bytes == nullptr ? "" : reinterpret_cast<const char*>(bytes);
}

}  // namespace

SessionVariableMapHandle Connection::copyOfCurrentSessionVariables() {
  if (!currentMap_) return SessionVariableMapHandle();
  return sessionVariables_.copyMap(*currentMap_);
}

ORVEX_Retcode Connection::updateSessionVariableCache(PhysicalConnection& physical,
                                                     const ReplySegment& segment,
                                                     Error& error) noexcept {
  namespace P = Communication::Protocol;
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::SESSION_VARIABLE));
  if (!part.isValid()) return ORVEX_OK;
  ConnectionTrace(runtime_, this)
      .line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "CACHING SET/UNSET/CHANGED SESSION VARIABLES");
  const SessionVariableCache* origin = &physical.getSessionVariableCache();
  P::SessionVariableReader reader(part);
  P::SessionVariableEntry entry;
  try {
    while (reader.next(entry)) {
      if (entry.isSet) {
        sessionVariables_.set(bytesOrEmpty(entry.name), entry.nameLength, bytesOrEmpty(entry.value),
                              entry.valueLength, origin);
      } else {
        sessionVariables_.unset(bytesOrEmpty(entry.name), entry.nameLength, origin);
      }
    }
  } catch (const zqtc::exception& e) {
    // The variables before this one stay cached.
    e.caught();
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode Connection::setCurrentSchemaInSessionVariableCache(PhysicalConnection& physical,
                                                                 Error& error) noexcept {
  ConnectionTrace(runtime_, this)
      .line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "m_currentschema=", fields_.currentSchema);
  try {
    zqtc::string schema(*allocator_);
    fields_.currentSchema.appendTo(schema, ORVEX_StringEncodingType::CESU8);
    sessionVariables_.set(kDefaultSchemaVariable, sizeof kDefaultSchemaVariable - 1, schema.data(),
                          schema.size(), &physical.getSessionVariableCache());
  } catch (const zqtc::exception& e) {
    e.caught();
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

void Connection::markClientInfoChanged() noexcept { set_.setClientInfoNeededOnAll(); }

}  // namespace ORVEX::Session
