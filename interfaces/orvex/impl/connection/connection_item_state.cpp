#include "interfaces/orvex/impl/connection/connection_item_state.h"

#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {

ConnectionItemState::ConnectionItemState(const ConnectionItem& item, const void* connection,
                                         zqtc::allocator& allocator) noexcept
    : error_(allocator), item_(&item), connection_(connection), allocator_(&allocator) {}

ORVEX_Retcode ConnectionItemState::assertNotReconnected() noexcept {
  TraceRuntime* runtime = item_->getErrorTraceRuntime();
  MethodTraceScope trace(runtime, "ConnectionItem::assertNotReconnected");
  if (!reconnected_) return trace.returns(ORVEX_OK);
  ConnectionTrace(runtime, connection_)
      .header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
              "RECONNECT ERROR SET - assertNotReconnected -");
  error_.setRuntimeError(*item_, RuntimeError::SESSION_RECONNECTED);
  return trace.returns(ORVEX_NOT_OK);
}

Error& ConnectionItemState::checkItemErrors() noexcept {
  TraceRuntime* runtime = item_->getErrorTraceRuntime();
  MethodTraceScope trace(runtime, "ConnectionItem::applicationCheckError");
  const ConnectionTrace lines(runtime, connection_);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    try {
      *out << "\n::APPLICATION CHECKING ERROR ON CONNECTIONITEM [" << static_cast<const void*>(this)
           << "]\nm_error=\n";
      error_.traceErrors(*out);
      out->flush();
    } catch (const zqtc::exception&) {
      // The dump is lost; the error list is returned all the same.
    }
  }
  return error_;
}

}  // namespace ORVEX
