// Test support: a communication runtime whose factory resolves chosen host
// names into chosen addresses (a refusing one first, IPv6 before IPv4, ...)
// and passes every other name to the system's resolver, and counts lookups.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/trace_build_data.h"
#include "interfaces/orvex/impl/transport/client_factory.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "platform/socket.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class ScriptedFactory final : public ClientFactory {
 public:
  void lookupHost(const char* host, const char* service, platform::address_family family,
                  AddrInfoList& out) override {
    ++lookups;
    lastFamily = family;
    const auto found = hosts.find(host);
    if (found == hosts.end()) {
      ClientFactory::lookupHost(host, service, family, out);
      return;
    }
    out.clear();
    for (const platform::socket_address& a : found->second) out.push_back(a);
  }

  std::map<std::string, std::vector<platform::socket_address>> hosts;
  int lookups = 0;
  platform::address_family lastFamily = platform::address_family::unspecified;
};

class ScriptedRuntime final : public CommunicationRuntime {
 public:
  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  TraceRuntime* getTraceRuntime() noexcept override { return nullptr; }
  ClientFactory& getFactory() noexcept override { return factory; }
  std::uint32_t getGeneration() noexcept override { return 0; }
  bool isSingleThreaded() noexcept override { return false; }
  const char* getVersionText() noexcept override { return traceLibraryBanner(); }

  RuntimeItem item() noexcept { return RuntimeItem{this, &zqtc::allocator::get_default()}; }

  ScriptedFactory factory;
};

// The address of a numeric host and port.
inline platform::socket_address addressOf(const char* host, std::uint16_t port) {
  platform::socket_address a;
  platform::numeric_address(host, port, &a);
  return a;
}

}  // namespace ORVEX::testing
