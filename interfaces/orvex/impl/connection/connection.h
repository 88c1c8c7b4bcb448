// ORVEX::Session::Connection: the logical connection. One object per
// application connection, made by its environment (environment.h) and
// reached by the application through the exported ORVEX_Connection handle
// (interface/implementation_objects.h). It holds what a session needs
// across its physical connections: connect properties and client
// information, credentials and server list, the anchor session, the
// transaction, the session variables, the time-outs and time stamps, and
// its two mutexes.
//
// Its sides are parts it owns, each with its header and its data: the
// server objects (server_object_release.h: cursor and statement drops, the
// kept-alive LOBs), the session variables (session_variables.h), the XA
// calls (connection_xa_side.h), the logon snapshot of a cancel
// (cancel_logon.h, with its own mutex), the topology
// (connection_topology.h), the session side (connection_session_side.h)
// and the request path (request_path.h: sqlaexecute, sqlasend and
// sqlareceive, the reply processing, the communication errors and the
// reconnect, over the state of request_path_state.h), which reaches the
// connection only through the parts and the host of request_path_host.h.
// The connection's connect, logon, close and cancel own them, and its
// exported and packet-connection calls forward to them. Statements see it
// through the roles of statement_connection.h. What its physical
// connections and its topology ask of their owner is answered by small
// nested parts (SessionOwner, TopologyHost), as the transaction joins, the
// server objects and the request path are answered by theirs; the state
// every item carries (its error list) is a member; the logon of one
// physical connection and the walk of one connect call are nested classes
// too.
//
// Rules this class keeps:
// * Every member lives on the allocator given at construction, which
//   outlives the connection; the environment frees the connection through
//   it.
// * The application uses the connection on one thread at a time under its
//   API mutex; the internal mutex guards the short sections of close.
//   Physical connection numbers come from an atomic counter (first 1),
//   so they stay unique when another thread opens a session.
// * The password and the session cookie are never traced; the password is
//   wiped when it is replaced and at destruction.
// * Both constructors end with the full state reset, so that a new and a
//   closed connection have the same settings. A clone shares its source's
//   environment and allocator and copies only the settings named at the
//   clone constructor.
// * A physical connection opened to a server-list entry (no site, no
//   volume) takes, at its logon, the topology's location of its own server;
//   the physical connection set records the anchor with that location's
//   site/volume id and site type. fields().anchorSiteType and
//   anchorSiteVolumeId keep a copy of that record, which outlives the
//   set's closeAll for the reconnect.
// * The destructor closes with every option off (its errors discarded) and
//   releases the API mutex once when the destroying thread still holds it,
//   so that the handle's teardown may destroy a connection it has locked.
//
// * cancel and abort run on other threads, beside a request that holds
//   the API mutex: they read only the in-flight physical connection (a
//   counted reference under the send steps' slot mutex), atomic flags and
//   the logon snapshot a connect leaves (cancel_logon.h), and write only
//   atomics (connection_cancel.cpp).
//
// The operation that the exported handle offers but that this library
// does not provide (connect by URL) fails with runtime error 4 ("Feature
// (%s) not implemented yet ...") and
// ORVEX_NOT_OK (connection_unbuilt_operations.cpp).
//
// The library orvex_connection (interfaces/orvex/impl/connection/) holds the logical connection and
// its environment (ORVEX::Session::Connection, ORVEX::Session::Environment, installed as the maker
// of every ORVEX_Environment of a program that links the library): the state every item on a
// connection carries (ConnectionItemState), the connection's members, constructors, destructor and
// state reset, the connect walk over the candidate locations within the connect budget, the
// creation and opening of physical connections with the database-name redirect, further sessions
// for other volumes and sites (openConnection, over the topology component ConnectionTopology and
// its owner interface); the state it keeps: the environment's cache of the last user-store profile,
// the logon step (doConnection, over the ConnectionLogonContext that the logical connection
// implements) and the session variable cache; the XA calls and the implicit XA START
// (connection_xa.cpp, the XID records in xa_records.h), cancel from another thread
// (connection_cancel.cpp), the connection features (connection_features.cpp); what statements,
// result sets and LOBs need of their connection (StatementConnection, statement_connection.h, with
// the choice of the physical connection for a statement over the connection's own settings,
// sessions and transaction) and the factory they are made and destroyed through
// (statement_factory.h). connection.h is private to the library (PRIVATE_HEADERS): the layers above
// reach the connection through statement_connection.h.
//
// The request path of orvex_connection (request_path.h) holds every
// request of a logical connection: sqlaexecute, sqlasend and sqlareceive on
// the physical connection of a connection id (0: the primary, reconnected
// first when it is gone), the routing fallbacks of a failed transfer
// (request_path.cpp, request_flags.h); the common reply step doProcessReply
// and updateTransactionStatus (request_path_reply_processing.cpp); the
// choice of the communication error and of a reconnect
// (communication_error_choice.h), the reset and the reconnect with the
// saved connect arguments within the reconnect wait timeout
// (request_path_communication_errors.cpp). The connection is its host
// (connection_request_path_host.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "basisclient/synchronization/annotated_mutex.h"
#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/connection/cancel_logon.h"
#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/connection/connection_logon_context.h"
#include "interfaces/orvex/impl/connection/connection_records.h"
#include "interfaces/orvex/impl/connection/connection_session_side.h"
#include "interfaces/orvex/impl/connection/connection_topology.h"
#include "interfaces/orvex/impl/connection/connection_topology_owner.h"
#include "interfaces/orvex/impl/connection/connection_xa_side.h"
#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/kept_block.h"
#include "interfaces/orvex/impl/connection/request_path.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/session_variable_cache.h"
#include "interfaces/orvex/impl/connection/session_variables.h"
#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_services.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/physicalconnection/connect_budget.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_owner.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/physicalconnection/send_receive_steps.h"
#include "interfaces/orvex/impl/physicalconnection/statement_context.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_presence.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/routing/system_info.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/transactions/transaction_joins.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "platform/event.h"
#include "zqt/base/mt19937.h"

