#include "interfaces/orvex/impl/transactions/transaction_state.h"

#include <cstring>

#include "basisclient/text.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

PrimaryConnectionChoice primaryConnectionChoiceOf(const char* value) noexcept {
  if (value == nullptr) return PrimaryConnectionChoice::ANCHOR;
  if (Basis::strcasecmp(value, "LASTPRIMARY") == 0) return PrimaryConnectionChoice::LAST_PRIMARY;
  if (Basis::strcasecmp(value, "LASTEXECUTE") == 0) return PrimaryConnectionChoice::LAST_EXECUTE;
  return PrimaryConnectionChoice::ANCHOR;
}

// ---- TransactionId ---------------------------------------------------------

TransactionId::~TransactionId() { clear(); }

void TransactionId::assign(const void* bytes, std::uint64_t length, zqtc::allocator& a) {
  if (length > INLINE_CAPACITY) {
    // The new block is filled before the old value goes: the source may lie
    // inside it, and a failed allocation keeps it.
    auto* block = static_cast<unsigned char*>(zqtc::allocator::allocate(a, length));
    std::memcpy(block, bytes, length);
    clear();
    block_ = block;
    blockAllocator_ = &a;
  } else {
    unsigned char copy[INLINE_CAPACITY];
    if (length != 0) std::memcpy(copy, bytes, length);
    clear();
    if (length != 0) std::memcpy(inline_, copy, length);
  }
  length_ = length;
}

void TransactionId::clear() noexcept {
  if (block_ != nullptr) zqtc::allocator::deallocate(*blockAllocator_, block_);
  block_ = nullptr;
  blockAllocator_ = nullptr;
  length_ = 0;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const TransactionId& id) {
  if (id.empty()) return out << "T[NIL]";
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  out << "T[";
  for (std::uint64_t i = 0; i < id.size(); ++i) {
    const unsigned char byte = id.data()[i];
    out << DIGITS[byte >> 4] << DIGITS[byte & 15];
  }
  return out << "]";
}

// ---- Transaction -----------------------------------------------------------

