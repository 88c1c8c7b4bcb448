// The alias table, the upper-case rule and the distribution scope.
#include "interfaces/orvex/impl/properties/property_names.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"

namespace ORVEX::PropertyNames {
namespace {

using Basis::toUpperASCII;

bool equalsIgnoreCase(const char* a, const char* b) noexcept {
  return Basis::strcasecmp(a, b) == 0;
}

}  // namespace

const Alias ALIASES[9] = {
    {"proxyHostname", "PROXY_HOST"},
    {"proxyPort", "PROXY_PORT"},
    {"proxyUserName", "PROXY_USERID"},
    {"proxyPassword", "PROXY_PASSWORD"},
    {"proxyNimboAccount", "PROXY_NIMBO_ACCOUNT"},
    {"staleParameterReexecute", "STALE_PARAMETER_REEXECUTE"},
    {"cseKeyStorePassword", "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD"},
    {"cseKeyStoreFilename", "CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME"},
    {"cseAlterTableBatchsize", "CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE"},
};

const char* canonicalNameOf(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  for (const Alias& row : ALIASES) {
    if (equalsIgnoreCase(name, row.alias)) return row.canonical;
  }
  return nullptr;
}

void appendUpperCased(zqtc::string& out, const char* name) {
  constexpr std::size_t prefixLength = sizeof SESSION_VARIABLE_PREFIX - 1;
  const std::size_t length = std::strlen(name);
  std::size_t upperEnd = length;
  if (length >= prefixLength) {
    std::size_t i = 0;
    while (i < prefixLength && toUpperASCII(name[i]) == SESSION_VARIABLE_PREFIX[i]) ++i;
    if (i == prefixLength) upperEnd = prefixLength;
  }
  char chunk[64];
  std::size_t filled = 0;
  for (std::size_t i = 0; i < upperEnd; ++i) {
    chunk[filled++] = toUpperASCII(name[i]);
    if (filled == sizeof chunk) {
      out.append(chunk, filled);
      filled = 0;
    }
  }
  out.append(chunk, filled);
  out.append(name + upperEnd, length - upperEnd);
}

std::int32_t distributionScopeOf(const char* text) noexcept {
  if (text == nullptr) return 0;
  if (equalsIgnoreCase(text, "statement") || equalsIgnoreCase(text, "statement_only")) return 2;
  if (equalsIgnoreCase(text, "connection")) return 1;
  if (equalsIgnoreCase(text, "all")) return 3;
  return 0;
}

const char* distributionScopeName(std::int32_t scope) noexcept {
  switch (scope) {
    case 1:
      return "CONNECTION";
    case 2:
      return "STATEMENT";
    case 3:
      return "ALL";
    default:
      return "OFF";
  }
}

}  // namespace ORVEX::PropertyNames
