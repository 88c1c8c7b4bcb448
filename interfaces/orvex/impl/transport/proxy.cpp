#include "interfaces/orvex/impl/transport/proxy.h"

#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/proxy_exchange.h"

namespace Network {

Proxy::Proxy(const ORVEX::RuntimeItem& item, zqtc::allocated_ptr<Address> proxyAddress,
             zqtc::allocated_ptr<Address> bindAddress, std::int32_t connectTimeoutMs,
             const KeepAliveSettings& keepAlive, const ProxySettings& settings,
             const char* targetHost, std::uint16_t targetPort)
    // The budget starts before the base class connects, so that the exchange
    // gets what the connect left of it.
    : Proxy(Deadline(connectTimeoutMs < 0 ? -1 : connectTimeoutMs), item, std::move(proxyAddress),
            std::move(bindAddress), connectTimeoutMs, keepAlive, settings, targetHost, targetPort) {
}

Proxy::Proxy(const Deadline& budget, const ORVEX::RuntimeItem& item,
             zqtc::allocated_ptr<Address> proxyAddress, zqtc::allocated_ptr<Address> bindAddress,
             std::int32_t connectTimeoutMs, const KeepAliveSettings& keepAlive,
             const ProxySettings& settings, const char* targetHost, std::uint16_t targetPort)
    : SimpleClientSocket(item, std::move(proxyAddress), std::move(bindAddress), connectTimeoutMs,
                         keepAlive) {
  // A budget used up by the connect gives the exchange a time-out of 0:
  // its first wait fails at once.
  if (settings.httpProxy) {
    httpConnect(*this, settings, targetHost, targetPort, budget, item.runtime->getTraceRuntime());
  } else {
    socks5Connect(*this, settings, targetHost, targetPort, budget, item.runtime->getTraceRuntime());
  }
  setTimeout(-1);
}

}  // namespace Network
