// Installs the split array execution behind every prepared statement when
// the program starts (split_batch_executor.h). The library names the symbol
// below as undefined on the link line of every program that links it
// (CMakeLists.txt), so the linker always takes this file out of the
// archive, even though no code refers to it.
#include "interfaces/orvex/impl/batch/statement_execution_context.h"
#include "interfaces/orvex/impl/preparedstatement/split_batch_executor.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_split_batch_executor_installed;
const int orvex_split_batch_executor_installed = 1;
}

namespace ORVEX {

namespace {

const bool kSplitBatchExecutorInstalled = [] {
  installSplitBatchExecutor({executeSplitBatch});
  return true;
}();

}  // namespace

}  // namespace ORVEX
