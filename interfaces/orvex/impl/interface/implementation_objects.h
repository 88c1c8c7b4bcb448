// What the handle classes of the interface need of the library's
// environment and connection objects: the calls they forward inside their
// calling frame. The environment and connection of the session layer
// implement them; tests supply doubles.
//
// A connection lives on its environment's allocator and is given back to
// the environment, which destroys it; the handle never destroys it.
//
// The library orvex_interface (interfaces/orvex/impl/interface/) holds the exported interface
// frame: the bodies of the handle classes ORVEX_Environment, ORVEX_Connection,
// ORVEX_ConnectProperties, ORVEX_ClientInfo and ORVEX_ErrorHndl and of the value ORVEX_XidList
// (their headers are orvex_public's), the handle storages (connection_storage.h: the item storage
// every handle holds, the connection's with the registry of its statement handles,
// statement_registry.h), the hook through which the statement handles are made
// (statement_handle_maker.h), the calling frames (under the connection's API mutex with the error
// cleared, under the mutex only, unlocked for cancel and abort), the no-implementation path with
// its process-wide error handle, the record of live handles that refuses released ones, and what
// the handles need of the session layer's environment and connection (implementation_objects.h);
// the profile handle over the runtime's counters (orvex_profile.cpp).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_Connection;
class ORVEX_XidList;
struct ORVEX_Xid;

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ClientInfo;
class Runtime;
class ConnectProperties;
class Error;
class PreparedStatement;
class Statement;

class Connection : public ConnectionItem {
 public:
  enum class CloseMode { ROLLBACK, COMMIT, DISCONNECT };

  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // The connection's API mutex (recursive).
  virtual void lock() noexcept = 0;
  virtual void unlock() noexcept = 0;
  // The error object of the connection, as the application looks at it.
  virtual Error& applicationCheckError() noexcept = 0;
  // The same object, where calls record their errors.
  virtual Error& error() noexcept = 0;
  virtual void clearError() noexcept = 0;

  // Texts of `length` bytes (-3: terminated) in `encoding`.
  virtual ORVEX_Retcode connect(const char* host, std::int64_t hostLength, const char* user,
                                std::int64_t userLength, const char* password,
                                std::int64_t passwordLength,
                                ORVEX_StringEncodingType::Encoding encoding,
                                const ConnectProperties& properties) = 0;
  // The connect-by-URL forms: every connect datum from the texts and the map.
  virtual ORVEX_Retcode connectByURL(const char* text, std::int64_t length, const char* text2,
                                     std::int64_t length2,
                                     ORVEX_StringEncodingType::Encoding encoding,
                                     ConnectProperties& properties) = 0;
  virtual ORVEX_Retcode close(CloseMode mode) = 0;
  virtual ORVEX_Retcode commit() = 0;
  virtual ORVEX_Retcode rollback() = 0;
  virtual bool isConnected() const noexcept = 0;
  // A write transaction lost with its sessions, not ended yet by the
  // application (orvex_connection.h).
  virtual bool hasLostTransaction() const noexcept { return false; }
  // The handle that stands for the connection, or null.
  virtual void setHandle(ORVEX_Connection* handle) noexcept = 0;

  // Drops the communication at once; called without the API mutex.
  virtual ORVEX_Retcode abort() = 0;
  // Cancels the running call (with `force`: ends the session on the
  // server); called without the API mutex. ORVEX_NO_DATA_FOUND when
  // nothing runs.
  virtual ORVEX_Retcode cancel(bool force) = 0;

  // Runs `sql` (zero-terminated) as the connection runs its own SQL texts:
  // one direct execution on the primary physical connection, nothing read
  // back but the result. 0, or 1 with the error on the connection.
  virtual ORVEX_Retcode executeSqlInternal(const char* sql) = 0;

  // ---- Settings ----

  // Refused (with an error) while an XA transaction runs.
  virtual void setAutoCommit(bool value) = 0;
  virtual bool getAutoCommit() const = 0;
  virtual void setSQLMode(int mode) = 0;
  virtual ORVEX_Retcode setTransactionIsolation(int level) = 0;
  virtual int getTransactionIsolation() const = 0;
  virtual int getKernelVersion() const = 0;
  // The current schema converted into `buffer` (`size` bytes) in
  // `encoding`; its length in `lengthIndicator`, problems in the error.
  virtual void getCurrentSchema(void* buffer, ORVEX_StringEncodingType::Encoding encoding,
                                std::int64_t size, std::int64_t* lengthIndicator) const = 0;
  // Writes the negotiated features into `features` as keys.
  virtual ORVEX_Retcode getConnectionFeatures(ConnectProperties& features) = 0;
  // The connection's client information, or null.
  virtual ClientInfo* getClientInfo() = 0;

