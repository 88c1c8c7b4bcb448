// Test support: a walk over every row and column of the result sets a
// statement holds, as an application reads them: next, then each column
// through the row set's getObject into its natural host type (below) and
// as ASCII text, and on the first row one column past the last. Each host buffer is a heap
// block of exactly the bytes the call may write, so that the address
// sanitizer sees any write outside it.
//
// Natural host types by column type code:
// clang-format off
// | type codes                                       | host type             |
// |--------------------------------------------------|-----------------------|
// | 1 TINYINT, 28 BOOLEAN                            | UINT1                 |
// | 2 SMALLINT                                       | INT2                  |
// | 3 INT                                            | INT4                  |
// | 4 BIGINT                                         | INT8                  |
// | 6 REAL                                           | FLOAT                 |
// | 5 DECIMAL, 7 DOUBLE, 76, 81, 82 FIXED16/8/12     | DOUBLE                |
// | 14 DATE, 63 DAYDATE                              | DATE                  |
// | 15 TIME, 64 SECONDTIME                           | TIME                  |
// | 16 TIMESTAMP, 61 LONGDATE, 62 SECONDDATE         | TIMESTAMP             |
// | character types, 55 ALPHANUM                     | UTF8 (32 bytes)       |
// | every other                                      | BINARY (32 bytes)     |
// clang-format on
//
// Every call must answer 0, 2 or 100, or 1 or 3 (overflow) with an error
// in the row set's or the result set's list; walkResults reports the first
// call that does not (a text naming it), "" when all did. The fixed-point
// columns (FIXED8, FIXED12, FIXED16) alone may answer 1 or 3 without an
// error: their converters refuse a scale above its limit and overflow a
// NUMERIC host by their return code alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/type_code_families.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::testing {

constexpr std::int32_t naturalHostType(std::int32_t typeCode) noexcept {
  switch (typeCode) {
    case ORVEX_SQLTYPE_TINYINT:
    case ORVEX_SQLTYPE_BOOLEAN:
      return ORVEX_HOSTTYPE_UINT1;
    case ORVEX_SQLTYPE_SMALLINT:
      return ORVEX_HOSTTYPE_INT2;
    case ORVEX_SQLTYPE_INT:
      return ORVEX_HOSTTYPE_INT4;
    case ORVEX_SQLTYPE_BIGINT:
      return ORVEX_HOSTTYPE_INT8;
    case ORVEX_SQLTYPE_REAL:
      return ORVEX_HOSTTYPE_FLOAT;
    case ORVEX_SQLTYPE_DECIMAL:
    case ORVEX_SQLTYPE_DOUBLE:
    case ORVEX_SQLTYPE_FIXED8:
    case ORVEX_SQLTYPE_FIXED12:
    case ORVEX_SQLTYPE_FIXED16:
      return ORVEX_HOSTTYPE_DOUBLE;
    case ORVEX_SQLTYPE_DATE:
    case ORVEX_SQLTYPE_DAYDATE:
      return ORVEX_HOSTTYPE_DATE;
    case ORVEX_SQLTYPE_TIME:
    case ORVEX_SQLTYPE_SECONDTIME:
      return ORVEX_HOSTTYPE_TIME;
    case ORVEX_SQLTYPE_TIMESTAMP:
    case ORVEX_SQLTYPE_LONGDATE:
    case ORVEX_SQLTYPE_SECONDDATE:
      return ORVEX_HOSTTYPE_TIMESTAMP;
    case ORVEX_SQLTYPE_ALPHANUM:
      return ORVEX_HOSTTYPE_UTF8;
    default:
      return Conversion::isCharacterTypeCode(static_cast<std::uint32_t>(typeCode))
                 ? ORVEX_HOSTTYPE_UTF8
                 : ORVEX_HOSTTYPE_BINARY;
  }
}

// What a walk read.
struct WalkCounts {
  std::uint64_t rows = 0;
  std::uint64_t values = 0;  // calls that answered 0 or 2
  std::uint64_t nulls = 0;   // of them, NULL (indicator -1)
  std::uint64_t failures = 0;
  std::uint64_t sum = 0;  // of the bytes delivered, so that nothing read is dead
};

// One getObject of `column` into a fresh block of `size` bytes (at least
// 1): "" when its answer keeps the rule above.
inline std::string readColumn(ResultSet& r, RowSet& rows, std::int32_t column,
                              std::int32_t hostType, std::int64_t size, WalkCounts& counts) {
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size > 0 ? size : 1]());
  std::int64_t indicator = 0;
  const ORVEX_Retcode rc =
      rows.getObject(column, buffer.get(), size, hostType, &indicator, true, nullptr, -1, false);
  if (rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) {
    ++counts.values;
    if (indicator == -1) ++counts.nulls;
    for (std::int64_t i = 0; i < size; ++i) counts.sum += buffer[i];
    return "";
  }
  if (rc == ORVEX_NO_DATA_FOUND) return "";
  ++counts.failures;
  // A value too large for its host type answers ORVEX_OVERFLOW, with its
  // error as any other failure.
  const bool failed = rc == ORVEX_NOT_OK || rc == ORVEX_OVERFLOW;
  if (failed && (rows.error().hasError() || r.error().hasError())) return "";
  const Conversion::Translator* translator = r.getColumnTranslator(column);
  const std::uint8_t typeCode = translator != nullptr ? translator->getTypeCode() : 0;
  const bool fixedPoint = typeCode == ORVEX_SQLTYPE_FIXED8 || typeCode == ORVEX_SQLTYPE_FIXED12 ||
                          typeCode == ORVEX_SQLTYPE_FIXED16;
  if (failed && fixedPoint) return "";
  return "column " + std::to_string(column) + " host type " + std::to_string(hostType) +
         " answered " + std::to_string(rc) + (failed ? " without an error" : "");
}

// Walks every result set of `s`, at most `rowBound` rows each.
inline std::string walkResults(Statement& s, std::uint64_t rowBound, WalkCounts& counts) {
  for (ResultSet* r : s.results()) {
    RowSet* rows = r->getRowSet();
    if (rows == nullptr) continue;
    std::int32_t columns = 0;
    while (r->getColumnTranslator(columns + 1) != nullptr) ++columns;
    for (std::uint64_t n = 0; n < rowBound; ++n) {
      const ORVEX_Retcode moved = r->next();
      if (moved == ORVEX_NO_DATA_FOUND) break;
      if (moved != ORVEX_OK) {
        if (moved == ORVEX_NOT_OK && r->error().hasError()) break;
        return "next answered " + std::to_string(moved) + " without an error";
      }
      ++counts.rows;
      const std::int32_t last = n == 0 ? columns + 1 : columns;
      for (std::int32_t c = 1; c <= last; ++c) {
        const Conversion::Translator* t = r->getColumnTranslator(c);
        const std::int32_t host =
            t != nullptr ? naturalHostType(t->getTypeCode()) : ORVEX_HOSTTYPE_INT4;
        const std::int64_t fixed = fixedHostTypeSize(host);
        std::string why = readColumn(*r, *rows, c, host, fixed > 0 ? fixed : 32, counts);
        if (why.empty()) why = readColumn(*r, *rows, c, ORVEX_HOSTTYPE_ASCII, 40, counts);
        if (!why.empty()) return why;
      }
    }
  }
  return "";
}

}  // namespace ORVEX::testing
