// ORVEX::Transaction: the one database transaction of a logical connection,
// which may span several of its physical connections, and
// ORVEX::TransactionId, the byte string that names an open distributed (XA)
// transaction.
//
// Rules this file keeps:
// * Connection ids are 32-bit signed; 0 means none. An id is in at most one
//   of the read members and the write members; while the state is NO the
//   read members, write members and XA join candidates are empty. The state
//   moves NO -> READ -> WRITE and back to NO only through end().
// * Hint-routed connections (opened to the secondary site) never become
//   members and stay known across end().
// * An operation that raises (a zqtc::exception with an ORVEX error
//   definition, or zqtc::bad_alloc) leaves the record as it was.
// * The record is used under its connection's API mutex. The transaction
//   counter is the one field other threads may read without it.
// * The sets and a long transaction id live on the allocator the owner
//   hands in, which must outlive the record.
//
// The library orvex_transactions (interfaces/orvex/impl/transactions/) holds the transaction of a
// logical connection: the transaction record with the transaction actions that replies report, the
// joins of physical connections to it (TransactionOwner, TransactionJoinServices), the XA join.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/set.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

enum class TransactionState : std::int32_t { NONE = 0, READ = 1, WRITE = 2 };

// Which physical connection becomes the primary of the next transaction,
// from the connect property PRIMARYCONNECTION.
enum class PrimaryConnectionChoice : std::int32_t {
  ANCHOR = 1,        // the anchor connection (the default)
  LAST_EXECUTE = 2,  // the connection of the last request
  LAST_PRIMARY = 3,  // the primary stays
};

// The choice a PRIMARYCONNECTION value names, without regard to case
// ("LASTPRIMARY", "LASTEXECUTE"); anything else, or null, is ANCHOR.
PrimaryConnectionChoice primaryConnectionChoiceOf(const char* value) noexcept;

// The bytes of an XA transaction id. Up to INLINE_CAPACITY bytes are held in
// place, a longer value in a block of the allocator it was assigned with,
// which the id remembers and gives the block back to. Empty: no distributed
// transaction is open.
class TransactionId {
 public:
  static constexpr std::size_t INLINE_CAPACITY = 16;

  TransactionId() noexcept = default;
  ~TransactionId();
  TransactionId(const TransactionId&) = delete;
  TransactionId& operator=(const TransactionId&) = delete;

  // Replaces the value by a copy of the `length` bytes at `bytes` (which may
  // lie inside this id's own value). A long value comes from `a`; when it
  // cannot be had zqtc::bad_alloc is raised and the old value stays.
  void assign(const void* bytes, std::uint64_t length, zqtc::allocator& a);
  // Frees the value; the id is empty afterwards.
  void clear() noexcept;

  const unsigned char* data() const noexcept { return block_ != nullptr ? block_ : inline_; }
  std::uint64_t size() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }

 private:
  std::uint64_t length_ = 0;
  unsigned char inline_[INLINE_CAPACITY] = {};
  unsigned char* block_ = nullptr;             // a long value, or null
  zqtc::allocator* blockAllocator_ = nullptr;  // where block_ came from
};

// "T[" + the bytes in upper-case hexadecimal + "]", "T[NIL]" when empty.
zqtc::ostream& operator<<(zqtc::ostream& out, const TransactionId& id);

// What the record needs of its connection.
class TransactionOwner {
 public:
  virtual ~TransactionOwner() = default;
  // The level word of the client trace in force.
  virtual TraceLevelWord getTraceFlags() const noexcept = 0;
  // The calling thread's trace stream, or null (nothing is written then).
  virtual zqtc::ostream* getTraceStream() noexcept = 0;
  // The PRIMARYCONNECTION choice read at connect.
  virtual PrimaryConnectionChoice getPrimaryConnectionChoice() const noexcept = 0;
  // The physical connection of the last request, 0 when none.
  virtual std::int32_t getLastExecuteConnectionId() const noexcept = 0;
  // The anchor's physical connection, 0 when none.
  virtual std::int32_t getAnchorConnectionId() const noexcept = 0;
  // Makes `id` the primary connection (the connection's own bookkeeping,
  // which ends in Transaction::setPrimaryConnectionId).
  virtual void updatePrimaryConnection(std::int32_t id) = 0;

 protected:
  TransactionOwner() = default;
  TransactionOwner(const TransactionOwner&) = default;
  TransactionOwner& operator=(const TransactionOwner&) = default;
};

class Transaction {
 public:
  using IdSet = zqtc::set<std::int32_t>;

