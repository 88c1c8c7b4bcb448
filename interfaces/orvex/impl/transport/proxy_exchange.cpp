#include "interfaces/orvex/impl/transport/proxy_exchange.h"

#include <cstdio>
#include <cstring>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/network_failure.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/vector.h"

namespace Network {

namespace {

constexpr std::size_t SOCKS_NAME_LIMIT = 255;
constexpr std::size_t SOCKS_TOKEN_LIMIT = 524288;

// The socket, the deadline every one of its calls keeps, and the trace.
struct Exchange {
  Communication::Raw::ClientSocket& socket;
  const Deadline& deadline;
  ORVEX::TraceRuntime* trace;  // may be null

  // The proxy lines go to the distribution trace at INFO.
  ORVEX::ConnectionTrace distribution() const noexcept { return {trace, &socket}; }
};

constexpr std::uint32_t PROXY_TRACE = ORVEX::TRACE_SHIFT_DISTRIBUTION;
constexpr std::uint32_t PROXY_TRACE_LEVEL = ORVEX::TRACE_LEVEL_INFO;

// "Using KIND proxy to connect to host:port".
void traceTunnel(const Exchange& x, const char* kind, const char* targetHost,
                 std::uint16_t targetPort) noexcept {
  x.distribution().line(PROXY_TRACE, PROXY_TRACE_LEVEL, "Using ", kind, " proxy to connect to ",
                        targetHost, ':', static_cast<std::uint32_t>(targetPort));
}

void sendAll(const Exchange& x, const void* data, std::size_t length) {
  std::int64_t time = 0;
  x.socket.setTimeout(x.deadline.streamTimeout());
  x.socket.send(data, length, time);
}

void readExactly(const Exchange& x, void* data, std::size_t length) {
  std::int64_t time = 0;
  x.socket.setTimeout(x.deadline.streamTimeout());
  x.socket.recv(data, length, false, time);
}

[[noreturn]] void raise(const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, definition));
}

[[noreturn]] void raiseNotSocks5(const ProxySettings& settings) {
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_PROXY_NOTSOCKSV5());
  e << zqtc::msgarg_text("host", settings.host.c_str()) << zqtc::msgarg_uint("port", settings.port);
  zqtc::raise_exception(e);
}

// The 2-byte answer of a sub-negotiation: version 1 and status 0.
bool checkAuthenticationResult(const Exchange& x) {
  ORVEX::MethodTraceScope trace(x.trace, "SimpleClientSocket::checkAuthenticationResult");
  std::uint8_t answer[2];
  readExactly(x, answer, sizeof answer);
  const bool succeeded = answer[0] == 1 && answer[1] == 0;
  if (succeeded) {
    x.distribution().line(PROXY_TRACE, PROXY_TRACE_LEVEL, "Proxy authentication succeeded");
  } else {
    x.distribution().line(PROXY_TRACE, PROXY_TRACE_LEVEL,
                          "Failed authentication proxy response - version is ",
                          static_cast<std::uint32_t>(answer[0]), " and the response is ",
                          static_cast<std::uint32_t>(answer[1]));
  }
  return trace.returns(succeeded);
}

void authenticateUserPassword(const Exchange& socket, const ProxySettings& settings) {
  const zqtc::string user =
      settings.account.empty() ? settings.userId : settings.getAccountUserName();
  if (user.size() > SOCKS_NAME_LIMIT) raise(ORVEX::ERR_NETWORK_PROXY_AUTH_USERPASS_USERLONG());
  if (settings.password.size() > SOCKS_NAME_LIMIT) {
    raise(ORVEX::ERR_NETWORK_PROXY_AUTH_USERPASS_PWDLONG());
  }
  zqtc::vector<std::uint8_t> request(user.get_allocator());
  request.push_back(1);
  request.push_back(static_cast<std::uint8_t>(user.size()));
  request.insert(request.end(), user.begin(), user.end());
  request.push_back(static_cast<std::uint8_t>(settings.password.size()));
  request.insert(request.end(), settings.password.begin(), settings.password.end());
  sendAll(socket, request.data(), request.size());
  if (!checkAuthenticationResult(socket)) raise(ORVEX::ERR_NETWORK_PROXY_AUTH_USERPASS_REJECT());
}

