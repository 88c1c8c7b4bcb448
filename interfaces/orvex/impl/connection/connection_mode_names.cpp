#include "interfaces/orvex/impl/connection/connection_mode_names.h"

#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX {

const char* distributionModeName(std::int32_t mode) noexcept {
  switch (mode) {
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

std::int32_t distributionModeOf(const EncodedString* text) noexcept {
  if (text == nullptr) return 0;
  using PropertyValueText::equalsIgnoreCase;
  if (equalsIgnoreCase(*text, "statement") || equalsIgnoreCase(*text, "statement_only")) return 2;
  if (equalsIgnoreCase(*text, "connection")) return 1;
  if (equalsIgnoreCase(*text, "all")) return 3;
  return 0;
}

const char* sqlModeName(std::int32_t mode) noexcept {
  static constexpr const char* kNames[] = {"INTERNAL", "ANSI", "DB2", "ORACLE", "TESSANCORVID"};
  return mode >= 2 && mode <= 6 ? kNames[mode - 2] : "";
}

}  // namespace ORVEX