  // State NO, no primary, empty sets and id, counters 0. `allocator` and
  // `owner` must outlive the record.
  Transaction(zqtc::allocator& allocator, TransactionOwner& owner) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Checks; each raises the named error (with the raise site) and changes
  // nothing.
  // 200501 when `id` is not the primary.
  void assertPrimary(std::int32_t id) const;
  // 200503 when no primary is set.
  void assertPrimarySet() const;
  // Writes an internal-error trace line when `id` is hint-routed and the
  // SQL trace is on; raises nothing.
  void assertNotHintRouted(std::int32_t id) const noexcept;
  // 200505 (parameter "id") unless `id` is a member or hint-routed.
  void assertMember(std::int32_t id) const;
  // 200505 unless `id` is a write member or hint-routed.
  void assertWriteMember(std::int32_t id) const;

  bool isMember(std::int32_t id) const noexcept;
  bool isReadMember(std::int32_t id) const noexcept { return contains(readMembers_, id); }
  bool isWriteMember(std::int32_t id) const noexcept { return contains(writeMembers_, id); }
  bool isXAJoinCandidate(std::int32_t id) const noexcept { return contains(xaJoinCandidates_, id); }
  bool isHintRouted(std::int32_t id) const noexcept { return contains(hintRouted_, id); }
  bool isWriteMemberAsOfLastReply(std::int32_t id) const noexcept {
    return contains(writeMembersAsOfLastReply_, id);
  }

  // A reply of physical connection `id` reports a read transaction.
  void markReadTransaction(std::int32_t id);
  // A reply of `id` reports a write transaction.
  void markWriteTransaction(std::int32_t id);
  // The primary `id` runs a write command inside a read transaction.
  void upgradeToWriteTransaction(std::int32_t id);
  // Adds `id` to the read members (200502 in state NO). A write member
  // stays a write member.
  void addReadMember(std::int32_t id);
  // `id` joins the XA transaction with its next statement (200502 in state
  // NO, 200504 without XA transaction id).
  void addXAJoinCandidate(std::int32_t id);
  // The server joined `id` to the XA transaction: it becomes a write
  // member (errors as addXAJoinCandidate).
  void completeXAJoin(std::int32_t id);
  void clearXAJoinCandidates() noexcept { xaJoinCandidates_.clear(); }
  void addWriteMemberAsOfLastReply(std::int32_t id);
  // `id` was opened to the secondary site.
  void addHintRouted(std::int32_t id);
  // The XA transaction id, set on the primary `id` (200503 without
  // primary, 200501 for another id).
  void setXATransactionId(std::int32_t id, const void* bytes, std::uint64_t length);

  // Ends the transaction: state NO, id and members cleared, counter
  // advanced, the primary of the next transaction chosen; with
  // `resetPrimary` the primary is 0 afterwards.
  void end(bool resetPrimary);

  TransactionState getState() const noexcept { return state_; }
  std::int32_t getPrimaryConnectionId() const noexcept { return primary_; }
  void setPrimaryConnectionId(std::int32_t id) noexcept { primary_ = id; }
  const TransactionId& getXATransactionId() const noexcept { return xaTransactionId_; }
  const IdSet& getReadMembers() const noexcept { return readMembers_; }
  const IdSet& getWriteMembers() const noexcept { return writeMembers_; }
  const IdSet& getXAJoinCandidates() const noexcept { return xaJoinCandidates_; }
  const IdSet& getHintRouted() const noexcept { return hintRouted_; }
  const IdSet& getWriteMembersAsOfLastReply() const noexcept { return writeMembersAsOfLastReply_; }
  // Read by any thread without the API mutex.
  std::uint64_t getTransactionCounter() const noexcept {
    return transactionCounter_.load(std::memory_order_acquire);
  }
  std::uint32_t getCommandCounter() const noexcept { return commandCounter_; }
  void setCommandCounter(std::uint32_t value) noexcept { commandCounter_ = value; }
  bool isCommitRedirected() const noexcept { return commitRedirection_; }
  void setCommitRedirected(bool value) noexcept { commitRedirection_ = value; }
  TransactionOwner& getOwner() const noexcept { return *owner_; }

 private:
  static bool contains(const IdSet& set, std::int32_t id) noexcept { return set.contains(id); }
  // Moves `id` from the read members (if there) to the write members.
  void moveToWriteMembers(std::int32_t id);

  TransactionState state_ = TransactionState::NONE;
  std::int32_t primary_ = 0;
  IdSet xaJoinCandidates_;
  IdSet writeMembers_;
  IdSet readMembers_;
  IdSet hintRouted_;
  IdSet writeMembersAsOfLastReply_;
  TransactionId xaTransactionId_;
  std::atomic<std::uint64_t> transactionCounter_{0};
  std::uint32_t commandCounter_ = 0;
  bool commitRedirection_ = false;
  zqtc::allocator* allocator_;
  TransactionOwner* owner_;
};

// The trace dump of the record, one item a line (see transaction_state.cpp).
zqtc::ostream& operator<<(zqtc::ostream& out, const Transaction& transaction);

}  // namespace ORVEX