void authenticateToken(const Exchange& socket, const ProxySettings& settings) {
  const zqtc::string& token = settings.userId;
  if (token.size() > SOCKS_TOKEN_LIMIT) {
    raise(ORVEX::ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_USERLONG());
  }
  const zqtc::string location =
      settings.account.empty() ? settings.password : settings.getAccountLocationId();
  if (location.size() > SOCKS_NAME_LIMIT) {
    raise(ORVEX::ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_PWDLONG());
  }
  zqtc::vector<std::uint8_t> request(token.get_allocator());
  request.reserve(token.size() + location.size() + 6);
  request.push_back(1);
  const auto length = static_cast<std::uint32_t>(token.size());
  request.push_back(static_cast<std::uint8_t>(length >> 24));
  request.push_back(static_cast<std::uint8_t>(length >> 16));
  request.push_back(static_cast<std::uint8_t>(length >> 8));
  request.push_back(static_cast<std::uint8_t>(length));
  request.insert(request.end(), token.begin(), token.end());
  request.push_back(static_cast<std::uint8_t>(location.size()));
  request.insert(request.end(), location.begin(), location.end());
  sendAll(socket, request.data(), request.size());
  if (!checkAuthenticationResult(socket)) {
    raise(ORVEX::ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_REJECT());
  }
}

[[noreturn]] void raiseConnectReply(std::uint8_t code) {
  switch (code) {
    case 1:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_SOCKSSERVER_FAIL());
    case 2:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_RULESET());
    case 3:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_NET_UNREACHABLE());
    case 4:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_HOST_UNREACHABLE());
    case 5:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED());
    case 6:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_TTL_EXPIRED());
    case 7:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_CMD_UNSUPPORTED());
    case 8:
      raise(ORVEX::ERR_NETWORK_PROXY_CONNECT_BAD_ADDRESS_TYPE());
    default: {
      zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_PROXY_CONNECT_FAIL());
      e << zqtc::msgarg_uint("proxyrc", code);
      zqtc::raise_exception(e);
    }
  }
}

}  // namespace

void socks5Connect(Communication::Raw::ClientSocket& stream, const ProxySettings& settings,
                   const char* targetHost, std::uint16_t targetPort, const Deadline& deadline,
                   ORVEX::TraceRuntime* trace) {
  const Exchange socket{stream, deadline, trace};
  // 1. Every method is offered, whatever the settings hold.
  static const std::uint8_t greeting[] = {5, 4, 0, 1, 2, 128};
  sendAll(socket, greeting, sizeof greeting);
  std::uint8_t selection[2];
  readExactly(socket, selection, sizeof selection);
  if (selection[0] != 5) raiseNotSocks5(settings);
  switch (selection[1]) {
    case 0:
      break;
    case 2:
      authenticateUserPassword(socket, settings);
      break;
    case 128:
      authenticateToken(socket, settings);
      break;
    default: {
      zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_PROXY_AUTH_UNSUPPORTED());
      e << zqtc::msgarg_uint("mode", selection[1]);
      zqtc::raise_exception(e);
    }
  }
  // 2. CONNECT by domain name, also for numeric hosts.
  const std::size_t hostLength = std::strlen(targetHost);
  if (hostLength > SOCKS_NAME_LIMIT) raise(ORVEX::ERR_NETWORK_PROXY_CALDER_HOSTNAME_TOO_LONG());
  std::uint8_t request[4 + 1 + SOCKS_NAME_LIMIT + 2] = {5, 1, 0, 3};
  request[4] = static_cast<std::uint8_t>(hostLength);
  std::memcpy(request + 5, targetHost, hostLength);
  request[5 + hostLength] = static_cast<std::uint8_t>(targetPort >> 8);
  request[6 + hostLength] = static_cast<std::uint8_t>(targetPort);
  sendAll(socket, request, hostLength + 7);
  // 3. The reply, exactly: version, code, reserved, address type; the bound
  // address by its type; the port. A reply that ends before its first two
  // bytes is not one of SOCKS5.
  std::uint8_t reply[4 + 1 + SOCKS_NAME_LIMIT + 2];
  try {
    readExactly(socket, reply, 2);
  } catch (const zqtc::exception& e) {
    if (!e.is(ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN())) throw;
    e.caught();
    raiseNotSocks5(settings);
  }
  if (reply[0] != 5) raiseNotSocks5(settings);
  if (reply[1] != 0) raiseConnectReply(reply[1]);
  readExactly(socket, reply + 2, 2);
  switch (reply[3]) {
    case 1:  // IPv4 address and port
      readExactly(socket, reply + 4, 4 + 2);
      break;
    case 4:  // IPv6 address and port
      readExactly(socket, reply + 4, 16 + 2);
      break;
    case 3:  // a length byte, that many bytes of name, the port
      readExactly(socket, reply + 4, 1);
      readExactly(socket, reply + 5, reply[4] + std::size_t{2});
      break;
    default:
      raiseNotSocks5(settings);
  }
  traceTunnel(socket, "SOCKS", targetHost, targetPort);
}

