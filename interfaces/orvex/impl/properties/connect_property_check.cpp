// The check of a connect property's name and value text against the table.
#include "interfaces/orvex/impl/properties/connect_property_check.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "interfaces/orvex/impl/properties/connect_property_table.h"
#include "interfaces/orvex/impl/properties/property_names.h"

namespace ORVEX::ConnectPropertyCheck {
namespace {

char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsInAnyCase(const char* a, const char* b) noexcept {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (upper(*a) != upper(*b)) return false;
  }
  return *a == *b;
}

bool startsInAnyCase(const char* text, const char* prefix) noexcept {
  for (; *prefix != 0; ++text, ++prefix) {
    if (*text == 0 || upper(*text) != upper(*prefix)) return false;
  }
  return true;
}

const ConnectPropertyRow* rowOf(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    if (equalsInAnyCase(name, row.name) ||
        (row.alias != nullptr && equalsInAnyCase(name, row.alias))) {
      return &row;
    }
  }
  return nullptr;
}

bool isSessionVariable(const char* name) noexcept {
  return name != nullptr && startsInAnyCase(name, PropertyNames::SESSION_VARIABLE_PREFIX) &&
         name[std::strlen(PropertyNames::SESSION_VARIABLE_PREFIX)] != 0;
}

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

int digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (upper(c) >= 'A' && upper(c) <= 'F') return upper(c) - 'A' + 10;
  return 99;
}

// Blanks, a sign (`negative` allowed or not), digits of the rule's base,
// blanks; the magnitude at most `limit`.
bool isNumber(const char* p, NumberRule rule, bool negativeAllowed, std::uint64_t limit) noexcept {
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    if (negative && !negativeAllowed) return false;
    ++p;
  }
  int base = 10;
  if (rule == NumberRule::AnyBase && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (rule == NumberRule::AnyBase && p[0] == '0') {
    base = 8;
  }
  const std::uint64_t largest = limit + (negative ? 1 : 0);
  const auto radix = static_cast<std::uint64_t>(base);
  std::uint64_t magnitude = 0;
  const char* first = p;
  for (; digitValue(*p) < base; ++p) {
    const auto digit = static_cast<std::uint64_t>(digitValue(*p));
    if (digit > largest || magnitude > (largest - digit) / radix) return false;
    magnitude = magnitude * radix + digit;
  }
  if (p == first) return false;
  while (isBlank(*p)) ++p;
  return *p == 0;
}

bool isOneOf(const char* value, const char* const* words, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (equalsInAnyCase(value, words[i])) return true;
  }
  return false;
}

constexpr const char* BOOLEAN_WORDS[] = {"1", "TRUE", "YES", "0", "OFF", "NO", "FALSE"};
constexpr const char* SCOPE_WORDS[] = {
    "statement", "statement_only", "connection", "all", "0", "OFF", "NO", "FALSE"};

bool readable(const ConnectPropertyRow& row, const char* value) noexcept {
  switch (row.kind) {
    case PropertyKind::Unsigned:
      return isNumber(value, row.rule, false, 0xFFFFFFFFu);
    case PropertyKind::Signed:
      return isNumber(value, row.rule, true, 0x7FFFFFFFFFFFFFFFu);
    case PropertyKind::Boolean:
      return isOneOf(value, BOOLEAN_WORDS, std::size(BOOLEAN_WORDS));
    case PropertyKind::Scope:
      return isOneOf(value, SCOPE_WORDS, std::size(SCOPE_WORDS));
    case PropertyKind::Port:
      // 0 is no port.
      return isNumber(value, NumberRule::Decimal, false, 65535) &&
             !isNumber(value, NumberRule::Decimal, false, 0);
    case PropertyKind::Text:
      return true;
  }
  return false;
}

}  // namespace

Verdict check(const char* name, const char* value) noexcept {
  if (isSessionVariable(name)) return Verdict::Accepted;
  const ConnectPropertyRow* row = rowOf(name);
  if (row == nullptr) return Verdict::UnknownName;
  return readable(*row, value != nullptr ? value : "") ? Verdict::Accepted
                                                       : Verdict::UnreadableValue;
}

const char* expectedValueOf(const char* name) noexcept {
  if (isSessionVariable(name)) return "a text";
  const ConnectPropertyRow* row = rowOf(name);
  if (row == nullptr) return nullptr;
  switch (row->kind) {
    case PropertyKind::Unsigned:
      return "a number from 0 to 4294967295";
    case PropertyKind::Signed:
      return "a whole number";
    case PropertyKind::Boolean:
      return "1, TRUE, YES, 0, OFF, NO or FALSE";
    case PropertyKind::Scope:
      return "STATEMENT, STATEMENT_ONLY, CONNECTION, ALL or OFF";
    case PropertyKind::Port:
      return "a port from 1 to 65535";
    case PropertyKind::Text:
      return "a text";
  }
  return nullptr;
}

}  // namespace ORVEX::ConnectPropertyCheck
