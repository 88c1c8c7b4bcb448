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

#include <cstdint>
#include <span>

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/connection/parse_info_cache.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_routing.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"

namespace zqtc {
class allocator;
}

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

class StatementConnection {
 public:
  virtual ~StatementConnection() = default;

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

  // ---- Requests ----

  // The connection request segments are started on
  // (RequestPacket::addSegment); it also tells what the server's connect
  // options said (query time-outs) and the command encoding (CESU8SQL).
  virtual PacketConnection& packetConnection() noexcept = 0;
  // Gives `packet` a buffer of `size` bytes (0: the packet size): 0, or 1
  // with the packet left without buffer and the reason on `error` (runtime
  // error 211 beyond the packet size limit).
  virtual std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                        std::uint64_t size) noexcept = 0;
  // The packet size of the connection's physical connections (the
  // anchor's), 1,048,576 while there is none.
  virtual std::uint64_t packetSize() const noexcept = 0;
  // One round trip on physical connection `connectionId`: send, receive and
  // the common reply step; the reply in `reply`, errors in `error`.
  // An outstanding prefetch takes its reply in first (below).
  // `allowedWhileReconnecting` lets it run during a reconnect,
  // `fallbackAllowed` lets a failed transfer fall back to the primary.
  virtual ORVEX_Retcode sqlaexecute(std::int32_t connectionId, RequestPacket& request,
                                    ReplyPacket& reply, const std::uint32_t& flags, Error& error,
                                    bool allowedWhileReconnecting,
                                    bool fallbackAllowed) noexcept = 0;
  // The send now, receive later form (prefetch, batch streams): sqlasend
  // leaves the physical connection busy until sqlareceive on the same
  // `connectionId` (never 0: runtime error 5) took the reply of the request
  // of `messageType`.
  virtual ORVEX_Retcode sqlasend(std::int32_t connectionId, RequestPacket& request,
                                 const std::uint32_t& flags, Error& error) noexcept = 0;
  virtual ORVEX_Retcode sqlareceive(std::int32_t connectionId, RequestPacket& request,
                                    ReplyPacket& reply, const std::uint32_t& flags,
                                    std::uint8_t messageType, bool autoCommit,
                                    Error& error) noexcept = 0;
  // True when the last failed transfer failed in its receive (the request
  // had been sent).
  virtual bool lastFailureWasReceive() const noexcept = 0;
  // Whether a statement may send its request again on the reconnected
  // session: not on a server of the old reconnect behaviour when the
  // isolation is repeatable read or stronger or the failed request had
  // been sent.
  virtual bool allowsStatementRetry() const noexcept = 0;
  // The result set's FETCH whose reply is outstanding on the connection
  // (outstanding_prefetch.h; not owned, null: none). Both the send of
  // sqlaexecute and sqlasend and the choice or join of a physical
  // connection let it take its reply in first.
  virtual void setOutstandingPrefetch(OutstandingPrefetch* prefetch) noexcept = 0;
  virtual OutstandingPrefetch* outstandingPrefetch() const noexcept = 0;

  // ---- The transaction ----

  // The physical connection to send on for `connectionId`, joined to the
  // current transaction (`isForWriteCommand`: a write command); 0 with the
  // reason in `error`.
  virtual std::int32_t joinToCurrentTransaction(std::int32_t connectionId, bool isForWriteCommand,
                                                Error& error) = 0;
  // The transaction's primary connection, chosen first (the first usable
  // one) when no transaction runs and none is set; 0 while there is none.
  virtual std::int32_t primaryConnectionForStatement() = 0;
  // The counter of the connection's transaction: a statement records it
  // with each command, its result sets compare it.
  virtual std::uint64_t currentTransactionNumber() const noexcept = 0;
  // 0 no transaction, 1 read transaction, 2 write transaction.
  virtual int getTransactionStatus() const = 0;
  // 1 read committed, 2 repeatable read, 3 serializable (0 allowed).
  virtual int getTransactionIsolation() const = 0;
  // Rolls the current transaction back (one ROLLBACK request).
  virtual ORVEX_Retcode rollback() = 0;
  // Commits it (one COMMIT request); the outcome in the connection's own
  // errors.
  virtual ORVEX_Retcode commit() = 0;
  // What the key operations of client-side encryption switch off and back
  // on around their own SQL: auto-commit (the connect property AUTOCOMMIT
  // is left as it stands), the auto-commit of DDL statements (on every
  // open session; the flag follows on success) and the isolation level (on
  // every open session, not remembered in the connect properties).
  virtual void setAutoCommitForKeyAdministration(bool on) noexcept = 0;
  virtual bool isDDLAutocommit() const noexcept = 0;
  virtual ORVEX_Retcode setDDLAutocommit(bool on) noexcept = 0;
  virtual ORVEX_Retcode setIsolationLevelForKeyAdministration(int level) noexcept = 0;
  // After a reply of function code 1 (DDL), 11 (commit), 12 (rollback);
  // a rollback also runs the rollback hook of every exported statement.
  virtual void onDDL() noexcept = 0;
  virtual void onCommit() noexcept = 0;
  virtual void onRollback() noexcept = 0;

  // ---- The implicit distributed transaction of prepared executions ----

  // The implicit XA state: none, active while a prepared execution runs in
  // implicit XA mode, joining while it runs on an XA join candidate.
  static constexpr std::int32_t IMPLICIT_XA_NONE = 0;
  static constexpr std::int32_t IMPLICIT_XA_ACTIVE = 1;
  static constexpr std::int32_t IMPLICIT_XA_JOINING = 2;
  virtual std::int32_t implicitXAState() const noexcept = 0;
  virtual void setImplicitXAState(std::int32_t state) noexcept = 0;
  // True when the server opens implicit distributed transactions for the
  // executions: it supports implicit XA sessions, auto-commit is off and
  // DDL auto-commit or the implicit XA join on prepare is on.
  virtual bool isImplicitXAMode() const noexcept = 0;
  // Whether physical connection `connectionId` waits to join the
  // distributed transaction with its next statement, and the end of every
  // such wait (after each prepared execution).
  virtual bool isXAJoinCandidate(std::int32_t connectionId) const noexcept = 0;
  virtual void clearXAJoinCandidates() noexcept = 0;
  // The bytes of the open distributed transaction's id (empty: none).
  virtual std::span<const unsigned char> xaTransactionId() const noexcept = 0;

  // ---- The choice of the physical connection (statement_routing.h) ----

  virtual std::int32_t selectPhysicalConnection(StatementLocations locations,
                                                std::uint32_t& locationIndex, bool isUpdateCommand,
                                                Error& error) = 0;
  virtual std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool isUpdateCommand,
                                                Error& error) = 0;
  virtual bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations,
                                         bool isUpdateCommand, Error& error) = 0;
  // The site type the current topology gives site `siteId` (SITE_TYPE_NONE
  // when it names none): what a location of a statement's partitions is.
  virtual SiteType siteTypeOfSite(std::uint8_t siteId) const noexcept {
    (void)siteId;
    return SITE_TYPE_NONE;
  }
  virtual std::int32_t getOrUpdatePrimaryConnection(std::int32_t failedId, Error& error) = 0;
  virtual std::int32_t selectPhysicalConnectionForceRouted(Error& error, std::uint8_t siteId) = 0;
  // Sets the isolation level again on every physical connection (two or
  // more): 0, or the first failure's code with its errors in `target`.
  virtual ORVEX_Retcode testAllPhysicalConnections(Error& target) noexcept = 0;

  // ---- Server cursors and statements (server_object_release.h) ----

  // CLOSERESULTSET for `id` (left to the last kept-alive LOB of the
  // cursor, when there is one): 0 or 1 with the request's errors in
  // `error`.
  virtual ORVEX_Retcode closeCursor(const ResultSetId& id, Error& error) noexcept = 0;
  // Drops the server's statement `id`; leaves no error.
  virtual void dropStatement(const StatementId& id) noexcept = 0;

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

  // "SQLCURS_" and the next value of the connection's cursor counter
  // (first 1). Raises zqtc::bad_alloc.
  virtual void initStatementCursorName(EncodedString& cursorName) = 0;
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
  // Adds a statement's profile counters into the connection's, as its
  // release does (foldStatementCounters: counters 28 and 29 stay out, the
  // statement's become 0).
  virtual void collectStatementCounters(StatementCounters& statement) noexcept = 0;

  // ---- Caches, client information and client-side encryption ----

  // The parse informations of the connection's prepared statements.
  virtual ParseInfoCache& parseInfoCache() noexcept = 0;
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
  virtual ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t* keyId, std::uint8_t flag,
                                                         ClientEncryption::CipherUse use,
                                                         const ConnectionItem& item,
                                                         Error& error) noexcept {
    (void)keyId, (void)flag, (void)use, (void)item, (void)error;
    return nullptr;
  }

  // ---- Settings ----

  // The settings of the connection's connect and of the server's connect
  // options (auto-commit, distribution, fetch size, prefetch, value
  // handling, holdability, server capabilities ...), read only. The texts
  // and the secrets are not part of them.
  virtual const ConnectionScalarFields& sessionSettings() const noexcept = 0;
  // What the translators of its items read (translator_item.h), taken
  // whenever a statement makes or uses them: the value handling of
  // sessionSettings() and whether its SQL mode is the business-suite mode.
  // The logical connection adds whether it was ever in that mode and
  // answers for the facts of the trailing-blank report.
  virtual Conversion::ConnectionSettings translatorSettings() const noexcept;

 protected:
  StatementConnection() = default;
  StatementConnection(const StatementConnection&) = default;
  StatementConnection& operator=(const StatementConnection&) = default;
};

}  // namespace ORVEX::Session
