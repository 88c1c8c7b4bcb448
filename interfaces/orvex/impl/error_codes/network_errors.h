// The error definitions of the network layer of the connectivity library
// (codes 89001 to 89300, names beginning ERR_NETWORK_): host name lookup,
// sockets, the SOCKS5 and HTTP CONNECT proxies and the WebSocket transport.
// Codes between the listed ones are not defined.
//
// One getter per definition, named like it, in namespace ORVEX; each builds
// its record on first use, exactly once, and links it into the process-wide
// list of definitions (zqt/base/error_definition.h). Raise sites add the
// parameters the template names ($host$, $gairc$, $gaimsg$, $call$,
// $sysrc$, $sysmsg$, $timeout$, $port$, $mode$, $proxyrc$, $msg$, $rc$).
// ERR_NETWORK_SYSTEM_CALL_FAILED puts $host$ right after $sysmsg$: a raise
// site that names a host passes it with its own leading separator.
#pragma once

#include "zqt/base/error_definition.h"

namespace ORVEX {

// clang-format off
ZQTC_ERROR_DEFINITION(ERR_NETWORK_HOSTNAME_LOOKUP_ERROR,           89001, "Cannot resolve host name '$host$' rc=$gairc$: $gaimsg$")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_SYSTEM_CALL_FAILED,              89006, "System call '$call$' failed, rc=$sysrc$:$sysmsg$$host$")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_SOCKET_SHUTDOWN,                 89008, "Socket closed by peer")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_CONNECT_TIMEOUT,                 89009, "Socket connect timeout ($timeout$ ms)")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_SOCKET_ABORTED,                  89010, "Socket operation aborted by application request")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_NOTSOCKSV5,                89100, "Connected proxy server '$host$:$port$' is not a SOCKS5 proxy server")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_UNSUPPORTED,          89102, "Proxy server authentication ($mode$): authentication mode is unsupported")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CALDER_HOSTNAME_TOO_LONG,  89103, "Proxy server connect request: Calder hostname must be 255 characters or shorter")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_REJECT,      89120, "Proxy server authentication (2): incorrect proxy userid/password")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_USERLONG,    89121, "Proxy server authentication (2): proxy userid must be 255 characters or shorter")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_PWDLONG,     89122, "Proxy server authentication (2): proxy password must be 255 characters or shorter")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_REJECT,   89123, "Proxy server authentication (128): incorrect proxy login token")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_USERLONG, 89124, "Proxy server authentication (128): proxy login token must be 524288 characters or shorter")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_PWDLONG,  89125, "Proxy server authentication (128): proxy Linkon location ID must be 255 characters or shorter")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_FAIL,              89130, "Proxy server connect: proxy CONNECT request failed [$proxyrc$]")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_SOCKSSERVER_FAIL,  89131, "Proxy server connect: general SOCKS server failure")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_RULESET,           89132, "Proxy server connect: connection not allowed by ruleset")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_NET_UNREACHABLE,   89133, "Proxy server connect: Network unreachable")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_HOST_UNREACHABLE,  89134, "Proxy server connect: Host unreachable")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED,      89135, "Proxy server connect: Connection refused")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_TTL_EXPIRED,       89136, "Proxy server connect: TTL expired")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_CMD_UNSUPPORTED,   89137, "Proxy server connect: Command not supported")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_PROXY_CONNECT_BAD_ADDRESS_TYPE,  89138, "Proxy server connect: Address type not supported")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_WEBSOCKET_ERROR,                 89200, "WebSocket error: $msg$")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_WEBSOCKET_FAIL_SENDFRAME,        89201, "WebSocket sendFrame error: $msg$ ($rc$)")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT,       89203, "WebSocket $mode$ failed, socket has been disconnected")
ZQTC_ERROR_DEFINITION(ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL,         89300, "HTTP proxy server connect: CONNECT request failed [$proxyrc$]")
// clang-format on

}  // namespace ORVEX
