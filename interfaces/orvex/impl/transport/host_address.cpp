#include "interfaces/orvex/impl/transport/host_address.h"

#include <cstdio>
#include <cstring>

#include "basisclient/text.h"

namespace support {
namespace {

constexpr const char* EMPTY_TEXT = "";
// The port is read from at most this many characters after the ":".
constexpr std::size_t PORT_WINDOW = 18;
constexpr std::int64_t MAX_PORT = 65535;

bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlphanumeric(char c) noexcept { return isLetter(c) || isDigit(c); }
bool isHexDigit(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The range [begin, end) of a text without white space at either end.
struct Range {
  const char* begin;
  const char* end;

  bool empty() const noexcept { return begin == end; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end - begin); }
};

Range trimmed(const char* text, std::size_t length) noexcept {
  Range r{text, text + length};
  while (!r.empty() && isSpace(*r.begin)) ++r.begin;
  while (!r.empty() && isSpace(r.end[-1])) --r.end;
  return r;
}

bool isSevenBitWithoutZero(const char* text, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0 || byte >= 0x80) return false;
  }
  return true;
}

// The last occurrence of c in r, or null.
const char* findLast(Range r, char c) noexcept {
  for (const char* p = r.end; p != r.begin;) {
    if (*--p == c) return p;
  }
  return nullptr;
}

// The first occurrence of c in r, or null.
const char* findFirst(Range r, char c) noexcept {
  for (const char* p = r.begin; p != r.end; ++p) {
    if (*p == c) return p;
  }
  return nullptr;
}

std::size_t count(Range r, char c) noexcept {
  std::size_t n = 0;
  for (const char* p = r.begin; p != r.end; ++p) n += *p == c ? 1 : 0;
  return n;
}

// Skips a non-empty run of characters for which `accept` holds; false when
// the run is empty.
bool skipRun(const char*& p, const char* end, bool (*accept)(char)) noexcept {
  const char* start = p;
  while (p != end && accept(*p)) ++p;
  return p != start;
}

bool isHostName(Range host) noexcept {
  const char* p = host.begin;
  return skipRun(p, host.end, [](char c) { return isAlphanumeric(c) || c == '-' || c == '.'; }) &&
         p == host.end;
}

// Hexadecimal digits, "." and ":", then optionally "%zone", then optionally
// "/prefix".
bool isIPv6Address(Range host) noexcept {
  const char* p = host.begin;
  if (!skipRun(p, host.end, [](char c) { return isHexDigit(c) || c == '.' || c == ':'; })) {
    return false;
  }
  if (p != host.end && *p == '%' && !skipRun(++p, host.end, &isAlphanumeric)) return false;
  if (p != host.end && *p == '/' && !skipRun(++p, host.end, &isAlphanumeric)) return false;
  return p == host.end;
}

bool isValidHost(Range host, bool takenWhole) noexcept {
  if (host.empty()) return false;
  return takenWhole || count(host, ':') >= 2 ? isIPv6Address(host) : isHostName(host);
}

// Reads the port that starts right after a ":" at `p` and ends at `end`.
// `port` receives a number in range even when the text around it is not
// right; the result tells whether it is: no white space right after the
// ":" and only white space behind the number.
bool parsePort(const char* p, const char* end, std::int32_t& port) noexcept {
  port = 0;
  const char* window = static_cast<std::size_t>(end - p) < PORT_WINDOW ? end : p + PORT_WINDOW;
  const char* q = p;
  while (q != window && isSpace(*q)) ++q;
  const char* digits = q;
  std::int64_t value = 0;
  for (; q != window && isDigit(*q); ++q) value = value * 10 + (*q - '0');
  if (q == digits || value < 1 || value > MAX_PORT) return false;
  port = static_cast<std::int32_t>(value);
  if (isSpace(*p)) return false;
  for (; q != end; ++q) {
    if (!isSpace(*q)) return false;
  }
  return true;
}

bool startsWithIgnoreCase(Range r, const char* prefix) noexcept {
  const std::size_t n = std::strlen(prefix);
  return r.size() >= n && Basis::memcasecmp(r.begin, prefix, n) == 0;
}

// One decimal number 0-255 without leading zeros at p; advances p.
bool readOctet(const char*& p) noexcept {
  if (!isDigit(*p)) return false;
  if (*p == '0') return !isDigit(*++p);
  int value = 0;
  for (int digits = 0; isDigit(*p); ++digits, ++p) {
    if (digits == 3) return false;
    value = value * 10 + (*p - '0');
  }
  return value <= 255;
}

}  // namespace

