// ORVEX::ConnectionItemState: what every implementation object that lives
// on one logical connection carries (the connection itself, and later its
// statements, result sets and row sets): the item's error list, the
// connection it belongs to, the connection's allocator and the flag that a
// reconnect sets to invalidate the item.
//
// Rules this class keeps:
// * The error list lives on the connection's allocator, which outlives the
//   item; it holds the errors of the item's last public call.
// * The exported wrappers call clearError right after taking the
//   connection's API mutex; nothing here takes a lock of its own.
// * The reconnected flag goes from false to true by a reconnect and back
//   only through clearReconnected (a fresh prepare or execute).
// * assertNotReconnected reports runtime error 7 into the item's own list
//   each time it finds the flag set; the flag stays set.
#pragma once

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/retcode.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ReadLOBHost;
class WriteLOBHost;

class ConnectionItemState {
 public:
  // `item` names the item in its runtime errors and supplies the trace
  // runtime; `connection` is the item's logical connection (printed in
  // trace lines). Both outlive the state, as does `allocator`.
  ConnectionItemState(const ConnectionItem& item, const void* connection,
                      zqtc::allocator& allocator) noexcept;
  virtual ~ConnectionItemState() = default;
  ConnectionItemState(const ConnectionItemState&) = delete;
  ConnectionItemState& operator=(const ConnectionItemState&) = delete;

  // The item's read- and write-LOB hosts; none here.
  virtual ReadLOBHost* getReadLOBHost() noexcept { return nullptr; }
  virtual WriteLOBHost* getWriteLOBHost() noexcept { return nullptr; }
  virtual void setReconnected() noexcept { reconnected_ = true; }
  // ORVEX_OK while the flag is clear; else the trace line
  // "::RECONNECT ERROR SET - assertNotReconnected - " (DISTRIBUTION at
  // ERROR), runtime error 7 on the item's list and ORVEX_NOT_OK.
  virtual ORVEX_Retcode assertNotReconnected() noexcept;
  void clearReconnected() noexcept { reconnected_ = false; }
  bool isReconnected() const noexcept { return reconnected_; }

  // Removes every entry of the item's error list (method-traced). Inline:
  // every operation starts with it, and with the trace off and the list
  // empty it is two tests.
  [[gnu::always_inline]] void clearItemErrors() noexcept {
    MethodTraceScope trace([this] { return item_->getErrorTraceRuntime(); },
                           "ConnectionItem::clearError");
    error_.clear();
  }
  // The list as the application reads it, after the line
  // "::APPLICATION CHECKING ERROR ON CONNECTIONITEM [item]" and the entries
  // at the highest DEBUG level. Changes nothing.
  Error& checkItemErrors() noexcept;
  Error& itemErrors() noexcept { return error_; }
  const Error& itemErrors() const noexcept { return error_; }

  const ConnectionItem& item() const noexcept { return *item_; }
  const void* connectionAddress() const noexcept { return connection_; }
  zqtc::allocator& itemAllocator() const noexcept { return *allocator_; }

 private:
  Error error_;
  const ConnectionItem* item_;
  const void* connection_;
  zqtc::allocator* allocator_;
  bool reconnected_ = false;
};

}  // namespace ORVEX
