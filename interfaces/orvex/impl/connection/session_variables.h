// ORVEX::Session::ConnectionSessionVariables: the session variables of a
// logical connection across its physical connections: the map a new
// physical connection starts with, the changes a reply's SESSION VARIABLE
// part reports, and the current schema mirrored as the session variable
// "_SYS_DEFAULT_SCHEMA". Every change goes into the map of every live
// session but the reporting one (whose server session has it already), and
// into the connection's current map, from which later sessions start; each
// session sends its pending changes with the CLIENT INFO part of its next
// request.
//
// Rules this class keeps:
// * It is used on the thread of the application's call under the
//   connection's API mutex (session_variable_cache.h), and needs no lock of
//   its own.
// * A change that cannot be allocated leaves the changes before it in
//   place and records a memory allocation failure on the caller's error.
#pragma once

#include "interfaces/orvex/impl/connection/session_variable_cache.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class EncodedString;
class Error;
}  // namespace ORVEX

namespace ORVEX::Session {

class ConnectionSessionVariables {
 public:
  // The maps on `allocator` (which outlives them) with a new, empty current
  // map; raises zqtc::bad_alloc.
  explicit ConnectionSessionVariables(zqtc::allocator& allocator);
  ConnectionSessionVariables(const ConnectionSessionVariables&) = delete;
  ConnectionSessionVariables& operator=(const ConnectionSessionVariables&) = delete;

  // A new map holding the current session variables, for a new physical
  // connection; empty when there is no current map. Raises zqtc::bad_alloc.
  SessionVariableMapHandle copyOfCurrent();
  // At a connect that is not a reconnect: a new, empty current map (none
  // when memory runs out). Raises zqtc::bad_alloc.
  void startNewCurrentMap();
  // Makes `map` the current map when it is alive, else none.
  void replaceCurrentMap(const SharedReference<SessionVariableMap>& map) noexcept;
  const SharedReference<SessionVariableMap>& currentMap() const noexcept { return current_; }

  // Takes the SESSION VARIABLE part of `segment`, a reply of `physical`,
  // into the map of every other live session and the current map: a
  // variable with a value is set, one with a NULL value unset. 0; 1 with
  // the memory allocation failure on `error`.
  ORVEX_Retcode takeReply(PhysicalConnection& physical, const ReplySegment& segment,
                          const ConnectionTrace& trace, Error& error) noexcept;
  // Sets "_SYS_DEFAULT_SCHEMA" to `schema` (as CESU-8) in every map but
  // `physical`'s, whose reply named the schema. 0, or 1 as above.
  ORVEX_Retcode setCurrentSchema(PhysicalConnection& physical, const EncodedString& schema,
                                 const ConnectionTrace& trace, Error& error) noexcept;

 private:
  zqtc::allocator& allocator_;
  SessionVariableMaps maps_;
  SharedReference<SessionVariableMap> current_;
};

}  // namespace ORVEX::Session
