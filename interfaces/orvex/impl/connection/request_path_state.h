// ORVEX::Session::RequestPathState: what the request path of a logical
// connection keeps between its round trips: the send and receive steps (the
// physical connection in flight, the last communication error), what the
// last reply told about the session (reconnect allowed, its schema, the
// reconnect wait times), whether close runs, whether the last failure was a
// receive, the write transaction that lost its sessions (lost_transaction.h),
// and the flags a cancel on another thread leaves for a forced
// disconnect and for a reconnect that waits between its tries.
//
// Rules this class keeps:
// * The request path that owns it (request_path.h) works on this state
//   through the calls below; it holds no pointer back to the connection
//   beyond the packet connection its steps send on.
// * Only the atomics, the reconnect wake-up and the steps' in-flight slot
//   (with its own mutex) are touched from another thread (a cancel);
//   everything else belongs to the thread that holds the API mutex.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/connection/lost_transaction.h"
#include "interfaces/orvex/impl/physicalconnection/send_receive_steps.h"
#include "interfaces/orvex/impl/physicalconnection/statement_context.h"
#include "platform/event.h"

namespace zqtc {
class allocator;
}  // namespace zqtc

namespace ORVEX {
class PacketConnection;
}  // namespace ORVEX

namespace ORVEX::Session {

class RequestPathState {
 public:
  RequestPathState(PacketConnection& connection, zqtc::allocator& allocator) noexcept
      : steps_{connection, allocator}, lostTransaction_{allocator} {}
  RequestPathState(const RequestPathState&) = delete;
  RequestPathState& operator=(const RequestPathState&) = delete;

  SendReceiveSteps& steps() noexcept { return steps_; }
  const SendReceiveSteps& steps() const noexcept { return steps_; }
  ReplyContextState& replyContext() noexcept { return replyContext_; }
  // Whether the server lets the session be connected again.
  bool isSessionRecoverable() const noexcept { return replyContext_.reconnectAllowed; }

  // While close runs.
  bool isClosing() const noexcept { return closing_; }
  void setClosing(bool closing) noexcept { closing_ = closing; }

  // Whether the last failed transfer failed while receiving.
  bool lastFailureWasReceive() const noexcept { return lastFailureWasReceive_; }
  void noteFailure(bool receiveFailed) noexcept { lastFailureWasReceive_ = receiveFailed; }

  LostTransaction& lostTransaction() noexcept { return lostTransaction_; }
  const LostTransaction& lostTransaction() const noexcept { return lostTransaction_; }

  // Set by a forced cancel (any thread), cleared by the state reset.
  void noteCancelWithDisconnect() noexcept {
    cancelledWithDisconnect_.store(true, std::memory_order_release);
  }
  void clearCancelWithDisconnect() noexcept {
    cancelledWithDisconnect_.store(false, std::memory_order_release);
  }
  bool cancelledWithDisconnect() const noexcept {
    return cancelledWithDisconnect_.load(std::memory_order_acquire);
  }

  // A reconnect starts: no cancel pending; `waits` when it waits between
  // its tries, so that a cancel stops the wait instead of a request.
  void beginReconnect(bool waits) noexcept {
    cancelReconnect_.store(false, std::memory_order_release);
    reconnectWake_.reset();
    reconnectWaits_.store(waits, std::memory_order_release);
    steps_.setReconnectInProgress(true);
  }
  void endReconnect() noexcept {
    steps_.setReconnectInProgress(false);
    reconnectWaits_.store(false, std::memory_order_release);
    cancelReconnect_.store(false, std::memory_order_release);
    reconnectWake_.reset();
  }
  // Waits at most `milliseconds` between two tries: true when a cancel
  // stopped the reconnect.
  bool waitBeforeRetry(std::uint32_t milliseconds) noexcept {
    reconnectWake_.wait(milliseconds);
    return cancelReconnect_.load(std::memory_order_acquire);
  }
  // Stops the waiting of a running reconnect (any thread).
  void cancelReconnect() noexcept {
    cancelReconnect_.store(true, std::memory_order_release);
    reconnectWake_.set();
  }
  // While a reconnect that waits between its tries runs (any thread).
  bool reconnectWaits() const noexcept { return reconnectWaits_.load(std::memory_order_acquire); }

 private:
  SendReceiveSteps steps_;
  ReplyContextState replyContext_;
  bool closing_ = false;
  bool lastFailureWasReceive_ = false;
  LostTransaction lostTransaction_;
  std::atomic<bool> cancelledWithDisconnect_{false};
  std::atomic<bool> cancelReconnect_{false};
  platform::Event reconnectWake_{true, false};  // set with cancelReconnect_
  std::atomic<bool> reconnectWaits_{false};
};

}  // namespace ORVEX::Session
