#include "interfaces/orvex/impl/transport/client_factory.h"

#include <cstring>
#include <new>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/idle_ping.h"
#include "interfaces/orvex/impl/transport/idle_thread.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX {

namespace {

bool appendAddress(void* context, const platform::socket_address& address) noexcept {
  try {
    static_cast<AddrInfoList*>(context)->push_back(address);
    return true;
  } catch (...) {
    return false;
  }
}

template <class T, class... Args>
T* newOrNull(zqtc::allocator& allocator, Args&&... args) noexcept {
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(T));
  if (block == nullptr) return nullptr;
  return ::new (block) T(std::forward<Args>(args)...);
}

}  // namespace

void ClientFactory::lookupHost(const char* host, const char* service,
                               platform::address_family family, AddrInfoList& out) {
  out.clear();
  int systemError = 0;
  const int rc = platform::resolve_host(host, service, family, &appendAddress, &out, &systemError);
  if (rc == 0) return;
  out.clear();
  char text[1025];
  platform::resolver_error_text(rc, systemError, text, sizeof text);
  // One line: the text goes into a message that ends with it.
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\r') *c = ' ';
  }
  zqtc::exception e(__FILE__, __LINE__, ERR_NETWORK_HOSTNAME_LOOKUP_ERROR());
  e << zqtc::msgarg_text("host", host) << zqtc::msgarg_int("gairc", rc)
    << zqtc::msgarg_text("gaimsg", text);
  zqtc::raise_exception(e);
}

IdleThread* ClientFactory::createIdleThread(zqtc::allocator& allocator) noexcept {
  return newOrNull<IdleThread>(allocator, allocator);
}

IdlePing* ClientFactory::createIdlePing(const PhysicalConnectionHandle& connection,
                                        std::int64_t intervalSeconds, bool pingDuringRequest,
                                        zqtc::allocator& allocator) noexcept {
  return newOrNull<IdlePing>(allocator, connection, intervalSeconds, pingDuringRequest, allocator);
}

ClientFactory& ClientFactory::system() noexcept {
  static ClientFactory factory;
  return factory;
}

}  // namespace ORVEX
