// The SQL texts the connection sends on its own sessions to carry a
// session setting: the transaction isolation level, the auto-commit of DDL
// statements and the current schema.
//
// Rule this file keeps: a name the connection puts into its own SQL is
// embedded only when it is one SQL identifier, so that no name can add to
// or end the statement. A regular identifier holds letters, digits, "_",
// "#" and "$" (bytes from 0x80 up count as letters, which keeps every
// UTF-8 and CESU-8 letter and never a quote or a semicolon); a delimited
// identifier is enclosed in double quotes with every double quote inside
// it doubled. Anything else (a blank, a semicolon, a lone quote, an empty
// text) is refused, and nothing is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX {

// The isolation levels a connection accepts.
inline constexpr int ISOLATION_LEVEL_MIN = 0;
inline constexpr int ISOLATION_LEVEL_MAX = 3;

// The longest current schema, in bytes, that the connection sets.
inline constexpr std::size_t CURRENT_SCHEMA_MAX_BYTES = 127;

// The name of an isolation level ("READ COMMITTED" for 0 and 1,
// "REPEATABLE READ" for 2, "SERIALIZABLE" for 3); null for any other level.
const char* isolationLevelName(int level) noexcept;

// "SET TRANSACTION ISOLATION LEVEL " and the level's name into `out`;
// false (and `out` untouched) for a level outside 0-3. Raises
// zqtc::bad_alloc when `out` cannot grow.
bool buildIsolationLevelSql(int level, zqtc::string& out);

// "SET TRANSACTION AUTOCOMMIT DDL ON" or "... OFF".
const char* ddlAutocommitSql(bool on) noexcept;

// True when the `length` bytes at `name` are exactly one SQL identifier,
// regular or delimited (see the rule above).
bool isSingleSqlIdentifier(const char* name, std::size_t length) noexcept;

// "SET SCHEMA " and the schema into `out` when the schema is one SQL
// identifier of at most CURRENT_SCHEMA_MAX_BYTES bytes; false (and `out`
// untouched) otherwise. Raises zqtc::bad_alloc when `out` cannot grow.
bool buildSetSchemaSql(const char* schema, std::size_t length, zqtc::string& out);

}  // namespace ORVEX
