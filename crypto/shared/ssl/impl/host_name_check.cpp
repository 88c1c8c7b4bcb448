#include "crypto/shared/ssl/host_name_check.h"

#include <arpa/inet.h>

#include "basisclient/ascii_case.h"

namespace Crypto::SSL {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Basis::toLowerASCII(a[i]) != Basis::toLowerASCII(b[i])) return false;
  }
  return true;
}

// `name` into the mismatch text, each zero byte as "\0" so that the text
// stays one C string and shows the name whole.
void appendShown(zqtc::string& text, std::string_view name) {
  for (const char c : name) {
    if (c == '\0') {
      text.append("\\0");
    } else {
      text.push_back(c);
    }
  }
}

}  // namespace

bool isWildcardPattern(std::string_view name) noexcept {
  const std::size_t star = name.find('*');
  if (star == std::string_view::npos || name.find('*', star + 1) != std::string_view::npos) {
    return false;
  }
  return star + 1 < name.size() && name[star + 1] == '.' && name.find('.') == star + 1;
}

bool matchesWildcard(std::string_view pattern, std::string_view hostName) noexcept {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return false;
  if (isIpAddressLiteral(hostName)) return false;
  const std::size_t hostDot = hostName.find('.');
  const std::size_t patternDot = pattern.find('.');
  if (hostDot == std::string_view::npos || patternDot == std::string_view::npos) return false;
  // The '*' covers part of the first label only: the prefix before it must
  // lie within that label.
  if (star > hostDot) return false;
  if (!equalIgnoringCase(pattern.substr(0, star), hostName.substr(0, star))) return false;
  return equalIgnoringCase(pattern.substr(patternDot), hostName.substr(hostDot));
}

bool matchesCertificateName(std::string_view name, std::string_view hostName) noexcept {
  if (name.find('\0') != std::string_view::npos) return false;
  if (isWildcardPattern(name)) return matchesWildcard(name, hostName);
  return equalIgnoringCase(name, hostName);
}

bool isIpAddressLiteral(std::string_view text) noexcept {
  char buffer[64];
  if (text.empty() || text.size() >= sizeof buffer) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  unsigned char address[16];
  return inet_pton(AF_INET, buffer, address) == 1 || inet_pton(AF_INET6, buffer, address) == 1;
}

bool checkHostName(std::string_view hostName, const zqtc::string* dnsNames, std::size_t count,
                   const zqtc::string* commonName, zqtc::string& message) {
  if (hostName == "*") return true;
  bool matched = false;
  zqtc::string list(message.get_allocator());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name(dnsNames[i].data(), dnsNames[i].size());
    if (!matched && !hostName.empty()) matched = matchesCertificateName(name, hostName);
    if (!list.empty()) list.append(", ");
    appendShown(list, name);
  }
  if (matched) return true;
  const std::string_view cn = commonName != nullptr
                                  ? std::string_view(commonName->data(), commonName->size())
                                  : std::string_view();
  if (commonName != nullptr && !hostName.empty() && matchesCertificateName(cn, hostName)) {
    return true;
  }
  message.assign("host name '");
  appendShown(message, hostName);
  if (list.empty()) {
    message.append("' does not match name in certificate '");
  } else {
    message.append("' does not match names in certificate: '");
    message.append(list);
    message.append(", ");
  }
  appendShown(message, cn);
  message.append("'");
  return false;
}

}  // namespace Crypto::SSL