  // ---- What the server named at logon, for applications to show ----

  // The database name (the one asked for, else the one the server named),
  // ASCII; "" when none is known.
  virtual const char* getDatabaseName() const noexcept { return ""; }
  // The server's full version text of its logon reply; "" when none.
  virtual const char* getServerVersion() const noexcept { return ""; }

  // ---- State ----

  // True while the connection has an XA transaction object.
  virtual bool isDistributedTransaction() const = 0;
  // 0 no transaction, 1 read transaction, 2 write transaction.
  virtual int getTransactionStatus() const = 0;
  // The feature SCROLLABLERESULT.
  virtual bool isScrollableResultSupported() const noexcept = 0;
  virtual bool isCommitRedirected() const noexcept = 0;
  // The server runs the Vantor edition.
  virtual bool isVantorServer() const noexcept = 0;
  // The application's table-types pointer (not owned), or null.
  virtual void* getTableTypes() const noexcept = 0;
  virtual void setTableTypes(void* tableTypes) noexcept = 0;
  // The profile counters, COUNTER_COUNT of them.
  static constexpr int COUNTER_COUNT = 41;
  // `index` is below COUNTER_COUNT.
  virtual std::uint64_t getCounter(int index) const noexcept = 0;

  // ---- XA ----

  // The X/Open XA requests with the caller's values; `flags` as in X/Open.
  virtual ORVEX_Retcode xopenStart(const ORVEX_Xid* xid, int flags) = 0;
  virtual ORVEX_Retcode xopenEnd(const ORVEX_Xid* xid, int flags) = 0;
  virtual ORVEX_Retcode xopenPrepare(const ORVEX_Xid* xid) = 0;
  virtual ORVEX_Retcode xopenCommit(const ORVEX_Xid* xid, bool onePhase) = 0;
  virtual ORVEX_Retcode xopenRollback(const ORVEX_Xid* xid) = 0;
  virtual ORVEX_Retcode xopenForget(const ORVEX_Xid* xid) = 0;
  // Fills `list` through ORVEX_XidList::addItems.
  virtual ORVEX_Retcode xopenRecover(int flags, ORVEX_XidList* list) = 0;

  // ---- Statements ----

  // True when direct executions are routed (routeDirectExecute set, the
  // DISTRIBUTION mode STATEMENT or ALL, more than one topology entry): every
  // statement is then a prepared one.
  virtual bool isRouteDirectExecute() const = 0;
  // A new statement, or null; the connection's error is cleared first.
  virtual Statement* createStatement() = 0;
  virtual PreparedStatement* createPreparedStatement() = 0;
  // Destroys a statement this connection made.
  virtual void releaseStatement(Statement* statement) = 0;
  virtual void releaseStatement(PreparedStatement* statement) = 0;

 protected:
  Connection() = default;
  Connection(const Connection&) = default;
  Connection& operator=(const Connection&) = default;
};

class Environment {
 public:
  virtual ~Environment() = default;
  virtual zqtc::allocator& getAllocator() noexcept = 0;
  virtual Runtime& getRuntime() noexcept = 0;
  // A new connection on `allocator`; null when none can be had.
  virtual Connection* getConnection(zqtc::allocator& allocator) noexcept = 0;
  // Takes a connection back and destroys it.
  virtual void releaseConnection(Connection* connection) noexcept = 0;

 protected:
  Environment() = default;
  Environment(const Environment&) = default;
  Environment& operator=(const Environment&) = default;
};

// How an ORVEX_Environment gets its environment object: the session layer
// installs the maker of its own; until then (and in tests) the installed
// one is used. The maker returns an environment on `runtime`'s allocator or
// null, and the destroyer destroys one it made.
struct EnvironmentMaker {
  Environment* (*make)(Runtime& runtime) noexcept = nullptr;
  void (*destroy)(Environment* environment) noexcept = nullptr;
};
void installEnvironmentMaker(const EnvironmentMaker& maker) noexcept;
const EnvironmentMaker& environmentMaker() noexcept;

}  // namespace ORVEX