namespace {

[[noreturn]] void raiseTransactionError(int line, const zqtc::error_definition& definition) {
  const zqtc::exception e(__FILE__, line, definition);
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseNotMember(int line, std::int32_t id) {
  zqtc::exception e(__FILE__, line, ERR_ORVEX_CONNECTION_NOT_MEMBER_OF_TRANSACTION());
  e << zqtc::msgarg_int("id", id);
  zqtc::raise_exception(e);
}

bool sqlTraceAtLeast(const TransactionOwner& owner, std::uint32_t level) noexcept {
  return traceLevelOf(owner.getTraceFlags(), TRACE_SHIFT_SQL) >= level;
}

}  // namespace

Transaction::Transaction(zqtc::allocator& allocator, TransactionOwner& owner) noexcept
    : xaJoinCandidates_(allocator),
      writeMembers_(allocator),
      readMembers_(allocator),
      hintRouted_(allocator),
      writeMembersAsOfLastReply_(allocator),
      allocator_(&allocator),
      owner_(&owner) {}

void Transaction::assertPrimary(std::int32_t id) const {
  if (id != primary_)
    raiseTransactionError(__LINE__, ERR_ORVEX_TRANSACTION_STARTED_ON_OTHER_CONNECTION());
}

void Transaction::assertPrimarySet() const {
  if (primary_ == 0) raiseTransactionError(__LINE__, ERR_ORVEX_NO_PRIMARY_CONNECTION_SET());
}

void Transaction::assertNotHintRouted(std::int32_t id) const noexcept {
  if (!isHintRouted(id) || !sqlTraceAtLeast(*owner_, TRACE_LEVEL_FATAL)) return;
  if (zqtc::ostream* out = owner_->getTraceStream()) {
    *out << "INTERNAL ERROR: USING A HINT ROUTED CONNECTION IN A TRANSACTION\n";
  }
}

bool Transaction::isMember(std::int32_t id) const noexcept {
  return isReadMember(id) || isWriteMember(id);
}

void Transaction::assertMember(std::int32_t id) const {
  if (!isMember(id) && !isHintRouted(id)) raiseNotMember(__LINE__, id);
}

void Transaction::assertWriteMember(std::int32_t id) const {
  if (!isWriteMember(id) && !isHintRouted(id)) raiseNotMember(__LINE__, id);
}

void Transaction::moveToWriteMembers(std::int32_t id) {
  // Insert first: when the node cannot be had, the id is still a read
  // member and the record is unchanged.
  writeMembers_.insert(id);
  readMembers_.erase(id);
}

void Transaction::markReadTransaction(std::int32_t id) {
  if (state_ == TransactionState::NONE) {
    assertPrimary(id);
    readMembers_.insert(id);
    assertNotHintRouted(id);
    state_ = TransactionState::READ;
  } else if (!isXAJoinCandidate(id)) {
    assertMember(id);
  }
}

void Transaction::markWriteTransaction(std::int32_t id) {
  assertNotHintRouted(id);
  switch (state_) {
    case TransactionState::NONE:
    case TransactionState::READ:
      assertPrimary(id);
      moveToWriteMembers(id);
      state_ = TransactionState::WRITE;
      break;
    case TransactionState::WRITE:
      if (writeMembers_.size() == 1) {
        assertPrimarySet();
        assertPrimary(id);
      } else {
        assertWriteMember(id);
      }
      break;
  }
}

void Transaction::upgradeToWriteTransaction(std::int32_t id) {
  assertPrimary(id);
  assertNotHintRouted(id);
  moveToWriteMembers(id);
  state_ = TransactionState::WRITE;
}

void Transaction::addReadMember(std::int32_t id) {
  if (state_ == TransactionState::NONE)
    raiseTransactionError(__LINE__, ERR_ORVEX_NO_TRANSACTION_STARTED());
  assertNotHintRouted(id);
  // An id is a member in one role only: a write member keeps writing.
  if (!isWriteMember(id)) readMembers_.insert(id);
}

void Transaction::addXAJoinCandidate(std::int32_t id) {
  if (state_ == TransactionState::NONE)
    raiseTransactionError(__LINE__, ERR_ORVEX_NO_TRANSACTION_STARTED());
  if (xaTransactionId_.empty())
    raiseTransactionError(__LINE__, ERR_ORVEX_NO_XA_TRANSACTION_STARTED());
  xaJoinCandidates_.insert(id);
}

void Transaction::completeXAJoin(std::int32_t id) {
  if (state_ == TransactionState::NONE)
    raiseTransactionError(__LINE__, ERR_ORVEX_NO_TRANSACTION_STARTED());
  if (xaTransactionId_.empty())
    raiseTransactionError(__LINE__, ERR_ORVEX_NO_XA_TRANSACTION_STARTED());
  assertNotHintRouted(id);
  moveToWriteMembers(id);
  xaJoinCandidates_.erase(id);
}

void Transaction::addWriteMemberAsOfLastReply(std::int32_t id) {
  writeMembersAsOfLastReply_.insert(id);
}

void Transaction::addHintRouted(std::int32_t id) { hintRouted_.insert(id); }

void Transaction::setXATransactionId(std::int32_t id, const void* bytes, std::uint64_t length) {
  assertPrimarySet();
  assertPrimary(id);
  xaTransactionId_.assign(bytes, length, *allocator_);
}

void Transaction::end(bool resetPrimary) {
  state_ = TransactionState::NONE;
  xaTransactionId_.clear();
  // Most ends find most of these empty: a clear walks the tree out of line.
  const auto clear = [](IdSet& members) noexcept {
    if (!members.empty()) members.clear();
  };
  clear(writeMembers_);
  clear(xaJoinCandidates_);
  clear(readMembers_);
  clear(writeMembersAsOfLastReply_);
  transactionCounter_.fetch_add(1, std::memory_order_acq_rel);
  commandCounter_ = 0;
  commitRedirection_ = false;

  switch (owner_->getPrimaryConnectionChoice()) {
    case PrimaryConnectionChoice::LAST_PRIMARY:
      break;
    case PrimaryConnectionChoice::LAST_EXECUTE:
      if (const std::int32_t last = owner_->getLastExecuteConnectionId(); last != 0) {
        owner_->updatePrimaryConnection(last);
        break;
      }
      [[fallthrough]];
    case PrimaryConnectionChoice::ANCHOR:
      if (const std::int32_t anchor = owner_->getAnchorConnectionId(); anchor != 0) {
        owner_->updatePrimaryConnection(anchor);
      }
      break;
  }
  if (resetPrimary) primary_ = 0;
}

// ---- The dump --------------------------------------------------------------

namespace {

const char* transactionStateName(TransactionState state) noexcept {
  switch (state) {
    case TransactionState::NONE:
      return "NO TRANSACTION";
    case TransactionState::READ:
      return "READ TRANSACTION";
    case TransactionState::WRITE:
      return "WRITE TRANSACTION";
  }
  return nullptr;
}

void dumpIdSet(zqtc::ostream& out, const char* title, const Transaction::IdSet& ids) {
  out << title << ": [";
  const char* separator = "";
  for (const std::int32_t id : ids) {
    out << separator << id;
    separator = ", ";
  }
  out << "]\n";
}

}  // namespace

zqtc::ostream& operator<<(zqtc::ostream& out, const Transaction& transaction) {
  const TransactionState state = transaction.getState();
  out << "TRANSACTION:\n  STATE: ";
  if (const char* name = transactionStateName(state)) {
    out << name;
  } else {
    out << "INVALID (" << static_cast<std::int32_t>(state) << ")";
  }
  out << "\n  PRIMARY: " << transaction.getPrimaryConnectionId() << "\n";
  if (state != TransactionState::NONE) {
    dumpIdSet(out, "  TRANSACTION MEMBERS (READ)", transaction.getReadMembers());
    dumpIdSet(out, "  TRANSACTION MEMBERS (WRITE)", transaction.getWriteMembers());
    dumpIdSet(out, "  TRANSACTION MEMBERS (WRITE TXN AS OF LAST REPLY) ",
              transaction.getWriteMembersAsOfLastReply());
    dumpIdSet(out, "  HINT ROUTED CONNECTIONS", transaction.getHintRouted());
  }
  return out;
}

}  // namespace ORVEX
