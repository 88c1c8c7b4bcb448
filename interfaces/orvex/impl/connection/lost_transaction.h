// ORVEX::Session::LostTransaction: a write transaction whose sessions are
// gone (closed after a communication error, or by a server error that
// releases the connection), from the loss until the application's next
// commit, rollback, disconnect or connect. The transaction record ends
// with the sessions, yet the application's transaction, all it ran since
// its last commit or rollback, is not over until the application ends it:
// its commit fails with the error the loss reported, its rollback has
// nothing left to undo on the sessions that are gone.
//
// Rules this class keeps:
// * Only a write transaction is lost: a transaction that only read has
//   nothing to commit.
// * The first loss is kept: a later one (of work done on a new session
//   after the first) changes nothing until the mark is forgotten.
// * It belongs to the thread that holds the connection's API mutex, as the
//   request path that marks it and the commit that reads it do. Marking
//   copies the error (on the failure path only); reading allocates nothing.
#pragma once

#include "interfaces/orvex/impl/error/error.h"

namespace ORVEX::Session {

class LostTransaction {
 public:
  explicit LostTransaction(zqtc::allocator& allocator) noexcept : error_(allocator) {}
  LostTransaction(const LostTransaction&) = delete;
  LostTransaction& operator=(const LostTransaction&) = delete;

  // The sessions of a write transaction were lost: `error` is what the
  // request that met the loss reported.
  void lose(const Error& error) noexcept {
    if (lost_) return;
    lost_ = true;
    error_.assign(error);
  }
  // The application ended the transaction (or the connection).
  void forget() noexcept {
    lost_ = false;
    error_.clear();
  }

  bool isLost() const noexcept { return lost_; }
  // The loss's error; empty unless isLost().
  const Error& error() const noexcept { return error_; }

 private:
  bool lost_ = false;
  Error error_;
};

}  // namespace ORVEX::Session
