#include "interfaces/orvex/impl/transport/network_failure.h"

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "platform/system_error_text.h"
#include "zqt/base/error_record.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/sstream.h"

namespace Network {

void raiseSystemCallError(const char* call, int code, const char* host) {
  const int sysrc = code != 0 ? code : platform::last_error();
  char text[257];
  if (!platform::system_error_text(sysrc, text, sizeof text)) text[0] = '\0';
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED());
  e << zqtc::msgarg_text("call", call) << zqtc::msgarg_int("sysrc", sysrc)
    << zqtc::msgarg_text("sysmsg", text);
  if (host != nullptr) e << zqtc::msgarg_text("host", host);
  zqtc::raise_exception(e);
}

void raiseTimeout(std::int64_t timeoutMs) {
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_CONNECT_TIMEOUT());
  e << zqtc::msgarg_int64("timeout", timeoutMs);
  zqtc::raise_exception(e);
}

void raiseShutdown() {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN()));
}

void raiseAborted() {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ORVEX::ERR_NETWORK_SOCKET_ABORTED()));
}

zqtc::string messageOf(const zqtc::exception& e, zqtc::allocator& allocator) {
  zqtc::string out(allocator);
  if (e.record() == nullptr) return out;
  zqtc_adp::stringstream text;
  e.record()->write_message(text);
  const zqtc::string s = text.str();
  out.assign(s.data(), s.size());
  return out;
}

}  // namespace Network
