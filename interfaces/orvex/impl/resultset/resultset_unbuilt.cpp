// TEMPORARY: the operations of the result set classes that are declared
// but not built yet. Each records runtime error 4 ("Feature (%s) not
// implemented yet in module: %s line: %d") naming itself and fails; those
// without a return code do nothing. An operation leaves this file when its
// body is written in the file its class header names; the file goes once
// it is empty.
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"

namespace ORVEX {

// ---- Workload replay context ----

void WorkloadReplayContext::updateFromReply(const ReplySegment&, bool) noexcept {}

}  // namespace ORVEX
