// The aliases, the upper-case rule and the names of the distribution scopes.
#include "interfaces/orvex/impl/properties/property_names.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"
#include "interfaces/orvex/impl/properties/connect_property_table.h"

namespace ORVEX::PropertyNames {
namespace {

using Basis::toUpperASCII;

bool equalsIgnoreCase(const char* a, const char* b) noexcept {
  return Basis::strcasecmp(a, b) == 0;
}

}  // namespace

const char* canonicalNameOf(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    if (row.alias != nullptr && equalsIgnoreCase(name, row.alias)) return row.name;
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
