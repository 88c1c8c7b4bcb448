// The two proxy exchanges that turn a TCP connection to a proxy server into
// a tunnel to the database server: SOCKS5 (with no authentication, user
// name and password, or the private token method 128) and HTTP CONNECT
// (with basic proxy authorization). docs/wire-protocol.md has the bytes.
//
// Both read exactly what the proxy's answer holds and nothing after it
// (SOCKS5: the reply by its address type; HTTP: through the empty line that
// ends the header), so that no byte of the tunnel is lost. Every send and
// read gets the time `deadline` has left (none without a budget); the
// socket's time-out is left at what the last call set. Errors
// raise (the ERR_NETWORK_PROXY_... and ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL
// definitions); errors of the socket pass through.
//
// Trace (into `trace`'s writer while its DISTRIBUTION level is at least
// INFO): the outcome of a sub-negotiation ("Proxy authentication
// succeeded", or "Failed authentication proxy response - version is V and
// the response is S"), and on success "Using SOCKS proxy to connect to
// host:port" or "Using HTTP proxy to connect to host:port". The answer of
// a sub-negotiation is read under the method trace
// "SimpleClientSocket::checkAuthenticationResult".
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/proxy_settings.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"

namespace Network {

// Longest header of an HTTP CONNECT answer that is read.
inline constexpr std::size_t HTTP_CONNECT_HEADER_LIMIT = 8192;

// `trace` may be null (nothing is traced).
void socks5Connect(Communication::Raw::ClientSocket& socket, const ProxySettings& settings,
                   const char* targetHost, std::uint16_t targetPort, const Deadline& deadline,
                   ORVEX::TraceRuntime* trace);

void httpConnect(Communication::Raw::ClientSocket& socket, const ProxySettings& settings,
                 const char* targetHost, std::uint16_t targetPort, const Deadline& deadline,
                 ORVEX::TraceRuntime* trace);

// The request target of HTTP CONNECT: the host (in brackets when it holds a
// ":" and has none), ":" and the port.
zqtc::string httpConnectTarget(const char* host, std::uint16_t port, zqtc::allocator& allocator);

}  // namespace Network
