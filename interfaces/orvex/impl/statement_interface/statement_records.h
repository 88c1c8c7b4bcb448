// What the statement and result handles hold, on their implementation
// item's allocator (a handle's storages and records share one block, a
// statement's with the block of its first result set handle): the storage
// that ties a handle to its item (and to the connection whose API mutex
// guards it), the statement record (the entry of its connection's
// statement registry, holding the result set handles of the execution)
// and the result-set record (the embedded row set, updatable row set and
// metadata handles, and the link to the earlier result set handle of the
// same statement).
//
// Ownership: a statement handle owns its record, its result set handles
// and its replay context handle; a result set handle owns its record and
// its replay context handle. No storage destroys its item: statements are
// given back to their connection, result sets belong to their statement.
#pragma once

#include "interfaces/orvex/impl/interface/connection_storage.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/orvex_parameter_metadata.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_result_set_metadata.h"
#include "interfaces/orvex/orvex_statement.h"

namespace ORVEX {

// The storage of an item that lives on a connection: the item, and the
// interface connection whose API mutex its calls hold.
template <class Item>
struct ItemStorage : ConnectionItemStorage {
  ItemStorage(Item& i, Connection& c) noexcept : item(&i), connection(&c) {}
  bool hasItem() const noexcept override { return item != nullptr; }
  Error& applicationCheckError() noexcept override { return item->checkItemErrors(); }
  void clearItemError() noexcept override { item->clearItemErrors(); }

  Item* item;              // not owned; never null
  Connection* connection;  // not owned; outlives the item
};

struct StatementStorage final : ItemStorage<Statement> {
  using ItemStorage::ItemStorage;
};

struct ResultSetStorage final : ItemStorage<ResultSet> {
  using ItemStorage::ItemStorage;
};

struct StatementRecord {
  StatementRecordLink links;  // the connection's registry; first member
  zqtc::allocator* allocator;
  ORVEX_ResultSet* current = nullptr;  // owned; null when none
  ORVEX_ResultSet* earlier = nullptr;  // owned; the head of the chain of earlier ones
  bool prepared = false;
  ORVEX_Statement* owner;            // the handle that owns the record
  ORVEX_Connection* connectionHandle;  // the handle that made the statement
  // The block for the statement's first result set handle, in the
  // statement handle's own block; null once handed out (to one result set
  // handle only, never again after that handle ends).
  void* firstResultSetBlock = nullptr;
};

// The metadata record of a prepared statement handle: its two metadata
// handles, filled when the application asks for them.
struct PreparedStatementRecord {
  explicit PreparedStatementRecord(zqtc::allocator& a) noexcept : allocator(&a) {}

  zqtc::allocator* allocator;
  ORVEX_ParameterMetaData parameters;
  ORVEX_ResultSetMetaData columns;
  // The internal-table handles (itab_handles.h); owned, null when none.
  ORVEX_ItabWriter* itabWriter = nullptr;
  ORVEX_ItabReader* itabReader = nullptr;
};

struct ResultSetRecord {
  ResultSetRecord(ORVEX_Statement& o, zqtc::allocator& a, ResultSetStorage* rowSetStorage,
                  ResultSetStorage* updatableStorage) noexcept
      : owner(&o), allocator(&a), rowSet(rowSetStorage), updatableRowSet(updatableStorage) {}

  ORVEX_Statement* owner;
  zqtc::allocator* allocator;
  ORVEX_RowSet rowSet;                    // its storage owned
  ORVEX_UpdatableRowSet updatableRowSet;  // its storage owned
  ORVEX_ResultSetMetaData metadata;       // filled by getResultSetMetaData
  ORVEX_ResultSet* earlier = nullptr;     // the next earlier result set handle
  // Which of the three handles above is recorded live: each from the
  // first time the result set hands it out (StatementHandleAccess::handOut)
  // until the result set handle ends.
  bool rowSetLive = false;
  bool updatableRowSetLive = false;
  bool metadataLive = false;
  // The handle's block is the owning statement handle's (not freed with
  // the handle).
  bool inStatementBlock = false;
};

// What the handle bodies reach of each other's private parts: making and
// destroying handles. Every function is noexcept; the makers return null
// (nothing left allocated) when memory runs out.
struct StatementHandleAccess {
  // A live statement handle over `statement` with its storage and record.
  static ORVEX_Statement* makeStatement(ORVEX_Connection& owner, Connection& connection,
                                        Statement& statement) noexcept;
  // A live prepared statement handle over `statement`, with its metadata
  // record.
  static ORVEX_PreparedStatement* makePreparedStatement(ORVEX_Connection& owner,
                                                        Connection& connection,
                                                        PreparedStatement& statement) noexcept;
  // Destroys the handle (a prepared one with its metadata record) and frees
  // it; returns its statement.
  static Statement* destroyStatement(ORVEX_Statement& handle) noexcept;
  static PreparedStatementRecord* metadata(ORVEX_PreparedStatement& handle) noexcept {
    return handle.metadata_;
  }
  static StatementRecord* record(ORVEX_Statement& handle) noexcept { return handle.record_; }

  // A live result set handle over `resultSet` owned by `owner`.
  static ORVEX_ResultSet* makeResultSet(ORVEX_Statement& owner, Connection& connection,
                                        ResultSet& resultSet) noexcept;
  // Destroys `handle` (may be null) with the handles it holds; `alsoGone`
  // (may be null) is forgotten as live with them, under the same hold.
  static void destroyResultSet(ORVEX_ResultSet* handle, const void* alsoGone = nullptr) noexcept;
  // `handle`, one of the three handles of `record`, recorded live if it is
  // not yet (`live` its flag there); null when there is no memory for the
  // record.
  template <class Handle>
  static Handle* handOut(Handle& handle, bool& live) noexcept {
    if (!live) live = registerLiveHandle(&handle);
    return live ? &handle : nullptr;
  }
  // Ends the objects of the handle's block and frees it (no unregistering).
  static void endResultSet(ORVEX_ResultSet* handle) noexcept;
  static ResultSetRecord* record(ORVEX_ResultSet& handle) noexcept { return handle.record_; }

  // A replay context handle over `context` on `allocator`; null without
  // memory.
  static ORVEX_WorkloadReplayContext* makeReplayContext(zqtc::allocator& allocator,
                                                        WorkloadReplayContext& context) noexcept;
  static void destroyReplayContext(zqtc::allocator& allocator,
                                   ORVEX_WorkloadReplayContext* handle) noexcept;

  // Points the metadata handle at `metadata`.
  static void fill(ORVEX_ResultSetMetaData& handle, ResultSetMetaData* metadata,
                   Connection* connection) noexcept {
    handle.metadata_ = metadata;
    handle.connection_ = connection;
  }
  static void fill(ORVEX_ParameterMetaData& handle, ParameterMetaData* metadata,
                   Connection* connection) noexcept {
    handle.metadata_ = metadata;
    handle.connection_ = connection;
  }
};

}  // namespace ORVEX
