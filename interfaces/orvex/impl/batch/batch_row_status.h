// The results of the rows of a batch stream, in the database's form: rows
// affected (0 or more), -2 executed without a count, -3 failed. A row
// enters with -3 and keeps it until a reply says otherwise; a failed row
// has its error once its request is evaluated. Rows are the caller's
// 1-based numbers. Everything lives on the connection's allocator.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error/error.h"
#include "zqt/base/allocator.h"
#include "zqt/base/map.h"
#include "zqt/base/vector.h"

namespace ORVEX {

inline constexpr std::int32_t BATCH_ROW_NO_COUNT = -2;
inline constexpr std::int32_t BATCH_ROW_FAILED = -3;

struct BatchRowEntry {
  std::int64_t row = 0;
  std::int32_t status = BATCH_ROW_FAILED;
};

struct BatchRowStatus {
  explicit BatchRowStatus(zqtc::allocator& a) noexcept : entries(a), errors(a) {}
  zqtc::vector<BatchRowEntry> entries;     // in the order the rows were put
  std::uint64_t count = 0;                 // rows of the request this list describes
  zqtc::map<std::int64_t, Error> errors;   // the error of each failed row
  bool allocationFailed = false;

  void clear() noexcept {
    entries.clear();
    errors.clear();
    count = 0;
  }
  // The row's error (its own copy of `error`), replacing one it had.
  void setError(std::int64_t row, const Error& error, zqtc::allocator& a) {
    errors.erase(row);
    errors.try_emplace(row, a).first->second.assign(error);
  }
};

}  // namespace ORVEX
