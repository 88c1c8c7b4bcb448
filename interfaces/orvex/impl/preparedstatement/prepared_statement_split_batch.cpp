// The split array execution: when the statement's table lives on more than
// one server and the rows can be sent as they stand (no value supplied at
// execute, no LOB parameter), the installed executor sends each row over
// the physical connection of its partition (split_batch_executor.h).
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/split_batch_executor.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace {

SplitBatchExecutor g_executor;

}  // namespace

void installSplitBatchExecutor(const SplitBatchExecutor& executor) noexcept {
  g_executor = executor;
}

const SplitBatchExecutor& splitBatchExecutor() noexcept { return g_executor; }

bool PreparedStatement::splitsBatch() const noexcept {
  if (g_executor.execute == nullptr || getRowArraySize() < 2 || parseInfo_ == nullptr) {
    return false;
  }
  ParseInfo& info = *parseInfo_;
  if (info.partitioning().empty() || info.locations().size() < 2) return false;
  if (!connection().settings.sessionSettings().splitBatchCommands) return false;
  TranslatorArray& parameters = info.parameters();
  for (std::uint32_t i = 1; i <= parameters.size(); ++i) {
    const Conversion::Translator* t = parameters.getTranslator(i);
    if (t != nullptr && t->isLOBColumn()) return false;
  }
  return true;
}

ORVEX_Retcode PreparedStatement::executeBatch2() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::executeBatch2");
  const std::uint64_t rows = getRowArraySize();
  for (std::uint64_t r = 0; r < rows; ++r) setRowStatus(r, -3);  // failed until a reply says
  if (g_executor.execute == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                                 "PreparedStatement::executeBatch2", "prepared statement",
                                 static_cast<std::int32_t>(0));
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(g_executor.execute(*this));
}

}  // namespace ORVEX
