// Making and destroying the statement, result set and replay context
// handles with their storages and records (statement_records.h). Every
// handle a call can be made on is recorded live while it exists, so that a
// call on one its statement has destroyed (by a new execute, its release)
// takes the no-implementation path instead of reaching freed memory.
#include <new>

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

template <class T>
void destroyOn(zqtc::allocator& allocator, T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  zqtc::allocator::deallocate(allocator, object);
}

// Registers every handle of `handles`; on a failure unregisters those
// registered and returns false.
bool registerAll(std::initializer_list<const void*> handles) noexcept {
  for (const void* const* at = handles.begin(); at != handles.end(); ++at) {
    if (registerLiveHandle(*at)) continue;
    for (const void* const* done = handles.begin(); done != at; ++done) unregisterLiveHandle(*done);
    return false;
  }
  return true;
}

}  // namespace

ORVEX_Statement* StatementHandleAccess::makeStatement(ORVEX_Connection& owner,
                                                      Connection& connection,
                                                      Statement& statement) noexcept {
  zqtc::allocator& allocator = statement.itemAllocator();
  void* storageBlock = blockFor<StatementStorage>(allocator);
  void* handleBlock = blockFor<ORVEX_Statement>(connection.getAllocator());
  void* recordBlock = blockFor<StatementRecord>(allocator);
  if (storageBlock == nullptr || handleBlock == nullptr || recordBlock == nullptr) {
    if (storageBlock != nullptr) zqtc::allocator::deallocate(allocator, storageBlock);
    if (handleBlock != nullptr) zqtc::allocator::deallocate(connection.getAllocator(), handleBlock);
    if (recordBlock != nullptr) zqtc::allocator::deallocate(allocator, recordBlock);
    return nullptr;
  }
  auto* storage = ::new (storageBlock) StatementStorage(statement, connection);
  auto* handle = ::new (handleBlock) ORVEX_Statement(storage);
  handle->record_ = ::new (recordBlock) StatementRecord{{}, &allocator, nullptr, nullptr, false,
                                                        handle, &owner};
  if (!registerLiveHandle(handle)) {
    destroyStatement(*handle);
    return nullptr;
  }
  return handle;
}

ORVEX_PreparedStatement* StatementHandleAccess::makePreparedStatement(
    ORVEX_Connection& owner, Connection& connection, PreparedStatement& statement) noexcept {
  zqtc::allocator& allocator = statement.itemAllocator();
  void* storageBlock = blockFor<StatementStorage>(allocator);
  void* handleBlock = blockFor<ORVEX_PreparedStatement>(connection.getAllocator());
  void* recordBlock = blockFor<StatementRecord>(allocator);
  void* metadataBlock = blockFor<PreparedStatementRecord>(allocator);
  if (storageBlock == nullptr || handleBlock == nullptr || recordBlock == nullptr ||
      metadataBlock == nullptr) {
    if (storageBlock != nullptr) zqtc::allocator::deallocate(allocator, storageBlock);
    if (handleBlock != nullptr) zqtc::allocator::deallocate(connection.getAllocator(), handleBlock);
    if (recordBlock != nullptr) zqtc::allocator::deallocate(allocator, recordBlock);
    if (metadataBlock != nullptr) zqtc::allocator::deallocate(allocator, metadataBlock);
    return nullptr;
  }
  auto* storage = ::new (storageBlock) StatementStorage(statement, connection);
  auto* handle = ::new (handleBlock) ORVEX_PreparedStatement(storage);
  handle->record_ = ::new (recordBlock) StatementRecord{{}, &allocator, nullptr, nullptr, true,
                                                        handle, &owner};
  handle->metadata_ = ::new (metadataBlock) PreparedStatementRecord(allocator);
  if (!registerAll({handle, &handle->metadata_->parameters, &handle->metadata_->columns})) {
    destroyOn(allocator, handle->metadata_);
    handle->metadata_ = nullptr;
    destroyOn(allocator, handle->record_);
    handle->record_ = nullptr;
    destroyOn(allocator, storage);
    handle->~ORVEX_PreparedStatement();
    zqtc::allocator::deallocate(connection.getAllocator(), handle);
    return nullptr;
  }
  return handle;
}

