// Making and destroying the statement, result set and replay context
// handles with their storages and records (statement_records.h). Every
// handle a call can be made on is recorded live while it exists, so that a
// call on one its statement has destroyed (by a new execute, its release)
// takes the no-implementation path instead of reaching freed memory.
#include <cstddef>
#include <new>
#include <type_traits>

#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/statement_interface/itab_handles.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

// A block of `T`'s size on `allocator`, or null.
template <class T>
void* blockFor(zqtc::allocator& allocator) noexcept {
  return zqtc::allocator::allocate_no_throw(allocator, sizeof(T));
}

// The offset after `end` at which a `T` may start.
template <class T>
constexpr std::size_t alignedFor(std::size_t end) noexcept {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  return (end + alignof(T) - 1) / alignof(T) * alignof(T);
}

// Where the objects of a handle that share one block sit in it, so that a
// handle costs one allocation on its item's allocator. The first object of
// each block is the one whose address the block is freed by.
//
// A result set: the handle first, then its record and the storages of the
// handle, its row set and its updatable row set.
constexpr std::size_t RESULT_SET_RECORD_AT = alignedFor<ResultSetRecord>(sizeof(ORVEX_ResultSet));
constexpr std::size_t RESULT_SET_STORAGES_AT =
    alignedFor<ResultSetStorage>(RESULT_SET_RECORD_AT + sizeof(ResultSetRecord));
constexpr std::size_t RESULT_SET_BLOCK = RESULT_SET_STORAGES_AT + 3 * sizeof(ResultSetStorage);
// A statement: the handle first, then its storage and its record (and for
// a prepared one the metadata record), then the block of its first result
// set handle, which comes with the statement's allocation and goes with it.
template <class Handle>
constexpr std::size_t STATEMENT_STORAGE_AT = alignedFor<StatementStorage>(sizeof(Handle));
template <class Handle>
constexpr std::size_t STATEMENT_RECORD_AT =
    alignedFor<StatementRecord>(STATEMENT_STORAGE_AT<Handle> + sizeof(StatementStorage));
template <class Handle>
constexpr std::size_t STATEMENT_RECORD_END = STATEMENT_RECORD_AT<Handle> + sizeof(StatementRecord);
constexpr std::size_t PREPARED_METADATA_AT =
    alignedFor<PreparedStatementRecord>(STATEMENT_RECORD_END<ORVEX_PreparedStatement>);
template <class Handle>
constexpr std::size_t STATEMENT_RESULT_SET_AT =
    alignedFor<std::max_align_t>(std::is_same_v<Handle, ORVEX_PreparedStatement>
                                     ? PREPARED_METADATA_AT + sizeof(PreparedStatementRecord)
                                     : STATEMENT_RECORD_END<Handle>);
template <class Handle>
constexpr std::size_t STATEMENT_BLOCK = STATEMENT_RESULT_SET_AT<Handle> + RESULT_SET_BLOCK;

void* blockAt(void* block, std::size_t offset) noexcept {
  return static_cast<unsigned char*>(block) + offset;
}

template <class T>
void destroyOn(zqtc::allocator& allocator, T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  zqtc::allocator::deallocate(allocator, object);
}

}  // namespace

ORVEX_Statement* StatementHandleAccess::makeStatement(ORVEX_Connection& owner,
                                                      Connection& connection,
                                                      Statement& statement) noexcept {
  zqtc::allocator& allocator = statement.itemAllocator();
  void* block = zqtc::allocator::allocate_no_throw(allocator, STATEMENT_BLOCK<ORVEX_Statement>);
  if (block == nullptr) return nullptr;
  auto* storage = ::new (blockAt(block, STATEMENT_STORAGE_AT<ORVEX_Statement>))
      StatementStorage(statement, connection);
  auto* handle = ::new (block) ORVEX_Statement(storage);
  handle->record_ = ::new (blockAt(block, STATEMENT_RECORD_AT<ORVEX_Statement>))
      StatementRecord{{}, &allocator, nullptr, nullptr, false, handle, &owner};
  handle->record_->firstResultSetBlock = blockAt(block, STATEMENT_RESULT_SET_AT<ORVEX_Statement>);
  if (!registerLiveHandle(handle)) {
    destroyStatement(*handle);
    return nullptr;
  }
  return handle;
}

