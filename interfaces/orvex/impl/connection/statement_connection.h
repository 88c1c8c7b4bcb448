// ORVEX::Session::StatementConnection: the logical connection as its
// statements, prepared statements, result sets and LOBs see it. They reach
// their connection through this interface alone and never include
// connection.h: the logical connection implements it by forwarding to its
// own operations, and tests of the layers above use the recording double
// of testing/recording_statement_connection.h.
//
// Rules the implementations keep:
// * Every operation runs on the thread of the application's current call
//   on the connection or on one of its items, under the connection's API
//   mutex; none takes that mutex itself. The exported statement list has a
//   mutex of its own (exported_statement_list.h).
// * Connection ids are signed 32-bit; 0 means none, and as the id of a
//   round trip it means the primary physical connection.
// * An operation that takes an error object records its reason there; the
//   request path also leaves a copy of a failed transfer's error in the
//   connection's own list (error()).
// * Only the operations not marked noexcept may raise: what the
//   transaction record raises (an invalid transaction state) and
//   zqtc::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/connection_routing.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/kept_columns.h"
#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/connection/parse_info_cache.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_requests.h"
#include "interfaces/orvex/impl/connection/statement_routing.h"
#include "interfaces/orvex/impl/connection/statement_settings_view.h"
#include "interfaces/orvex/impl/connection/transaction_view.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
class ClientInfo;
class ConnectionItem;
class EncodedString;
class Error;
class PacketConnection;
class ReplyPacket;
class RequestPacket;
class TraceRuntime;
}  // namespace ORVEX

namespace ORVEX::Session {

// The roles statements use: the requests (statement_requests.h), the
// transaction (transaction_view.h), the choice of the physical connection
// (connection_routing.h) and the settings they read
// (statement_settings_view.h); this class adds what binds an item to its
// connection.
class StatementConnection : public StatementRequests,
                            public TransactionView,
                            public ConnectionRouting,
                            public StatementSettingsView {
 public:
  ~StatementConnection() override = default;

  // ---- What an item of the connection is bound to ----

  // Statements, result sets and everything they own live on it; it
  // outlives them.
  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // The connection's own error list and the item its runtime errors name
  // (statement creation reports there).
  virtual Error& error() noexcept = 0;
  virtual const ConnectionItem& errorItem() const noexcept = 0;
  // The runtime requests are traced through (may be null) and the
  // connection's category trace, whose address names the connection in an
  // item's trace lines.
  virtual TraceRuntime* traceRuntime() noexcept = 0;
  virtual ConnectionTrace connectionTrace() const noexcept = 0;

  // ---- Kept-alive LOBs (server_object_release.h) ----

  // The LOB layer's store of the LOBs kept alive on the connection; null
  // until the first is kept alive. The connection owns the store it is
  // given (made on its allocator) and destroys it at its end.
  virtual KeepAliveLOBStore* keepAliveLOBStore() noexcept { return nullptr; }
  virtual void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept { (void)store; }
  // The next keep-alive index (an atomic count; the first is 1).
  virtual std::int64_t nextLOBIndex() noexcept { return 0; }
  // One more kept-alive LOB of cursor `id`, under the internal mutex.
  // Raises zqtc::bad_alloc.
  virtual void registerKeepAliveCursor(const ResultSetId& id) { (void)id; }
  // Closes the kept-alive LOB `lob` (its read LOB and handle removed, its
  // cursor dropped when it was the last of a closed result set). 1 when
  // the store does not hold it.
  virtual ORVEX_Retcode closeKeepAliveLOB(const void* lob) noexcept {
    (void)lob;
    return ORVEX_NOT_OK;
  }

  // ---- Statements on the connection ----

  // The next value of the connection's cursor counter (first 1): the
  // number of a new statement's default cursor name.
  virtual std::uint32_t nextCursorNumber() noexcept = 0;
  // The default cursor name of number `number`: "SQLCURS_" and the number,
  // in ASCII. Raises zqtc::bad_alloc (never into a string with room for
  // 19 bytes of its own).
  static void defaultCursorName(std::uint32_t number, EncodedString& name);
  // "SQLCURS_" and the next value of the connection's cursor counter.
  void initStatementCursorName(EncodedString& cursorName) {
    defaultCursorName(nextCursorNumber(), cursorName);
  }
  // False only for a cursor of holdability 21 (held over neither commit
  // nor rollback) opened in another transaction than the current one.
  virtual bool isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                                std::uint64_t transactionNumber) const noexcept = 0;
  // True when direct executions are routed like prepared statements.
  virtual bool isRouteDirectExecute() const = 0;
  // The statements the application holds (not owned; one is unregistered
  // before it is destroyed): rollback, reconnect and the profile
  // collection reach them. Registering raises zqtc::bad_alloc.
  virtual void registerExportedStatement(ConnectionStatement& statement) = 0;
  virtual void unregisterExportedStatement(ConnectionStatement& statement) noexcept = 0;
  // The objects whose block the connection keeps when one ends, for the
  // next one (kept_block.h). Not the exported handles: an application may
  // still hold the address of one it released, which must not lead to the
  // next one.
  enum class ItemBlock { STATEMENT, RESULT_SET };
  // A block of `size` bytes of the connection's allocator for an object of
  // `kind`: the one kept from the last such object, else a new one; null
  // without memory. It goes back through giveItemBlock.
  virtual void* takeItemBlock(ItemBlock kind, std::size_t size) noexcept {
    (void)kind;
    return zqtc::allocator::allocate_no_throw(getAllocator(), size);
  }
  // Takes back `block` (of takeItemBlock with `kind` and `size`; null
  // allowed) once its object has ended.
  virtual void giveItemBlock(ItemBlock kind, void* block, std::size_t size) noexcept {
    (void)kind, (void)size;
    zqtc::allocator::deallocate(getAllocator(), block);
  }
  // Adds a statement's profile counters into the connection's, as its
  // release does (foldStatementCounters: counters 28 and 29 stay out, the
  // statement's become 0).
  virtual void collectStatementCounters(StatementCounters& statement) noexcept = 0;