namespace ORVEX::Session {

class Connection final : public ORVEX::Connection,
                         public PacketConnection,
                         public TransactionOwner,
                         public StatementConnection {
 public:
  using Counters = Environment::Counters;
  using Handle = SharedReference<PhysicalConnection>;

  // A new, unconnected connection of `environment` on `allocator`; counts
  // itself in its profile counter 2. Raises what building a member raises
  // (zqtc::bad_alloc), the members built so far destroyed.
  Connection(Environment& environment, zqtc::allocator& allocator);
  // The clone: unconnected, on `source`'s environment and allocator, with
  // its connect-to-master request, system index, system replication
  // protocol version, distribution mode and support, AUTOCOMMIT,
  // SPATIALTYPES, CACHEDVIEWTS and IGNORETOPOLOGY; not counted.
  explicit Connection(const Connection& source);
  ~Connection() override;
  Connection& operator=(const Connection&) = delete;

  // ---- The state every item of the connection carries: its own error
  // list and the reconnect flag (connection_item_state.h) ----

  Error& itemErrors() noexcept { return itemState_.itemErrors(); }
  const Error& itemErrors() const noexcept { return itemState_.itemErrors(); }
  Error& checkItemErrors() noexcept { return itemState_.checkItemErrors(); }
  void clearItemErrors() noexcept { itemState_.clearItemErrors(); }
  bool isReconnected() const noexcept { return itemState_.isReconnected(); }
  void setReconnected() noexcept { itemState_.setReconnected(); }
  ORVEX_Retcode assertNotReconnected() noexcept { return itemState_.assertNotReconnected(); }

  // ---- The exported connection's calls ----

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }
  zqtc::allocator& getAllocator() noexcept override { return *allocator_; }
  void lock() noexcept override { apiMutex_.lock(); }
  void unlock() noexcept override { apiMutex_.unlock(); }
  Error& applicationCheckError() noexcept override { return checkItemErrors(); }
  Error& error() noexcept override { return itemErrors(); }
  void clearError() noexcept override { clearItemErrors(); }

  // Connection::connect with isReconnect false and no connection id.
  ORVEX_Retcode connect(const char* host, std::int64_t hostLength, const char* user,
                        std::int64_t userLength, const char* password, std::int64_t passwordLength,
                        ORVEX_StringEncodingType::Encoding encoding,
                        const ConnectProperties& properties) override;
  // The whole connect: see connection_connect.cpp. `connectionId`, when
  // not null, receives the anchor's physical connection id.
  ORVEX_Retcode connect(const char* host, std::int64_t hostLength, const char* user,
                        std::int64_t userLength, const char* password, std::int64_t passwordLength,
                        ORVEX_StringEncodingType::Encoding encoding,
                        const ConnectProperties& properties, bool isReconnect,
                        std::int32_t* connectionId);
  ORVEX_Retcode connectByURL(const char* text, std::int64_t length, const char* text2,
                             std::int64_t length2, ORVEX_StringEncodingType::Encoding encoding,
                             ConnectProperties& properties) override;
  // close(commit, skipTransactionEnd, ...) as the exported close (ROLLBACK),
  // commitWorkRelease (COMMIT) and disconnect (DISCONNECT) call it.
  ORVEX_Retcode close(CloseMode mode) override;
  ORVEX_Retcode commit() override;
  ORVEX_Retcode rollback() override;
  bool isConnected() const noexcept override;
  bool hasLostTransaction() const noexcept override {
    return requestPath_.state().lostTransaction().isLost();
  }
  void setHandle(ORVEX_Connection* handle) noexcept override { handle_ = handle; }
  // Aborts the communication of the physical connection in use at once
  // (no request is sent; the blocked call fails there): 0, or 100 when
  // none is in use. Takes no connection mutex.
  ORVEX_Retcode abort() override;
  ORVEX_Retcode cancel(bool force) override;
  // executeSqlInternal on the primary (the anchor while no primary is
  // chosen), not while a reconnect runs, falling back to the primary.
  ORVEX_Retcode executeSqlInternal(const char* sql) override;

  // setAutoCommit(value, true).
  void setAutoCommit(bool value) override { setAutoCommit(value, true); }
  bool getAutoCommit() const override { return fields_.autoCommit; }
  void setSQLMode(int mode) override;
  // setTransactionIsolation(level, false, false, true).
  ORVEX_Retcode setTransactionIsolation(int level) override {
    return setTransactionIsolation(level, false, false, true);
  }
  int getTransactionIsolation() const override { return settings_.isolationLevel; }
  int getKernelVersion() const override { return fields_.kernelVersion; }
  void getCurrentSchema(void* buffer, ORVEX_StringEncodingType::Encoding encoding,
                        std::int64_t size, std::int64_t* lengthIndicator) const override;
  ORVEX_Retcode getConnectionFeatures(ConnectProperties& features) override;
  // The connection's client information (never null), its errors cleared.
  ClientInfo* getClientInfo() override {
    clearItemErrors();
    return &clientInfo_;
  }

  // What the server named at logon.
  const char* getDatabaseName() const noexcept override { return fields_.databaseName.buffer(); }
  const char* getServerVersion() const noexcept override {
    return fields_.serverFullVersion.buffer();
  }

  bool isDistributedTransaction() const override { return false; }
  int getTransactionStatus() const override { return static_cast<int>(transaction_.getState()); }
  bool isScrollableResultSupported() const noexcept override {
    return fields_.scrollableResultSetSupported;
  }
  bool isCommitRedirected() const noexcept override { return transaction_.isCommitRedirected(); }
  bool isVantorServer() const noexcept override { return fields_.vantorServer; }
  void* getTableTypes() const noexcept override { return tableTypes_; }
  void setTableTypes(void* tableTypes) noexcept override { tableTypes_ = tableTypes; }
  std::uint64_t getCounter(int index) const noexcept override;

  ORVEX_Retcode xopenStart(const ORVEX_Xid* xid, int flags) override;
  ORVEX_Retcode xopenEnd(const ORVEX_Xid* xid, int flags) override;
  ORVEX_Retcode xopenPrepare(const ORVEX_Xid* xid) override;
  ORVEX_Retcode xopenCommit(const ORVEX_Xid* xid, bool onePhase) override;
  ORVEX_Retcode xopenRollback(const ORVEX_Xid* xid) override;
  ORVEX_Retcode xopenForget(const ORVEX_Xid* xid) override;
  ORVEX_Retcode xopenRecover(int flags, ORVEX_XidList* list) override;
  // The XA side's execute, for the exported XOPEN calls and their tests.
  ORVEX_Retcode xopenExecute(const char* name, const ORVEX_Xid* xid, int flags, bool hasFlags,
                             bool invalidFlags, bool onePhase, bool hasOnePhase,
                             std::uint8_t messageType) noexcept {
    return xa_.execute(name, xid, flags, hasFlags, invalidFlags, onePhase, hasOnePhase,
                       messageType);
  }
  // Opens the implicit distributed transaction on the transaction's
  // primary (XA START) and keeps the id the server returns; the errors,
  // the server's included, go to `error`.
  ORVEX_Retcode xaStart(Error& error) noexcept { return xa_.start(error); }

  // routesDirectExecute (direct_execute_routing.h) of the connection's
  // routeDirectExecute, index server count and distribution mode.
  bool isRouteDirectExecute() const override;
  // Made and destroyed by the installed statement factory
  // (statement_factory.h), the new statement counted in profile counter
  // 10 (prepared: 11); without a factory runtime error 4 and null
  // (connection_statements.cpp).
  Statement* createStatement() override;
  PreparedStatement* createPreparedStatement() override;
  void releaseStatement(Statement* statement) override;
  void releaseStatement(PreparedStatement* statement) override;