zqtc::string httpConnectTarget(const char* host, std::uint16_t port, zqtc::allocator& allocator) {
  zqtc::string target(allocator);
  const bool bracket = std::strchr(host, ':') != nullptr && host[0] != '[';
  if (bracket) target.append("[");
  target.append(host);
  if (bracket) target.append("]");
  char text[8];
  std::snprintf(text, sizeof text, ":%u", static_cast<unsigned>(port));
  target.append(text);
  return target;
}

void httpConnect(Communication::Raw::ClientSocket& stream, const ProxySettings& settings,
                 const char* targetHost, std::uint16_t targetPort, const Deadline& deadline,
                 ORVEX::TraceRuntime* trace) {
  const Exchange socket{stream, deadline, trace};
  zqtc::allocator& allocator = settings.host.get_allocator();
  zqtc::string request(allocator);
  request.append("CONNECT ");
  request.append(httpConnectTarget(targetHost, targetPort, allocator));
  request.append(" HTTP/1.1\r\nProxy-Authorization: Basic ");
  zqtc::string credentials(settings.userId, allocator);
  credentials.append(":");
  credentials.append(settings.password);
  request.append(base64Of(credentials.data(), credentials.size(), allocator));
  request.append("\r\n\r\n");
  sendAll(socket, request.data(), request.size());

  // The answer through the empty line that ends its header, one byte at a
  // time: the tunnel's bytes follow right after it.
  zqtc::string answer(allocator);
  for (;;) {
    char c;
    readExactly(socket, &c, 1);
    answer.push_back(c);
    if (answer.ends_with("\r\n\r\n", 4) || answer.ends_with("\n\n", 2)) break;
    if (answer.size() >= HTTP_CONNECT_HEADER_LIMIT) break;
  }
  // Status line: "HTTP/1.x SSS reason".
  std::size_t lineEnd = answer.find("\n");
  if (lineEnd == zqtc::string::npos) lineEnd = answer.size();
  zqtc::string line = answer.substr(0, lineEnd);
  if (!line.empty() && line[line.size() - 1] == '\r') line.resize(line.size() - 1);
  int status = -1;
  std::size_t reasonAt = line.size();
  if (line.starts_with("HTTP/", 5)) {
    const std::size_t blank = line.find(" ");
    if (blank != zqtc::string::npos && blank + 4 <= line.size()) {
      const char* digits = line.data() + blank + 1;
      if (digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9' &&
          digits[2] >= '0' && digits[2] <= '9' && (blank + 4 == line.size() || digits[3] == ' ')) {
        status = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
        reasonAt = blank + 4 < line.size() ? blank + 5 : line.size();
      }
    }
  }
  const bool complete = answer.ends_with("\r\n\r\n", 4) || answer.ends_with("\n\n", 2);
  if (status >= 200 && status <= 299 && complete) {
    traceTunnel(socket, "HTTP", targetHost, targetPort);
    return;
  }
  zqtc::string proxyrc(allocator);
  if (status < 0) {
    proxyrc.append(line);
  } else {
    char code[8];
    std::snprintf(code, sizeof code, "%d", status);
    proxyrc.append(code);
    proxyrc.append(" : ");
    proxyrc.append(line.data() + reasonAt, line.size() - reasonAt);
    if (!complete) proxyrc.append(" (header longer than 8192 bytes)");
  }
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL());
  e << zqtc::msgarg_text("proxyrc", proxyrc.c_str());
  zqtc::raise_exception(e);
}

}  // namespace Network