  // ---- Caches, client information and client-side encryption ----

  // The parse informations of the connection's prepared statements.
  virtual ParseInfoCache& parseInfoCache() noexcept = 0;
  // The column translators kept from a finished result (kept_columns.h),
  // still the connection's; null while none are kept.
  virtual KeptColumns* keptColumns() noexcept { return nullptr; }
  // The kept translators, the caller's from here on (null: none).
  virtual KeptColumns* releaseKeptColumns() noexcept { return nullptr; }
  // Keeps `columns` (the connection's from here on) in place of what was
  // kept before, which is destroyed; a connection that keeps none, or one
  // being destroyed, destroys `columns` at once.
  virtual void keepColumns(KeptColumns& columns) noexcept { columns.destroy(); }
  // The connection's client information (FORCE_ROUTE_TO_SITE,
  // TEST_ALL_ORVEX_PCONN); its errors are not touched.
  virtual ClientInfo& clientInformation() noexcept = 0;
  // The key ids the last key operation of client-side encryption affects,
  // filled by the reply options of the statement that asked for it.
  virtual zqtc::vector<ClientEncryptionKeyId>& affectedKeyIds() noexcept = 0;
  // Carries out the key operation `request` (client_key_administration.h)
  // for the statement `item`, whose errors go to `error`: 0, or the
  // operation's failure with its errors there.
  virtual ORVEX_Retcode administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                                       const ConnectionItem& item,
                                                       Error& error) noexcept = 0;
  // The column cipher of a parameter or a result column (`use`) encrypted
  // on the client with the column key of `keyId`
  // (16 bytes) under the extension flag `flag` (bit 0x02: random
  // encryption, else deterministic); null with the reason on `error`. A
  // connection without key administration gives null and records nothing.
  virtual ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t* keyId,
                                                         std::uint8_t flag,
                                                         ClientEncryption::CipherUse use,
                                                         const ConnectionItem& item,
                                                         Error& error) noexcept {
    (void)keyId, (void)flag, (void)use, (void)item, (void)error;
    return nullptr;
  }

 protected:
  StatementConnection() = default;
  StatementConnection(const StatementConnection&) = default;
  StatementConnection& operator=(const StatementConnection&) = default;
};

}  // namespace ORVEX::Session
