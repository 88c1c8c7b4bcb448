// The session variables of a logical connection; see session_variables.h.
#include "interfaces/orvex/impl/connection/session_variables.h"

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/session_variable_part.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

namespace {

constexpr char kDefaultSchemaVariable[] = "_SYS_DEFAULT_SCHEMA";

const char* bytesOrEmpty(const std::uint8_t* bytes) noexcept {
  return bytes == nullptr ? "" : reinterpret_cast<const char*>(bytes);
}

}  // namespace

ConnectionSessionVariables::ConnectionSessionVariables(zqtc::allocator& allocator)
    : allocator_(allocator), maps_(allocator), current_(maps_.createMap()) {}

SessionVariableMapHandle ConnectionSessionVariables::copyOfCurrent() {
  if (!current_) return SessionVariableMapHandle();
  return maps_.copyMap(*current_);
}

void ConnectionSessionVariables::startNewCurrentMap() { replaceCurrentMap(maps_.createMap()); }

void ConnectionSessionVariables::replaceCurrentMap(
    const SharedReference<SessionVariableMap>& map) noexcept {
  if (map.useCount() != 0) {
    current_ = map;
  } else {
    current_.release();
  }
}

ORVEX_Retcode ConnectionSessionVariables::takeReply(PhysicalConnection& physical,
                                                    const ReplySegment& segment,
                                                    const ConnectionTrace& trace,
                                                    Error& error) noexcept {
  namespace P = Communication::Protocol;
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::SESSION_VARIABLE));
  if (!part.isValid()) return ORVEX_OK;
  trace.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "CACHING SET/UNSET/CHANGED SESSION VARIABLES");
  const SessionVariableCache* origin = &physical.getSessionVariableCache();
  P::SessionVariableReader reader(part);
  P::SessionVariableEntry entry;
  try {
    while (reader.next(entry)) {
      if (entry.isSet) {
        maps_.set(bytesOrEmpty(entry.name), entry.nameLength, bytesOrEmpty(entry.value),
                  entry.valueLength, origin);
      } else {
        maps_.unset(bytesOrEmpty(entry.name), entry.nameLength, origin);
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

ORVEX_Retcode ConnectionSessionVariables::setCurrentSchema(PhysicalConnection& physical,
                                                           const EncodedString& schema,
                                                           const ConnectionTrace& trace,
                                                           Error& error) noexcept {
  trace.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "m_currentschema=", schema);
  try {
    zqtc::string text(allocator_);
    schema.appendTo(text, ORVEX_StringEncodingType::CESU8);
    maps_.set(kDefaultSchemaVariable, sizeof kDefaultSchemaVariable - 1, text.data(), text.size(),
              &physical.getSessionVariableCache());
  } catch (const zqtc::exception& e) {
    e.caught();
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

}  // namespace ORVEX::Session