Statement* StatementHandleAccess::destroyStatement(ORVEX_Statement& handle) noexcept {
  auto* storage = static_cast<StatementStorage*>(handle.storage_);
  Statement* statement = storage->item;
  Connection& connection = *storage->connection;
  // The result set handles go while the statement handle is still live (its
  // clearResultSet refuses a handle that is not).
  if (handle.record_ != nullptr) handle.clearResultSet();
  unregisterLiveHandle(&handle);
  const bool prepared = handle.record_ != nullptr && handle.record_->prepared;
  if (StatementRecord* record = handle.record_) {
    destroyReplayContext(*record->allocator, handle.replayContext_);
    destroyOn(*record->allocator, record);
  }
  if (prepared) {
    auto& preparedHandle = static_cast<ORVEX_PreparedStatement&>(handle);
    if (PreparedStatementRecord* metadata = preparedHandle.metadata_) {
      ItabHandleAccess::destroyAll(*metadata);
      unregisterLiveHandle(&metadata->parameters);
      unregisterLiveHandle(&metadata->columns);
      destroyOn(*metadata->allocator, metadata);
    }
    destroyOn(statement->itemAllocator(), storage);
    preparedHandle.~ORVEX_PreparedStatement();
    zqtc::allocator::deallocate(connection.getAllocator(), &preparedHandle);
    return statement;
  }
  destroyOn(statement->itemAllocator(), storage);
  handle.~ORVEX_Statement();
  zqtc::allocator::deallocate(connection.getAllocator(), &handle);
  return statement;
}

ORVEX_ResultSet* StatementHandleAccess::makeResultSet(ORVEX_Statement& owner,
                                                      Connection& connection,
                                                      ResultSet& resultSet) noexcept {
  zqtc::allocator& allocator = resultSet.itemAllocator();
  void* blocks[] = {blockFor<ResultSetStorage>(allocator), blockFor<ResultSetStorage>(allocator),
                    blockFor<ResultSetStorage>(allocator), blockFor<ORVEX_ResultSet>(allocator),
                    blockFor<ResultSetRecord>(allocator)};
  for (void* block : blocks) {
    if (block != nullptr) continue;
    for (void* b : blocks) {
      if (b != nullptr) zqtc::allocator::deallocate(allocator, b);
    }
    return nullptr;
  }
  auto* storage = ::new (blocks[0]) ResultSetStorage(resultSet, connection);
  auto* rowSetStorage = ::new (blocks[1]) ResultSetStorage(resultSet, connection);
  auto* updatableStorage = ::new (blocks[2]) ResultSetStorage(resultSet, connection);
  auto* handle = ::new (blocks[3]) ORVEX_ResultSet(storage);
  ResultSetRecord* record =
      ::new (blocks[4]) ResultSetRecord(owner, allocator, rowSetStorage, updatableStorage);
  handle->record_ = record;
  if (!registerAll({handle, &record->rowSet, &record->updatableRowSet, &record->metadata})) {
    handle->record_ = nullptr;
    destroyOn(allocator, record);
    destroyOn(allocator, updatableStorage);
    destroyOn(allocator, rowSetStorage);
    destroyOn(allocator, storage);
    handle->~ORVEX_ResultSet();
    zqtc::allocator::deallocate(allocator, handle);
    return nullptr;
  }
  return handle;
}

void StatementHandleAccess::destroyResultSet(ORVEX_ResultSet* handle) noexcept {
  if (handle == nullptr) return;
  ResultSetRecord* record = handle->record_;
  unregisterLiveHandle(handle);
  unregisterLiveHandle(&record->rowSet);
  unregisterLiveHandle(&record->updatableRowSet);
  unregisterLiveHandle(&record->metadata);
  zqtc::allocator& allocator = *record->allocator;
  destroyReplayContext(allocator, handle->replayContext_);
  destroyOn(allocator, static_cast<ResultSetStorage*>(record->updatableRowSet.storage_));
  destroyOn(allocator, static_cast<ResultSetStorage*>(record->rowSet.storage_));
  destroyOn(allocator, record);
  destroyOn(allocator, static_cast<ResultSetStorage*>(handle->storage_));
  handle->~ORVEX_ResultSet();
  zqtc::allocator::deallocate(allocator, handle);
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
