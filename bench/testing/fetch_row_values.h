// Bench support: the host variables of one row of the fetch benchmarks'
// (INTEGER, BIGINT, VARCHAR(20), VARBINARY(16)) rows, and the reading of
// the current row through the row set into them, one getObject a column in
// its natural host type (INT4, INT8, UTF8, BINARY).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"

namespace ORVEX::testing {

struct RowValues {
  std::int32_t id = 0;
  std::int64_t amount = 0;
  char name[21] = {};
  std::uint8_t tag[16] = {};
  std::int64_t indicators[4] = {};
};

inline void readRow(ORVEX::RowSet& set, RowValues& v) {
  set.getObject(1, &v.id, 4, ORVEX_HOSTTYPE_INT4, &v.indicators[0], false, nullptr, -1, false);
  set.getObject(2, &v.amount, 8, ORVEX_HOSTTYPE_INT8, &v.indicators[1], false, nullptr, -1, false);
  set.getObject(3, v.name, sizeof v.name, ORVEX_HOSTTYPE_UTF8, &v.indicators[2], true, nullptr, -1,
                false);
  set.getObject(4, v.tag, sizeof v.tag, ORVEX_HOSTTYPE_BINARY, &v.indicators[3], false, nullptr, -1,
                false);
  benchmark::DoNotOptimize(v);
}

// Reads every row of `r` into `v` (the last row's values stay there);
// returns the number of rows read.
inline std::int64_t readAllRows(ORVEX::ResultSet& r, RowValues& v) {
  ORVEX::RowSet& set = *r.getRowSet();
  std::int64_t n = 0;
  while (r.next() == ORVEX_OK) {
    readRow(set, v);
    ++n;
  }
  return n;
}

}  // namespace ORVEX::testing
