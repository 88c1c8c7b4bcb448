// The SQL texts of the connection's session settings; see
// session_setting_sql.h.
#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"

namespace ORVEX {
namespace {

constexpr const char* ISOLATION_LEVEL_NAMES[] = {"READ COMMITTED", "READ COMMITTED",
                                                 "REPEATABLE READ", "SERIALIZABLE"};

bool isIdentifierStart(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isIdentifierPart(unsigned char c) noexcept {
  return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '#' || c == '$';
}

bool isRegularIdentifier(const char* name, std::size_t length) noexcept {
  if (length == 0 || !isIdentifierStart(static_cast<unsigned char>(name[0]))) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isIdentifierPart(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// Enclosed in double quotes, not empty inside, every inner quote doubled
// and no zero byte (which would end the text early).
bool isDelimitedIdentifier(const char* name, std::size_t length) noexcept {
  if (length < 3 || name[0] != '"' || name[length - 1] != '"') return false;
  for (std::size_t i = 1; i + 1 < length; ++i) {
    if (name[i] == '\0') return false;
    if (name[i] != '"') continue;
    if (i + 2 >= length || name[i + 1] != '"') return false;
    ++i;
  }
  return true;
}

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

bool isSingleSqlIdentifier(const char* name, std::size_t length) noexcept {
  if (name == nullptr) return false;
  return isRegularIdentifier(name, length) || isDelimitedIdentifier(name, length);
}

bool buildSetSchemaSql(const char* schema, std::size_t length, zqtc::string& out) {
  if (length > CURRENT_SCHEMA_MAX_BYTES || !isSingleSqlIdentifier(schema, length)) return false;
  out.assign("SET SCHEMA ");
  out.append(schema, length);
  return true;
}

}  // namespace ORVEX