ORVEX_PreparedStatement* StatementHandleAccess::makePreparedStatement(
    ORVEX_Connection& owner, Connection& connection, PreparedStatement& statement) noexcept {
  zqtc::allocator& allocator = statement.itemAllocator();
  void* block =
      zqtc::allocator::allocate_no_throw(allocator, STATEMENT_BLOCK<ORVEX_PreparedStatement>);
  if (block == nullptr) return nullptr;
  auto* storage = ::new (blockAt(block, STATEMENT_STORAGE_AT<ORVEX_PreparedStatement>))
      StatementStorage(statement, connection);
  auto* handle = ::new (block) ORVEX_PreparedStatement(storage);
  handle->record_ = ::new (blockAt(block, STATEMENT_RECORD_AT<ORVEX_PreparedStatement>))
      StatementRecord{{}, &allocator, nullptr, nullptr, true, handle, &owner};
  handle->record_->firstResultSetBlock =
      blockAt(block, STATEMENT_RESULT_SET_AT<ORVEX_PreparedStatement>);
  handle->metadata_ =
      ::new (blockAt(block, PREPARED_METADATA_AT)) PreparedStatementRecord(allocator);
  if (!registerLiveHandles({handle, &handle->metadata_->parameters, &handle->metadata_->columns})) {
    handle->metadata_->~PreparedStatementRecord();
    handle->metadata_ = nullptr;
    handle->record_->~StatementRecord();
    handle->record_ = nullptr;
    storage->~StatementStorage();
    handle->~ORVEX_PreparedStatement();
    zqtc::allocator::deallocate(allocator, block);
    return nullptr;
  }
  return handle;
}

Statement* StatementHandleAccess::destroyStatement(ORVEX_Statement& handle) noexcept {
  auto* storage = static_cast<StatementStorage*>(handle.storage_);
  Statement* statement = storage->item;
  zqtc::allocator& allocator = statement->itemAllocator();
  // The result set handles go first; the statement's own handle is
  // forgotten with the last of them, under one hold of the table.
  if (StatementRecord* record = handle.record_) {
    while (ORVEX_ResultSet* earlier = record->earlier) {
      record->earlier = StatementHandleAccess::record(*earlier)->earlier;
      destroyResultSet(earlier);
    }
    ORVEX_ResultSet* current = record->current;
    record->current = nullptr;
    destroyResultSet(current, &handle);
  } else {
    unregisterLiveHandle(&handle);
  }
  // The storage and the records share the handle's block: they end first,
  // the block goes with the handle.
  const bool prepared = handle.record_ != nullptr && handle.record_->prepared;
  if (StatementRecord* record = handle.record_) {
    destroyReplayContext(*record->allocator, handle.replayContext_);
    record->~StatementRecord();
  }
  storage->~StatementStorage();
  if (prepared) {
    auto& preparedHandle = static_cast<ORVEX_PreparedStatement&>(handle);
    if (PreparedStatementRecord* metadata = preparedHandle.metadata_) {
      ItabHandleAccess::destroyAll(*metadata);
      unregisterLiveHandle(&metadata->parameters);
      unregisterLiveHandle(&metadata->columns);
      metadata->~PreparedStatementRecord();
    }
    preparedHandle.~ORVEX_PreparedStatement();
    zqtc::allocator::deallocate(allocator, &preparedHandle);
    return statement;
  }
  handle.~ORVEX_Statement();
  zqtc::allocator::deallocate(allocator, &handle);
  return statement;
}

