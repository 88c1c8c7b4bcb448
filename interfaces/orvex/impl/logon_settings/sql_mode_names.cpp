#include "interfaces/orvex/impl/logon_settings/sql_mode_names.h"

namespace ORVEX {

const char* sqlModeName(std::int32_t mode) noexcept {
  static constexpr const char* kNames[] = {"INTERNAL", "ANSI", "DB2", "ORACLE", "TESSANCORVID"};
  return mode >= 2 && mode <= 6 ? kNames[mode - 2] : "";
}

}  // namespace ORVEX
