// The connection's settings as the exported handle reads and writes them.
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"

namespace ORVEX::Session {

ConnectPropertyContext Connection::propertyContext() noexcept {
  return ConnectPropertyContext{properties_,
                                clientInfo_,
                                fields_,
                                propertyServices_,
                                itemErrors(),
                                asItem(),
                                ConnectionTrace(runtime_, this)};
}

void Connection::setSQLMode(int mode) {
  ConnectPropertyChecks(propertyContext()).setSQLMode(mode);
  if (fields_.sqlMode == SQLMODE_TESSANCORVID) settings_.businessSuiteModeSeen = true;
}

void Connection::getCurrentSchema(void* buffer, ORVEX_StringEncodingType::Encoding encoding,
                                  std::int64_t size, std::int64_t* lengthIndicator) const {
  MethodTraceScope trace(runtime_, "Connection::getCurrentSchema");
  std::int64_t needed = 0;
  fields_.currentSchema.convertToBuffer(buffer, encoding, size, &needed, true);
  if (lengthIndicator != nullptr) *lengthIndicator = needed;
  if (zqtc::ostream* out = ConnectionTrace(runtime_, this).at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    try {
      *out << "GET CURRENT SCHEMA: " << fields_.currentSchema << ' ';
      printCurrentTime(*out) << " [" << static_cast<const void*>(this) << "]\n";
      out->flush();
    } catch (const zqtc::exception& e) {
      // The trace line is lost; the schema was handed out.
      e.caught();
    }
  }
}

}  // namespace ORVEX::Session
