// Network::ProxySettings: the proxy a channel goes through, read from the
// connect properties PROXY_HOST, PROXY_PORT, proxyHttp, PROXY_USERID,
// PROXY_PASSWORD and PROXY_NIMBO_ACCOUNT; shared by the proxy socket and the
// WebSocket. A value record on the channel's allocator.
//
// The account of the cloud platform (PROXY_NIMBO_ACCOUNT), when set,
// supplies the SOCKS5 user name and the location id of the token method:
//   user name:   "1." + base64(part before the first ".")
//                [+ "." + base64(part after it), when that is not empty]
//   location id: base64(account)
// (a.b gives 1.YQ==.Yg== and YS5i; abc gives 1.YWJj; the base64 of an
// empty part is empty.)
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace Network {

struct ProxySettings {
  explicit ProxySettings(zqtc::allocator& allocator) noexcept
      : host(allocator), userId(allocator), password(allocator), account(allocator) {}

  bool httpProxy = false;     // true: HTTP CONNECT, false: SOCKS5
  zqtc::string host;          // empty: no proxy
  std::uint16_t port = 1080;  // 1-65535
  zqtc::string userId;        // user name, login token, HTTP proxy user
  zqtc::string password;      // password, or the location id without account
  zqtc::string account;

  bool hasProxy() const noexcept { return !host.empty(); }
  // The derived texts above (empty without an account).
  zqtc::string getAccountUserName() const;
  zqtc::string getAccountLocationId() const;
};

// The base64 of `length` bytes at `data` (empty for length 0).
zqtc::string base64Of(const char* data, std::size_t length, zqtc::allocator& allocator);

}  // namespace Network
