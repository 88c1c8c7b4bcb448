// How a prepared statement splits an array execution over the physical
// connections that hold each row: the executor lives in the library above
// this one (orvex_batch), which installs it when a program that links it
// starts. Without one the rows go in one request, as for any array.
//
// Rules this file keeps:
// * The executor is installed once, before the first execution, and lives
//   until the program ends.
// * No operation raises.
#pragma once

#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class PreparedStatement;

struct SplitBatchExecutor {
  // Runs every bound row of `statement` (row statuses preset to failed),
  // leaving each row's status, the rows affected and the errors on it.
  ORVEX_Retcode (*execute)(PreparedStatement& statement) noexcept = nullptr;
};

void installSplitBatchExecutor(const SplitBatchExecutor& executor) noexcept;
const SplitBatchExecutor& splitBatchExecutor() noexcept;

}  // namespace ORVEX