ORVEX_ResultSet* StatementHandleAccess::makeResultSet(ORVEX_Statement& owner,
                                                      Connection& connection,
                                                      ResultSet& resultSet) noexcept {
  zqtc::allocator& allocator = resultSet.itemAllocator();
  // The statement's first result set handle takes the block in the
  // statement's own; it is handed out once, so that no later handle gets
  // the address of one destroyed before it.
  StatementRecord* statement = owner.record_;
  const bool inStatementBlock = statement != nullptr && statement->firstResultSetBlock != nullptr;
  void* block = nullptr;
  if (inStatementBlock) {
    block = statement->firstResultSetBlock;
    statement->firstResultSetBlock = nullptr;
  } else {
    block = zqtc::allocator::allocate_no_throw(allocator, RESULT_SET_BLOCK);
    if (block == nullptr) return nullptr;
  }
  auto* storages = static_cast<ResultSetStorage*>(blockAt(block, RESULT_SET_STORAGES_AT));
  auto* storage = ::new (&storages[0]) ResultSetStorage(resultSet, connection);
  auto* rowSetStorage = ::new (&storages[1]) ResultSetStorage(resultSet, connection);
  auto* updatableStorage = ::new (&storages[2]) ResultSetStorage(resultSet, connection);
  auto* handle = ::new (block) ORVEX_ResultSet(storage);
  ResultSetRecord* record = ::new (blockAt(block, RESULT_SET_RECORD_AT))
      ResultSetRecord(owner, allocator, rowSetStorage, updatableStorage);
  record->inStatementBlock = inStatementBlock;
  handle->record_ = record;
  // The row set and metadata handles are recorded as the result set hands
  // them out.
  if (!registerLiveHandle(handle)) {
    endResultSet(handle);
    return nullptr;
  }
  return handle;
}

void StatementHandleAccess::endResultSet(ORVEX_ResultSet* handle) noexcept {
  ResultSetRecord* record = handle->record_;
  zqtc::allocator& allocator = *record->allocator;
  const bool inStatementBlock = record->inStatementBlock;
  static_cast<ResultSetStorage*>(record->updatableRowSet.storage_)->~ResultSetStorage();
  static_cast<ResultSetStorage*>(record->rowSet.storage_)->~ResultSetStorage();
  record->~ResultSetRecord();
  static_cast<ResultSetStorage*>(handle->storage_)->~ResultSetStorage();
  handle->~ORVEX_ResultSet();
  // The block the handle heads; one in the statement's goes with it.
  if (!inStatementBlock) zqtc::allocator::deallocate(allocator, handle);
}

void StatementHandleAccess::destroyResultSet(ORVEX_ResultSet* handle,
                                             const void* alsoGone) noexcept {
  if (handle == nullptr) {
    if (alsoGone != nullptr) unregisterLiveHandle(alsoGone);
    return;
  }
  ResultSetRecord* record = handle->record_;
  unregisterLiveHandles({handle, record->rowSetLive ? &record->rowSet : nullptr,
                         record->updatableRowSetLive ? &record->updatableRowSet : nullptr,
                         record->metadataLive ? &record->metadata : nullptr, alsoGone});
  destroyReplayContext(*record->allocator, handle->replayContext_);
  endResultSet(handle);
}

ORVEX_WorkloadReplayContext* StatementHandleAccess::makeReplayContext(
    zqtc::allocator& allocator, WorkloadReplayContext& context) noexcept {
  void* block = blockFor<ORVEX_WorkloadReplayContext>(allocator);
  return block != nullptr ? ::new (block) ORVEX_WorkloadReplayContext(&context) : nullptr;
}

void StatementHandleAccess::destroyReplayContext(zqtc::allocator& allocator,
                                                 ORVEX_WorkloadReplayContext* handle) noexcept {
  if (handle == nullptr) return;
  handle->~ORVEX_WorkloadReplayContext();
  zqtc::allocator::deallocate(allocator, handle);
}

}  // namespace ORVEX
