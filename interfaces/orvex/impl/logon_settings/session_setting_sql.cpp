// The SQL texts of the connection's session settings; see
// session_setting_sql.h.
#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"

namespace ORVEX {
namespace {

constexpr const char* ISOLATION_LEVEL_NAMES[] = {"READ COMMITTED", "READ COMMITTED",
                                                 "REPEATABLE READ", "SERIALIZABLE"};

}  // namespace

const char* isolationLevelName(int level) noexcept {
  if (level < ISOLATION_LEVEL_MIN || level > ISOLATION_LEVEL_MAX) return nullptr;
  return ISOLATION_LEVEL_NAMES[level];
}

bool buildIsolationLevelSql(int level, zqtc::string& out) {
  const char* name = isolationLevelName(level);
  if (name == nullptr) return false;
  out.assign("SET TRANSACTION ISOLATION LEVEL ");
  out.append(name);
  return true;
}

const char* ddlAutocommitSql(bool on) noexcept {
  return on ? "SET TRANSACTION AUTOCOMMIT DDL ON" : "SET TRANSACTION AUTOCOMMIT DDL OFF";
}

bool buildSetSchemaSql(const char* schema, std::size_t length, zqtc::string& out) {
  if (schema == nullptr || length == 0) return false;
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (schema[i] == '\0') return false;
    if (schema[i] == '"') ++quotes;
  }
  if (length + quotes + 2 > CURRENT_SCHEMA_MAX_BYTES) return false;
  out.assign("SET SCHEMA \"");
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(schema[i]);
    if (schema[i] == '"') out.push_back('"');
  }
  out.push_back('"');
  return true;
}

}  // namespace ORVEX
