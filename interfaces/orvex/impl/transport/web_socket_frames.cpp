#include "interfaces/orvex/impl/transport/web_socket_frames.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"
#include "crypto/shared/primitive/sha1.h"
#include "interfaces/orvex/impl/transport/proxy_settings.h"

namespace Network::WebSocketFrames {

namespace {

constexpr char ACCEPT_GUID[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The value of header `name` in the header block (after the status line),
// without surrounding blanks; false when absent.
bool headerValue(const zqtc::string& answer, const char* name, zqtc::string& value) {
  const std::size_t nameLength = std::strlen(name);
  std::size_t at = answer.find("\n");
  while (at != zqtc::string::npos && at + 1 < answer.size()) {
    const std::size_t start = at + 1;
    std::size_t end = answer.find("\n", start);
    if (end == zqtc::string::npos) end = answer.size();
    const char* line = answer.data() + start;
    std::size_t length = end - start;
    if (length > 0 && line[length - 1] == '\r') --length;
    if (length > nameLength && line[nameLength] == ':' &&
        Basis::memcasecmp(line, name, nameLength) == 0) {
      std::size_t from = nameLength + 1;
      while (from < length && (line[from] == ' ' || line[from] == '\t')) ++from;
      std::size_t to = length;
      while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
      value.assign(line + from, to - from);
      return true;
    }
    at = end;
  }
  return false;
}

bool containsToken(const zqtc::string& value, const char* token) {
  const std::size_t length = std::strlen(token);
  for (std::size_t i = 0; i + length <= value.size(); ++i) {
    if (Basis::memcasecmp(value.data() + i, token, length) == 0) return true;
  }
  return false;
}

}  // namespace

std::size_t writeHeader(std::uint8_t opcode, std::uint64_t length, const std::uint8_t* maskKey,
                        std::uint8_t out[MAX_HEADER]) noexcept {
  std::size_t n = 0;
  out[n++] = static_cast<std::uint8_t>(FIN | opcode);
  const std::uint8_t mask = maskKey != nullptr ? MASKED : 0;
  if (length <= 125) {
    out[n++] = static_cast<std::uint8_t>(mask | length);
  } else if (length <= 0xFFFF) {
    out[n++] = static_cast<std::uint8_t>(mask | 126);
    out[n++] = static_cast<std::uint8_t>(length >> 8);
    out[n++] = static_cast<std::uint8_t>(length);
  } else {
    out[n++] = static_cast<std::uint8_t>(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      out[n++] = static_cast<std::uint8_t>(length >> shift);
  }
  if (maskKey != nullptr) {
    std::memcpy(out + n, maskKey, 4);
    n += 4;
  }
  return n;
}

void applyMask(std::uint8_t* data, std::size_t length, const std::uint8_t maskKey[4],
               std::uint64_t offset) noexcept {
  for (std::size_t i = 0; i < length; ++i) data[i] ^= maskKey[(offset + i) & 3];
}

zqtc::string acceptValue(const char* key, zqtc::allocator& allocator) {
  Crypto::Primitive::SHA1 sha1;
  sha1.update(key, std::strlen(key));
  sha1.update(ACCEPT_GUID, sizeof ACCEPT_GUID - 1);
  std::uint8_t digest[Crypto::Primitive::SHA1::digestLength];
  sha1.final(digest, sizeof digest);
  return base64Of(reinterpret_cast<const char*>(digest), sizeof digest, allocator);
}

zqtc::string checkHandshakeAnswer(const zqtc::string& answer, const char* key,
                                  zqtc::allocator& allocator) {
  zqtc::string problem(allocator);
  std::size_t lineEnd = answer.find("\n");
  if (lineEnd == zqtc::string::npos) lineEnd = answer.size();
  zqtc::string status = answer.substr(0, lineEnd);
  if (!status.empty() && status[status.size() - 1] == '\r') status.resize(status.size() - 1);
  const std::size_t blank = status.find(" ");
  if (!status.starts_with("HTTP/1.1 ", 9) || blank == zqtc::string::npos ||
      status.find("101", blank + 1) != blank + 1 ||
      (status.size() > blank + 4 && status[blank + 4] != ' ')) {
    problem.append("handshake answered with \"");
    problem.append(status);
    problem.append("\", not 101 Switching Protocols");
    return problem;
  }
  zqtc::string value(allocator);
  if (!headerValue(answer, "Upgrade", value) ||
      Basis::strcasecmp(value.c_str(), "websocket") != 0) {
    problem.append("handshake answer without \"Upgrade: websocket\"");
    return problem;
  }
  if (!headerValue(answer, "Connection", value) || !containsToken(value, "upgrade")) {
    problem.append("handshake answer without \"Connection: Upgrade\"");
    return problem;
  }
  if (!headerValue(answer, "Sec-WebSocket-Accept", value) || value != acceptValue(key, allocator)) {
    problem.append("handshake answer without the Sec-WebSocket-Accept of its key");
    return problem;
  }
  return problem;
}

}  // namespace Network::WebSocketFrames
