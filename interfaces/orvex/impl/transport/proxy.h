// Network::Proxy: a client socket whose constructor connects to a proxy
// server (as SimpleClientSocket) and, before it returns, runs the SOCKS5 or
// the HTTP CONNECT exchange (proxy_exchange.h) that makes the proxy connect
// onward to the database server. Afterwards it is exactly the plain socket.
//
// The whole construction, connect and exchange, keeps within the connect
// time-out: every wait of the exchange gets the time still left, and a
// proxy that stops answering fails it with ERR_NETWORK_CONNECT_TIMEOUT.
// A failure closes the socket before the error leaves the constructor.
#pragma once

#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/proxy_settings.h"
#include "interfaces/orvex/impl/transport/simple_client_socket.h"

namespace Network {

class Proxy final : public SimpleClientSocket {
 public:
  // `proxyAddress` is the proxy server's (owned, as the bind address);
  // `targetHost` the database server's host as it stands in the location.
  Proxy(const ORVEX::RuntimeItem& item, zqtc::allocated_ptr<Address> proxyAddress,
        zqtc::allocated_ptr<Address> bindAddress, std::int32_t connectTimeoutMs,
        const KeepAliveSettings& keepAlive, const ProxySettings& settings, const char* targetHost,
        std::uint16_t targetPort);

 private:
  Proxy(const Deadline& budget, const ORVEX::RuntimeItem& item,
        zqtc::allocated_ptr<Address> proxyAddress, zqtc::allocated_ptr<Address> bindAddress,
        std::int32_t connectTimeoutMs, const KeepAliveSettings& keepAlive,
        const ProxySettings& settings, const char* targetHost, std::uint16_t targetPort);
};

}  // namespace Network