  // ---- What statements, result sets and LOBs need beyond the operations
  // below (statement_connection.h; the choice of the physical connection
  // in connection_statement_routing.cpp) ----

  ConnectionTrace connectionTrace() const noexcept override { return {runtime_, this}; }
  PacketConnection& packetConnection() noexcept override { return *this; }
  std::int32_t primaryConnectionForStatement() override;
  std::uint64_t currentTransactionNumber() const noexcept override {
    return transaction_.getTransactionCounter();
  }
  bool isWriteTransactionMember(std::int32_t connectionId) const noexcept override {
    return transaction_.isWriteMember(connectionId);
  }
  std::int32_t selectPhysicalConnection(StatementLocations locations, std::uint32_t& locationIndex,
                                        bool isUpdateCommand, Error& error) override;
  std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool isUpdateCommand,
                                        Error& error) override;
  bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations,
                                 bool isUpdateCommand, Error& error) override;
  SiteType siteTypeOfSite(std::uint8_t siteId) const noexcept override;
  std::int32_t getOrUpdatePrimaryConnection(std::int32_t failedId, Error& error) override;
  void backOffHintRouting() noexcept override { topology_.backOffHintRouting(); }
  std::int32_t selectPhysicalConnectionForceRouted(Error& error, std::uint8_t siteId) override;
  void collectStatementCounters(const StatementCounters& statement) noexcept override {
    Session::addEndedStatementCounters(statement, counters_);
  }
  const StatementSettings& sessionSettings() const noexcept override { return fields_; }
  // The session side's (connection_session_side.h).
  Conversion::ConnectionSettings translatorSettings() const noexcept override {
    return sessionSide_.translatorSettings(StatementSettingsView::translatorSettings());
  }
  std::uint64_t packetSize() const noexcept override;
  // With one look-up of the anchor for its packet size and limit.
  std::int32_t getRequestPacketFor(RequestPacket& packet, Error& error,
                                   std::uint64_t required) noexcept override;
  // The send step fills the holes where it cannot send around them.
  bool sendsBorrowedBytes() const noexcept override { return true; }
  bool lastFailureWasReceive() const noexcept override {
    return requestPath_.state().lastFailureWasReceive();
  }
  bool allowsStatementRetry() const noexcept override {
    return !(fields_.serverBeforeRevision40 &&
             (settings_.isolationLevel >= 2 || requestPath_.state().lastFailureWasReceive()));
  }
  void setOutstandingPrefetch(OutstandingPrefetch* prefetch) noexcept override {
    outstandingPrefetch_ = prefetch;
  }
  OutstandingPrefetch* outstandingPrefetch() const noexcept override {
    return outstandingPrefetch_;
  }
  ParseInfoCache& parseInfoCache() noexcept override { return parseInfoCache_; }
  Session::KeptColumns* keptColumns() noexcept override { return keptColumns_; }
  Session::KeptColumns* releaseKeptColumns() noexcept override {
    Session::KeptColumns* kept = keptColumns_;
    keptColumns_ = nullptr;
    return kept;
  }
  void keepColumns(Session::KeptColumns& columns) noexcept override;
  void* takeItemBlock(ItemBlock kind, std::size_t size) noexcept override {
    return keptBlock(kind).take(*allocator_, size);
  }
  void giveItemBlock(ItemBlock kind, void* block, std::size_t size) noexcept override {
    keptBlock(kind).give(*allocator_, block, size);
  }
  ClientInfo& clientInformation() noexcept override { return clientInfo_; }
  zqtc::vector<ClientEncryptionKeyId>& affectedKeyIds() noexcept override {
    return affectedKeyIds_;
  }
  // Through the installed key administrator (key_administrator.h); without
  // one runtime error 4 naming the operation, on `error`
  // (connection_key_administration.cpp).
  ORVEX_Retcode administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                               const ConnectionItem& item,
                                               Error& error) noexcept override;
  ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t* keyId, std::uint8_t flag,
                                                 ClientEncryption::CipherUse use,
                                                 const ConnectionItem& item,
                                                 Error& error) noexcept override;

  // ---- What a physical connection needs of its owner (the part
  // SessionOwner answers with these) ----

  const ConnectProperties& getConnectProperties() const noexcept { return properties_; }
  std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                std::uint64_t size) noexcept override;
  const char* getClientInfoValue(const char* name) const noexcept;
  std::int32_t getAnchorConnectionId() const noexcept override;
  std::int32_t getPrimaryConnectionId() const noexcept {
    return transaction_.getPrimaryConnectionId();
  }
  bool findSession(std::int32_t id, SessionOfConnection& out) const noexcept;
  bool supportsSessionContextOnSecondary() const noexcept {
    return fields_.serverSupportsSessionContextOnSecondary;
  }
  void locationReachabilityChanged(const Location& location, bool reachable) noexcept;
  // The connection as the owner its physical connections are made with.
  PhysicalConnectionOwner& physicalConnectionOwner() noexcept { return sessionOwner_; }

  // ---- What requests and replies need of the connection ----

  void releasePacketBuffer(std::uint8_t* buffer, std::uint64_t size) noexcept override;
  std::uint64_t getPacketSizeLimit() const noexcept override;
  void traceRequestPacket(const Communication::Protocol::Packet& packet) noexcept override;
  void traceReplyPacket(const Communication::Protocol::Packet& packet) noexcept override;
  bool needsSessionContext() const noexcept override;
  bool isSessionContextSent() const noexcept override { return !settings_.connectPending; }
  void markSessionContextSent() noexcept override { settings_.connectPending = false; }
  std::int32_t getCurrentConnectionId() const noexcept override { return getAnchorConnectionId(); }
  std::int32_t getPrimaryConnection() const noexcept override { return getPrimaryConnectionId(); }
  PhysicalConnectionHandle findConnection(std::int32_t id) noexcept override;
  bool isQueryTimeoutSupported() const noexcept override { return fields_.queryTimeoutSupported; }
  bool serverIgnoresUnknownParts() const noexcept override {
    return fields_.serverIgnoresUnknownParts;
  }
  bool isClientInfoNullValueSupported() const noexcept override {
    return fields_.clientInfoNullValueSupported;
  }
  bool isNonTransactionalPrepare() const noexcept override {
    return fields_.nonTransactionalPrepare;
  }
  bool isCESU8SQL() const noexcept override { return fields_.cesu8Sql; }
  bool isIgnoredServerWarning(std::int32_t code) const noexcept override;
  StatementSequenceInfo& getStatementSequenceInfo() noexcept override { return sequenceInfo_; }
  bool getClientInfo(std::size_t index, ClientInfoEntry& out) const noexcept override;

  // ---- What the transaction record needs ----

  TraceLevelWord getTraceFlags() const noexcept override { return runtime_->getTraceFlags(); }
  zqtc::ostream* getTraceStream() noexcept override;
  PrimaryConnectionChoice getPrimaryConnectionChoice() const noexcept override {
    return static_cast<PrimaryConnectionChoice>(fields_.primaryConnectionStrategy);
  }
  std::int32_t getLastExecuteConnectionId() const noexcept override {
    return settings_.lastExecuteConnectionId;
  }
  void updatePrimaryConnection(std::int32_t id) override;

  // ---- What the topology component needs (the part TopologyHost answers
  // with these) ----

  TraceRuntime* traceRuntime() noexcept override { return runtime_; }
  SiteType getSiteTypeOfConnection(std::int32_t id) const noexcept;
  // Opens, logs on and adds a further physical connection for `target`:
  // its id, or 0 with the reason in `error`; for the secondary site of a
  // primary anchor (hint-based routing) a failure backs off and falls back
  // to the volume's primary-site session.
  std::int32_t openConnection(SiteTypeVolumeId target, Error& error, bool force);
  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand,
                                        Error& error) override;
  void cachePendingPrefetch();

  // ---- Physical connections ----

  // Creates the physical connection for `location` into `handle` and opens
  // it within `budget`, following one database-name redirect when
  // `allowRedirect`: 0, 4 (a warning) or 1 with the error recorded. The
  // handle holds the new physical connection even when the open failed.
  ORVEX_Retcode getPhysicalConnection(const LocationHandle& location, Handle& handle,
                                      SiteVolumeId& masterSiteVolumeId, const ConnectBudget& budget,
                                      bool allowRedirect) noexcept;
  // With HEARTBEATTIME (seconds) set, hands an idle ping of `session` to
  // the environment's idle-ping worker; nothing when there is no worker or
  // no memory for the ping (the session then simply gets no pings).
  void startIdlePing(const Handle& session) noexcept;
  // Closes every physical connection; unless `keepCookie`, the session
  // cookie is cleared. 0.
  ORVEX_Retcode release(bool keepCookie) noexcept;
  // The state reset: every setting the connect and the server's connect
  // options set back to that of a new connection; with
  // `resetConnectSettings` also the credentials, the connect properties,
  // the time-outs, the proxy and WebSocket settings.
  void resetState(bool resetConnectSettings) noexcept;

  // ---- Session settings, transactions and the current schema ----
  // (the session side in connection_session_side.h, forwarded to;
  // connection_transactions.cpp; what the session side uses of the request
  // path in connection_session_sql_bridge.cpp.)

  ORVEX_Retcode executeSqlInternalOnAllOpenSessions(const char* sql, bool skipPrimary,
                                                    bool skipRouted, bool reconnect) noexcept {
    return sessionSide_.executeOnAllOpenSessions(sql, skipPrimary, skipRouted, reconnect);
  }
  ORVEX_Retcode setTransactionIsolation(int level, bool skipPrimary, bool reconnect,
                                        bool rememberInProperties) noexcept {
    return sessionSide_.setTransactionIsolation(level, skipPrimary, reconnect,
                                                rememberInProperties);
  }
  ORVEX_Retcode setDDLAutocommit(bool on) noexcept override {
    return sessionSide_.setDDLAutocommit(on);
  }
  // Sets auto-commit; with `updateProperty` also the connect property
  // AUTOCOMMIT ("1"/"0"), and switching it on inside a transaction commits
  // (the commit's outcome stays in the error list). Refused with runtime
  // error 169 while an XA transaction is in progress.
  void setAutoCommit(bool on, bool updateProperty) noexcept;
  // Set by the XA start and end.
  void setXATransactionInProgress(bool on) noexcept { xa_.setInProgress(on); }
  ORVEX_Retcode setCurrentSchema(bool isReconnect) noexcept {
    return sessionSide_.setCurrentSchema(isReconnect);
  }
  // What the session settings use of the request path and the topology
  // (connection_session_sql_bridge.cpp).
  bool isReconnectInProgress() const noexcept;
  std::int32_t primaryConnectionForSessionSql();
  std::int32_t joinSessionToTransaction(std::int32_t id, bool isForWriteCommand);
  // ---- Session variables (session_variables.h) ----

  // A new map of the session variable cache holding the connection's
  // current session variables, for a new physical connection; empty when
  // the connection has no current map. Raises zqtc::bad_alloc.
  SessionVariableMapHandle copyOfCurrentSessionVariables() {
    return sessionVariables_.copyOfCurrent();
  }
  // Takes the SESSION VARIABLE part of `segment`, a reply of `physical`,
  // into the map of every other live session and the current map: a
  // variable with a value is set, one with a NULL value unset. 0; 1 with
  // the memory allocation failure on `error` (the variables before stay).
  ORVEX_Retcode updateSessionVariableCache(PhysicalConnection& physical,
                                           const ReplySegment& segment, Error& error) noexcept {
    return sessionVariables_.takeReply(physical, segment, connectionTrace(), error);
  }
  // Sets "_SYS_DEFAULT_SCHEMA" to the current schema (CESU-8) in every
  // map but `physical`'s, whose reply named the schema. 0, or 1 as above.
  ORVEX_Retcode setCurrentSchemaInSessionVariableCache(PhysicalConnection& physical,
                                                       Error& error) noexcept {
    return sessionVariables_.setCurrentSchema(physical, fields_.currentSchema, connectionTrace(),
                                              error);
  }

  // ---- The request path (request_path.h), forwarded to ----

  ORVEX_Retcode sqlaexecute(std::int32_t connectionId, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, Error& error, bool allowedWhileReconnecting,
                            bool fallbackAllowed) noexcept override {
    return requestPath_.sqlaexecute(connectionId, request, reply, flags, error,
                                    allowedWhileReconnecting, fallbackAllowed);
  }
  // `physical` came from findConnection, which hands out only the
  // set's physical connections.
  ORVEX_Retcode sqlaexecuteOn(PhysicalConnectionHandle physical, std::int32_t connectionId,
                              RequestPacket& request, ReplyPacket& reply,
                              const std::uint32_t& flags, Error& error,
                              bool allowedWhileReconnecting,
                              bool fallbackAllowed) noexcept override {
    return requestPath_.sqlaexecute(
        connectionId, staticReferenceCast<PhysicalConnection>(std::move(physical)), request, reply,
        flags, error, allowedWhileReconnecting, fallbackAllowed);
  }
  ORVEX_Retcode sqlasend(std::int32_t connectionId, RequestPacket& request,
                         const std::uint32_t& flags, Error& error) noexcept override {
    return requestPath_.sqlasend(connectionId, request, flags, error);
  }
  ORVEX_Retcode sqlareceive(std::int32_t connectionId, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, std::uint8_t messageType, bool autoCommit,
                            Error& error) noexcept override {
    return requestPath_.sqlareceive(connectionId, request, reply, flags, messageType, autoCommit,
                                    error);
  }
  ORVEX_Retcode reconnect(std::int32_t& connectionId) noexcept {
    return requestPath_.reconnect(connectionId);
  }
  const SendReceiveSteps& sendReceiveSteps() const noexcept { return requestPath_.state().steps(); }
  bool isSessionRecoverable() const noexcept { return requestPath_.state().isSessionRecoverable(); }
  // The implicit distributed transaction of a reply (only with the server's
  // implicit XA session, auto-commit off, and DDL auto-commit on or the XA
  // join on prepare): an EXECUTE reply of the transaction's primary
  // `connectionId` with a TRANSACTION ID part sets the XA transaction id
  // and, when the server redirects commits, the commit-redirection flag.
  // ORVEX_NOT_OK with runtime error 79 for a part cut short, 159 for an
  // invalid transaction state (connection_implicit_xa_session.cpp).
  ORVEX_Retcode processImplicitXASession(std::uint8_t messageType, std::int32_t connectionId,
                                         std::int64_t sessionId,
                                         const Communication::Protocol::Part& transactionIdPart,
                                         Error& error) noexcept;
  // The id a TRANSACTION ID part holds (its one argument) becomes the
  // transaction's XA transaction id for primary `connectionId`: 0, or 1
  // with runtime error 79 for a part cut short, 159 for an invalid
  // transaction state (the primary changed or unset), -10760 for memory.
  ORVEX_Retcode storeXATransactionId(std::int32_t connectionId,
                                     const Communication::Protocol::Part& transactionIdPart,
                                     Error& error) noexcept;
  bool isDDLAutocommit() const noexcept override { return sessionSide_.ddlAutocommit(); }
  void setAutoCommitForKeyAdministration(bool on) noexcept override { setAutoCommit(on, false); }
  ORVEX_Retcode setIsolationLevelForKeyAdministration(int level) noexcept override {
    return setTransactionIsolation(level, false, false, false);
  }

  // ---- Reading the state ----

  Environment& environment() const noexcept { return *environment_; }
  ClientRuntime& clientRuntime() const noexcept { return *client_; }
  ConnectionFields& fields() noexcept { return fields_; }
  const ConnectionFields& fields() const noexcept { return fields_; }
  const ConnectionSettings& settings() const noexcept { return settings_; }
  const ConnectionTimeStamps& timeStamps() const noexcept { return timeStamps_; }
  const ConnectionCredentials& credentials() const noexcept { return credentials_; }
  ConnectProperties& connectProperties() noexcept { return properties_; }
  Transaction& transaction() noexcept { return transaction_; }
  // The anchor session, empty while unconnected.
  Handle anchor() const noexcept { return set_.findConnection(set_.getAnchorConnectionId()); }
  const PhysicalConnectionSet& physicalConnections() const noexcept { return set_; }
  // The number the last physical connection got (0: none yet).
  std::int32_t lastPhysicalConnectionNumber() const noexcept {
    return physicalCounter_.load(std::memory_order_relaxed);
  }
  const ConnectionTopology& topology() const noexcept { return topology_; }
  const SharedReference<SessionVariableMap>& currentSessionVariableMap() const noexcept {
    return sessionVariables_.currentMap();
  }
  // Adds the profile counters into `target` and zeroes them.
  void collectCounters(Counters& target) noexcept;
  // Counts one event in profile counter `index`.
  void countProfile(std::size_t index) noexcept;
  // The item every runtime error of the connection names.
  const ORVEX::ConnectionItem& asItem() const noexcept {
    return static_cast<const ORVEX::Connection&>(*this);
  }
  // This connection as the requests see it.
  PacketConnection* asPacketConnection() noexcept { return this; }

  // ---- Server cursors, statements and LOBs; statements on the connection
  // (connection_server_objects.cpp) ----

  // CLOSERESULTSET for `id`; 0 or 1 with the request's errors in `error`.
  ORVEX_Retcode dropCursor(const ResultSetId& id, Error& error) noexcept {
    return serverObjects_.dropCursor(id, error);
  }
  // dropCursor, or, while LOBs of the cursor are kept alive, its drop
  // left to the last of them.
  ORVEX_Retcode closeCursor(const ResultSetId& id, Error& error) noexcept override {
    return serverObjects_.closeCursor(id, error);
  }
  // DROPSTATEMENTID for `id`: deferred while a reply is received, lazily
  // with a later request when allowed; leaves no error.
  void dropStatement(const StatementId& id) noexcept override { serverObjects_.dropStatement(id); }
  // Queues `id` on its physical connection for the DROP STATEMENT ID part
  // of that connection's next request: false when the physical connection
  // is unknown or its queue holds the lazy-drop maximum (of the server's
  // connect options) already.
  bool enqueueLazyDropStatement(const StatementId& id) noexcept;
  // The drops' own state: the deferred drops, the keep-alive registry.
  ServerObjectRelease& serverObjects() noexcept { return serverObjects_; }
  // "SQLCURS_" and the next value of the cursor counter (first 1).
  // Raises zqtc::bad_alloc.
  std::uint32_t nextCursorNumber() noexcept override { return serverObjects_.nextCursorNumber(); }
  // False only for a cursor of holdability 21 (held over neither commit
  // nor rollback) opened in another transaction than the current one.
  bool isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                        std::uint64_t transactionNumber) const noexcept override;
  // The SQL mode's name; empty for 0, 1 and unknown modes.
  const char* getSQLModeName() const noexcept;
  // True when a statement may run on any physical connection: system
  // replication protocol above 0, isolation level 0 or 1, no write
  // transaction.
  bool canUseAnyPhysicalConnection() const noexcept;
  // Hooks after a reply of function code 1 (DDL), 11 (commit), 12
  // (rollback).
  void onDDL() noexcept override;
  void onCommit() noexcept override;
  // Ends the transaction; while the application holds the connection, every
  // exported statement's rollback hook runs then, in list order.
  void onRollback() noexcept override;
  // onRollback without ending the transaction record, for a rollback a
  // reply reports (its action ends the record): the rollback counted and,
  // while the application holds the connection, the rollback hooks run.
  void noteRollback() noexcept;

  // The implicit XA state of the prepared executions
  // (connection_implicit_xa_session.cpp).
  std::int32_t implicitXAState() const noexcept override { return implicitXAState_; }
  void setImplicitXAState(std::int32_t state) noexcept override { implicitXAState_ = state; }
  bool isImplicitXAMode() const noexcept override;
  bool isXAJoinCandidate(std::int32_t id) const noexcept override {
    return transaction_.isXAJoinCandidate(id);
  }
  void clearXAJoinCandidates() noexcept override { transaction_.clearXAJoinCandidates(); }
  std::span<const unsigned char> xaTransactionId() const noexcept override {
    const TransactionId& id = transaction_.getXATransactionId();
    return {id.data(), static_cast<std::size_t>(id.size())};
  }

  // ---- The exported statements and the kept-alive LOBs
  // (connection_statements.cpp) ----

  // The statements the application holds through the exported interface
  // (not owned; removed before they are destroyed). Registering raises
  // zqtc::bad_alloc.
  void registerExportedStatement(ConnectionStatement& statement) override {
    exportedStatements_.add(statement);
  }
  void unregisterExportedStatement(ConnectionStatement& statement) noexcept override {
    exportedStatements_.remove(statement);
  }
  std::size_t exportedStatementCount() const noexcept { return exportedStatements_.size(); }
  // After a successful reconnect: every exported statement marked
  // reconnected.
  void markExportedStatementsReconnected() noexcept { exportedStatements_.markAllReconnected(); }
  // Adds the counters of every exported statement into `counters` (each
  // statement's counters 28 and 29 stay out and all become 0).
  void foldStatementCounters(Counters& counters) noexcept {
    exportedStatements_.foldCounters(counters);
  }
  // The LOB layer's store of the LOBs kept alive on this connection (not
  // owned; null: none).
  void setKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept {
    serverObjects_.setKeepAliveLOBStore(store);
  }
  // The store the LOB layer hands over to be owned (on the allocator).
  KeepAliveLOBStore* keepAliveLOBStore() noexcept override {
    return serverObjects_.keepAliveLOBStore();
  }
  void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept override {
    serverObjects_.adoptKeepAliveLOBStore(store);
  }
  // Destroys an adopted store (its kept-alive LOBs with it).
  void releaseKeepAliveLOBStore() noexcept { serverObjects_.releaseKeepAliveLOBStore(); }
  std::int64_t nextLOBIndex() noexcept override { return serverObjects_.nextLOBIndex(); }
  void registerKeepAliveCursor(const ResultSetId& id) override {
    serverObjects_.registerKeepAliveLOB(id);
  }
  ORVEX_Retcode closeKeepAliveLOB(const void* lob) noexcept override { return closeLOB(lob); }
  // Closes the kept-alive LOB `lob`; the last kept-alive LOB of a closed
  // result set drops its cursor. 1 when the connection does not hold `lob`.
  ORVEX_Retcode closeLOB(const void* lob) noexcept { return serverObjects_.closeLOB(lob); }
  // Ends every kept-alive LOB as its transaction ends (commit, rollback,
  // the XA requests); the cursors closed meanwhile are dropped.
  void endKeepAliveLOBs() noexcept { serverObjects_.endKeepAliveLOBs(); }

  // ---- Close and diagnostics (connection_close.cpp,
  // connection_diagnostics.cpp) ----

  // Ends the connection: unless `skipTransactionEnd` (or a close already
  // began), commits or rolls back first; then closes every physical
  // connection, resets the state and records the disconnect. 1 with
  // runtime error 5 when no physical connection is connected; 1 when the
  // commit fails or the rollback fails other than by a connection down
  // (the connection stays open, a further close skips the transaction
  // end); else 0.
  ORVEX_Retcode close(bool commit, bool skipTransactionEnd, bool keepSessionCookie,
                      bool transactionResetArgument, bool resetStatistics) noexcept;
  // Sends `sql` (zero-terminated) as one EXECUTEDIRECT on physical
  // connection `connectionId`; the connection's error list is written only
  // on failure. 0, the failing code, or 1.
  ORVEX_Retcode executeSqlInternal(const char* sql, std::int32_t connectionId,
                                   bool allowedWhileReconnecting, bool fallbackAllowed) noexcept;
  // Sets the isolation level again on every physical connection in
  // ascending id order when there are two or more; the first failure's
  // errors go to `target`.
  ORVEX_Retcode testAllPhysicalConnections(Error& target) noexcept override;
  // The connection trace dump.
  void traceConnection(zqtc::ostream& out) noexcept;
  bool isClosing() const noexcept { return requestPath_.state().isClosing(); }
  bool isDisconnected() const noexcept { return disconnected_; }

 private:
  // The logon of one physical connection (connection_logon.h) and the
  // working state of one connect call (connection_connect.cpp).
  class ConnectionLogon;
  class ConnectWalk;

  // The topology a reply of `physical` carries, taken as every reply's is
  // (ConnectionTopology::updateTopology with the session's location, which
  // it then replaces by the topology's entry of the session's own server).
  // The connection's topology (its locations, refreshed in place) and the
  // location a physical connection holds change only under the internal
  // mutex, which cancel, running without the API mutex, takes to read
  // them. The update's result; raises zqtc::bad_alloc.
  std::int32_t takeTopology(PhysicalConnection& physical, const ReplySegment& segment,
                            std::int32_t& indexServerCount, const EncodedString& dbsid);

  // The connection as the transaction joins see it
  // (connection_topology_side.cpp; the XA join in connection_xa_join.cpp).
  class JoinServices final : public TransactionJoinServices {
   public:
    explicit JoinServices(Connection& c) noexcept : c_(c) {}
    Transaction& getTransaction() noexcept override { return c_.transaction_; }
    void cachePendingPrefetch() override { c_.cachePendingPrefetch(); }
    void startTransaction(std::int32_t id, bool isForWriteCommand) override;
    bool isRoutedConnection(std::int32_t id) const noexcept override;
    bool xaStart() override { return c_.xaStart(c_.itemErrors()) == ORVEX_OK; }
    bool joinDistributedTransaction(std::int32_t& id) override;
    void setRuntimeError(RuntimeError error) noexcept override;

   private:
    Connection& c_;
  };

  // The connection as the listener of its client information, the services
  // of its connect property checks, the source of its trailing-blank report
  // and the host of its server objects: parts of its own, each forwarding
  // to it.
  class ClientInfoListener final : public ClientInfoChangeListener {
   public:
    explicit ClientInfoListener(Connection& c) noexcept : c_(c) {}
    // Every session sends the client info again.
    void markClientInfoChanged() noexcept override { c_.set_.setClientInfoNeededOnAll(); }

   private:
    Connection& c_;
  };
  // connection_packet_side.cpp, connection_key_administration.cpp.
  class PropertyServices final : public ConnectPropertyServices {
   public:
    explicit PropertyServices(Connection& c) noexcept : c_(c) {}
    const char* operatingSystemUserName() noexcept override;
    void setKeyStoreFileName(const char* fileName) override;
    void resizeStatementCache(std::int32_t size, std::int32_t trackSize) override;

   private:
    Connection& c_;
  };
  // Server cursors, statements and LOBs (connection_server_objects.cpp).
  class ReleaseHost final : public ServerObjectReleaseHost {
   public:
    explicit ReleaseHost(Connection& c) noexcept : c_(c) {}
    PacketConnection& requestConnection() noexcept override { return c_; }
    bool requestAutoCommit() const noexcept override { return c_.fields_.autoCommit; }
    ORVEX_Retcode sendHousekeepingRequest(std::int32_t connectionId, RequestPacket& request,
                                          Error& error) noexcept override;
    void fallBackToPrimary(std::int32_t lostConnectionId) noexcept override;
    bool enqueueLazyDropStatement(const StatementId& id) noexcept override {
      return c_.enqueueLazyDropStatement(id);
    }
    std::uint32_t lazyDropLimit() const noexcept override { return c_.lazyDropLimit(); }
    bool isClosing() const noexcept override { return c_.isClosing(); }
    bool isReceivingReply() const noexcept override {
      return c_.requestPath_.state().steps().isReceiveInProgress();
    }
    void countProfile(std::size_t index) noexcept override { c_.countProfile(index); }
    Error& ownError() noexcept override { return c_.itemErrors(); }
    const ConnectionItem& errorItem() const noexcept override { return c_.asItem(); }
    TraceRuntime* dropTraceRuntime() const noexcept override { return c_.runtime_; }
    Synchronization::AnnotatedMutex& internalMutex() noexcept override { return c_.internalMutex_; }

   private:
    Connection& c_;
  };

  // The connection as the owner of its physical connections
  // (physical_connection_owner.h).
  class SessionOwner final : public PhysicalConnectionOwner {
   public:
    explicit SessionOwner(Connection& c) noexcept : c_(c) {}
    // The item a physical connection's runtime errors name: the
    // connection's.
    ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return c_.runtime_; }
    const ConnectProperties& getConnectProperties() const noexcept override {
      return c_.properties_;
    }
    std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                  std::uint64_t size) noexcept override {
      return c_.getRequestPacket(packet, error, size);
    }
    const char* getClientInfoValue(const char* name) const noexcept override {
      return c_.getClientInfoValue(name);
    }
    std::int32_t getAnchorConnectionId() const noexcept override {
      return c_.getAnchorConnectionId();
    }
    std::int32_t getPrimaryConnectionId() const noexcept override {
      return c_.getPrimaryConnectionId();
    }
    bool findSession(std::int32_t id, SessionOfConnection& out) const noexcept override {
      return c_.findSession(id, out);
    }
    bool supportsSessionContextOnSecondary() const noexcept override {
      return c_.supportsSessionContextOnSecondary();
    }
    void locationReachabilityChanged(const Location& location, bool reachable) noexcept override {
      c_.locationReachabilityChanged(location, reachable);
    }

   private:
    Connection& c_;
  };

  // The connection as the owner of its topology
  // (connection_topology_owner.h).
  class TopologyHost final : public ConnectionTopologyOwner {
   public:
    explicit TopologyHost(Connection& c) noexcept : c_(c) {}
    Transaction& transaction() noexcept override { return c_.transaction_; }
    ConnectProperties& connectProperties() noexcept override { return c_.properties_; }
    ConnectionFields& fields() noexcept override { return c_.fields_; }
    Error& error() noexcept override { return c_.itemErrors(); }
    const ConnectionItem& item() const noexcept override { return c_.asItem(); }
    TraceRuntime* traceRuntime() noexcept override { return c_.runtime_; }
    void closeAllHintRouted() noexcept override { c_.set_.closeAllHintRouted(); }
    std::int32_t getFirstUsableConnectionId() const noexcept override {
      return c_.set_.getFirstUsableConnectionId();
    }
    void setSessionContextNeededOnAll() noexcept override {
      c_.set_.setSessionContextNeededOnAll();
    }
    std::int32_t findConnectionIdForSite(SiteTypeVolumeId id,
                                         bool multiSite) const noexcept override {
      return c_.set_.findConnectionIdForSite(id, multiSite);
    }
    void removeConnection(std::int32_t id) noexcept override { c_.set_.removeConnection(id); }
    SiteType getSiteTypeOfConnection(std::int32_t id) const noexcept override {
      return c_.getSiteTypeOfConnection(id);
    }
    std::int32_t getLastAssignedConnectionId() const noexcept override {
      return c_.lastPhysicalConnectionNumber();
    }
    std::int32_t openConnection(SiteTypeVolumeId id, Error& error, bool force) override {
      return c_.openConnection(id, error, force);
    }
    std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand,
                                          Error& error) override {
      return c_.joinToCurrentTransaction(id, isForWriteCommand, error);
    }
    void cachePendingPrefetch() override { c_.cachePendingPrefetch(); }

   private:
    Connection& c_;
  };

  // The request path's host (connection_request_path_host.cpp).
  class PathHost final : public RequestPathHost {
   public:
    explicit PathHost(Connection& c) noexcept : c_(c) {}
    ORVEX_Retcode connectAgain(const EncodedString& server, const EncodedString& user,
                               const EncodedString& password, const ConnectProperties& properties,
                               std::int32_t& connectionId) noexcept override;
    void disconnect() noexcept override { c_.close(CloseMode::DISCONNECT); }
    void releaseSessions() noexcept override { c_.release(true); }
    void takeTopology(PhysicalConnection& physical, const ReplySegment& segment) override;
    ORVEX_Retcode processImplicitXASession(std::uint8_t messageType, std::int32_t connectionId,
                                           std::int64_t sessionId,
                                           const Communication::Protocol::Part& transactionIdPart,
                                           Error& error) noexcept override {
      return c_.processImplicitXASession(messageType, connectionId, sessionId, transactionIdPart,
                                         error);
    }
    void noteRollback() noexcept override { c_.noteRollback(); }
    void markStatementsReconnected() noexcept override { c_.markExportedStatementsReconnected(); }
    void traceConnection(zqtc::ostream& out) noexcept override { c_.traceConnection(out); }
    void traceLocations() noexcept override;

   private:
    Connection& c_;
  };

  // The members both constructors build alike, in their order.
  Connection(Environment& environment, zqtc::allocator& allocator, bool counted);
  using PacketPrinter = zqtc::ostream& (*)(zqtc::ostream&, const Communication::Protocol::Packet&,
                                           std::int32_t);
  // The packet trace of one request or reply at PACKET level INFO.
  void tracePacket(const Communication::Protocol::Packet& packet, PacketPrinter print) noexcept;
  // What the connect property checks work on.
  ConnectPropertyContext propertyContext() noexcept;
  // The runtime error of an operation this library does not provide.
  ORVEX_Retcode notBuilt(const char* feature) noexcept;
  // getRequestPacket for `anchor`, the anchor session the caller holds
  // (null when there is none): its packet size and limit.
  std::int32_t getRequestPacket(RequestPacket& packet, Error& error, std::uint64_t size,
                                const PhysicalConnection* anchor) noexcept;
  // Commit (`commit`) or rollback: one request, its outcome in the errors.
  ORVEX_Retcode endTransaction(bool commit) noexcept;
  // Commit or rollback of a write transaction that lost its sessions: what
  // ran on a new session since is rolled back; a commit fails with the
  // loss's error. The mark is forgotten.
  ORVEX_Retcode endLostTransaction(bool commit) noexcept;
  // The master's physical connection for a redirected commit; 0: none.
  std::int32_t masterConnectionForCommit() noexcept;

  // First, so that every part may report on the connection's own list.
  ConnectionItemState itemState_;
  ClientInfoListener clientInfoListener_{*this};
  PropertyServices propertyServices_{*this};
  ReleaseHost releaseHost_{*this};
  JoinServices joinServices_{*this};
  SessionOwner sessionOwner_{*this};
  TopologyHost topologyHost_{*this};
  PathHost pathHost_{*this};
  Environment* environment_;
  Runtime* runtime_;
  ClientRuntime* client_;
  zqtc::allocator* allocator_;
  ORVEX_Connection* handle_ = nullptr;
  Counters counters_{};
  ConnectProperties properties_;
  // Whether properties_ holds ASSOCIATEDCONNECTIONID, searched again only
  // after properties_ changed (every request asks).
  PropertyPresence associatedConnectionSet_{"ASSOCIATEDCONNECTIONID"};
  ClientInfo clientInfo_;
  ConnectionCredentials credentials_;
  EncodedString cursorPrefix_;
  ConnectionFields fields_;
  ConnectionSettings settings_;
  PhysicalConnectionSet set_;
  // Serialises the connection's own requests (commit, rollback, the XA
  // requests, the session-wide SQL) with the topology updates a reply
  // brings, which cancel reads from another thread; guards the keep-alive
  // registry of serverObjects_.
  Synchronization::AnnotatedMutex internalMutex_;
  // Held by the application's call (lock/unlock through the exported
  // handle), across calls: the analysis cannot follow it, so what it guards
  // (every member not marked otherwise) is not marked.
  Synchronization::SystemMutex apiMutex_;
  // The XA calls and the implicit XA START (connection_xa_side.h).
  ConnectionXaSide xa_{*this, internalMutex_};
  // The settings carried to every session and the current schema
  // (connection_session_side.h).
  ConnectionSessionSide sessionSide_{*this, internalMutex_, settings_};
  std::atomic<std::int32_t> physicalCounter_{0};
  zqtc::mt19937 random_;  // seeded by the constructor
  Transaction transaction_;
  StatementSequenceInfo sequenceInfo_;
  void* tableTypes_ = nullptr;  // the application's; not owned
  std::atomic<std::uint8_t*> packetBuffer_{nullptr};
  std::uint64_t packetBufferSize_ = 0;
  ConnectionTimeStamps timeStamps_;
  ConnectionSessionVariables sessionVariables_;
  ConnectionTopology topology_;

  // Server cursors, statements and LOBs; statements on the connection.
  // The limit the server's connect options gave (0: no lazy drops).
  std::uint32_t lazyDropLimit() const noexcept {
    return fields_.maxLazyDroppedStatements > 0
               ? static_cast<std::uint32_t>(fields_.maxLazyDroppedStatements)
               : 0;
  }
  const ConnectionItem& errorItem() const noexcept override { return asItem(); }
  ServerObjectRelease serverObjects_{releaseHost_, *allocator_};
  // The roles its statements hold (statement_roles.h), made once and
  // handed to the statement factory with every statement it makes.
  const StatementRoles statementRoles_{roles()};
  // The exported statements and the kept-alive LOBs.
  ExportedStatementList exportedStatements_{*allocator_};
  // The result set FETCH whose reply is outstanding (not owned; it
  // unregisters itself), the parse-info cache, the key ids of the last key
  // operation.
  OutstandingPrefetch* outstandingPrefetch_ = nullptr;
  ParseInfoCache parseInfoCache_{0, 0};
  // The column translators kept for the next result of the same columns
  // (owned; under the API mutex); keeping ends as the destructor starts.
  Session::KeptColumns* keptColumns_ = nullptr;
  // The last COMMIT or ROLLBACK segment built, for the next one while the
  // request would come out the same.
  KeptRequestSegment keptEndSegment_ CALDER_GUARDED_BY(internalMutex_);
  // The blocks of the last statement, result set and fetch chunk that
  // ended, by ItemBlock.
  Session::KeptBlock keptBlocks_[3];
  Session::KeptBlock& keptBlock(ItemBlock kind) noexcept {
    return keptBlocks_[static_cast<std::size_t>(kind)];
  }
  bool keepsColumns_ = true;
  zqtc::vector<ClientEncryptionKeyId> affectedKeyIds_{*allocator_};
  // Close and diagnostics (the closing flag is the request path's).
  bool disconnected_ = false;

  // The request path: its state, sends, receives, reply processing and
  // communication errors.
  RequestPath requestPath_{RequestPathParts{.packets = *this,
                                            .item = asItem(),
                                            .ownErrors = itemErrors(),
                                            .allocator = *allocator_,
                                            .runtime = runtime_,
                                            .identity = this,
                                            .sessions = set_,
                                            .transaction = transaction_,
                                            .fields = fields_,
                                            .settings = settings_,
                                            .properties = properties_,
                                            .clientInfo = clientInfo_,
                                            .credentials = credentials_,
                                            .topology = topology_,
                                            .sessionSide = sessionSide_,
                                            .sessionVariables = sessionVariables_,
                                            .serverObjects = serverObjects_,
                                            .sequenceInfo = sequenceInfo_,
                                            .outstandingPrefetch = outstandingPrefetch_,
                                            .counters = counters_},
                           pathHost_};
  std::int32_t implicitXAState_ = IMPLICIT_XA_NONE;

  // ---- Cancel (connection_cancel.cpp) ----

  // What the clone constructor copies of its source.
  using CloneSettings = ConnectionCloneSettings;
  CloneSettings cloneSettings() const noexcept;
  void applyCloneSettings(const CloneSettings& settings) noexcept;
  // What a cancel on another thread logs on with; its mutex guards the
  // writes of credentials_.password.
  CancelLogonSnapshot cancelLogon_{*allocator_, credentials_.password};
  std::atomic<std::uint64_t> cancelCount_{0};  // profile counter 9, folded in on reading
};

}  // namespace ORVEX::Session
