// ORVEX::LOBItem: the connection item a LOB operation works for: the item
// its runtime errors name and the error list that receives them. Both are
// lent and outlive the call.
#pragma once

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"

namespace ORVEX {

class LOBItem {
 public:
  LOBItem(const ConnectionItem& item, Error& error) noexcept : item_(&item), error_(&error) {}

  const ConnectionItem& item() const noexcept { return *item_; }
  Error& error() const noexcept { return *error_; }
  TraceRuntime* traceRuntime() const noexcept { return item_->getErrorTraceRuntime(); }

  template <class... Args>
  void setRuntimeError(CheckedRuntimeErrorIndex<Args...> index, Args... args) const noexcept {
    error_->setRuntimeError(*item_, index, args...);
  }
  void setOutOfMemory() const noexcept { error_->addMemoryAllocationFailed(1); }

 private:
  const ConnectionItem* item_;
  Error* error_;
};

}  // namespace ORVEX
