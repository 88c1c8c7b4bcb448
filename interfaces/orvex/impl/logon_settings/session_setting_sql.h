// The SQL texts the connection sends on its own sessions to carry a
// session setting: the transaction isolation level, the auto-commit of DDL
// statements and the current schema.
//
// Rule this file keeps: a name the connection puts into its own SQL goes in
// as a delimited identifier, enclosed in double quotes with every double
// quote inside it doubled, whatever its bytes are; so every name can be
// set and none can end the statement or add to it. The name's bytes are
// sent as they stand (a schema a reply reported is CESU-8 already). An
// empty name and one with a zero byte (which would end the text early)
// are refused, and nothing is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX {

// The isolation levels a connection accepts.
inline constexpr int ISOLATION_LEVEL_MIN = 0;
inline constexpr int ISOLATION_LEVEL_MAX = 3;

// The longest current schema, in bytes of the delimited identifier that
// the connection sends (its quotes and doubled quotes counted).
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

// "SET SCHEMA " and the `length` bytes at `schema` as a delimited
// identifier into `out` when that identifier has at most
// CURRENT_SCHEMA_MAX_BYTES bytes; false (and `out` untouched) for a longer
// one, an empty name and a name with a zero byte. Raises zqtc::bad_alloc
// when `out` cannot grow.
bool buildSetSchemaSql(const char* schema, std::size_t length, zqtc::string& out);

}  // namespace ORVEX