bool splitHostAndPort(const char* text, std::size_t length, const char*& hostStart,
                      std::size_t& hostLength, std::int32_t& port) {
  hostStart = EMPTY_TEXT;
  hostLength = 0;
  port = 0;
  if (text == nullptr || length == 0) return false;
  const Range r = trimmed(text, length);
  if (r.empty()) return false;

  if (*r.begin == '[') {
    const char* close = findLast(r, ']');
    if (close == nullptr) return false;
    const Range host{r.begin + 1, close};
    hostStart = host.begin;
    hostLength = host.size();
    const bool valid = isValidHost(host, false);
    if (close + 1 == r.end) return valid;
    if (close[1] != ':' || close + 2 == r.end) return false;
    return parsePort(close + 2, r.end, port) && valid;
  }

  const char* colon = findLast(r, ':');
  if (colon == nullptr || findFirst(Range{r.begin, colon}, ':') != nullptr) {
    // No port, or an IPv6 address without brackets, which cannot carry one.
    hostStart = r.begin;
    hostLength = r.size();
    return isValidHost(r, colon != nullptr);
  }
  const Range host{r.begin, colon};
  hostStart = host.begin;
  hostLength = host.size();
  const bool valid = isValidHost(host, false);
  return parsePort(colon + 1, r.end, port) && valid;
}

bool parseHostAndPort(const char* text, std::size_t length, zqtc::string& host,
                      std::int32_t& port) {
  host.clear();
  const char* hostStart = EMPTY_TEXT;
  std::size_t hostLength = 0;
  const bool result = splitHostAndPort(text, length, hostStart, hostLength, port);
  if (hostLength > 0) host.assign(hostStart, hostLength);
  return result;
}

bool formatHostAndPort(const char* host, std::size_t length, std::int32_t port, zqtc::string& out) {
  out.clear();
  if (host == nullptr || length == 0) return false;
  bool result = isSevenBitWithoutZero(host, length);
  const Range r = trimmed(host, length);
  if (r.empty()) return false;
  const bool bracketed = *r.begin == '[';
  const bool brackets = !bracketed && findFirst(r, ':') != nullptr;
  if (brackets) out.append("[", 1);
  out.append(r.begin, r.size());
  if (brackets) out.append("]", 1);
  if (port > MAX_PORT) return false;
  if (port <= 0) return result;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, ":%d", static_cast<int>(port));
  out.append(digits, static_cast<std::uint64_t>(n));
  if (bracketed && r.end[-1] != ']') result = false;
  return result;
}

bool isWebSocketAddress(const char* text, std::size_t length) {
  if (text == nullptr || !isSevenBitWithoutZero(text, length)) return false;
  const Range r = trimmed(text, length);
  return r.size() > 4 && startsWithIgnoreCase(r, "ws://");
}

bool parseWebSocketAddress(const char* text, std::size_t length, const char*& hostStart,
                           std::size_t& hostLength, std::int32_t& port, const char*& pathStart,
                           std::size_t& pathLength) {
  hostStart = EMPTY_TEXT;
  hostLength = 0;
  port = 0;
  pathStart = EMPTY_TEXT;
  pathLength = 0;
  if (!isWebSocketAddress(text, length)) return false;
  const Range r = trimmed(text, length);
  const char* p = r.begin + 5;
  const char* colon = nullptr;
  if (p != r.end && *p == '[') {
    const char* close = findFirst(Range{p + 1, r.end}, ']');
    if (close == nullptr || close == p + 1) return false;
    hostStart = p + 1;
    hostLength = static_cast<std::size_t>(close - hostStart);
    if (close + 1 == r.end || close[1] != ':') return false;
    colon = close + 1;
  } else {
    colon = findFirst(Range{p, r.end}, ':');
    if (colon == nullptr || colon == p) return false;
    hostStart = p;
    hostLength = static_cast<std::size_t>(colon - p);
  }
  if (colon + 1 == r.end) return false;
  const char* slash = findFirst(Range{colon + 1, r.end}, '/');
  if (slash == nullptr) return false;
  if (!parsePort(colon + 1, slash, port)) return false;
  pathStart = slash;
  pathLength = static_cast<std::size_t>(r.end - slash);
  return true;
}

const char* stripIPv4MappedPrefix(const char* text) {
  if (text == nullptr) return text;
  constexpr char prefix[] = "::ffff:";
  if (Basis::strncasecmp(text, prefix, sizeof prefix - 1) != 0) return text;
  const char* p = text + sizeof prefix - 1;
  const char* rest = p;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && *p++ != '.') return text;
    if (!readOctet(p)) return text;
  }
  return *p == 0 ? rest : text;
}

}  // namespace support
