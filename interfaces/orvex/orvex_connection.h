// ORVEX_ConnectionItem and ORVEX_Connection: the application's handle of
// one database session. A handle holds one pointer, to its storage (the
// implementation connection and the handle's embedded error handle); it is
// made only by ORVEX_Environment::createConnection and ends with
// ORVEX_Environment::releaseConnection.
//
// Every method first refuses a handle that is not live (released, or never
// made by the library: only its address is compared) or has no storage,
// through the no-implementation path (the process-wide error handle pointed
// at the out-of-memory error object, the method's failure value). Then one
// of three frames:
// * connection frame: take the connection's API mutex, clear its error,
//   call, leave the mutex (also when the call raises; the exception then
//   passes on to the caller);
// * field frame: the same without clearing the error (reads and writes of
//   one field of the connection);
// * unlocked: call at once, without the mutex and without clearing, so
//   that another thread can stop a long call (cancel, abort).
// The failure value is given with each method when it is not ORVEX_NOT_OK,
// false, 0 or null.
#pragma once

#include <cstdint>

#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/orvex_sql_mode.h"
#include "interfaces/orvex/orvex_sql_warning.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_BatchPreparedStatement;
class ORVEX_ClientInfo;
class ORVEX_ConnectProperties;
class ORVEX_Environment;
class ORVEX_PreparedStatement;
class ORVEX_Statement;
class ORVEX_XidList;
struct ORVEX_Xid;

namespace ORVEX {
class Connection;
struct ConnectionItemStorage;
struct ConnectionStorage;
}  // namespace ORVEX

class ORVEX_ConnectionItem {
 public:
  // The item's error object, read by the application; for a handle without
  // implementation the process-wide out-of-memory handle. Takes no lock.
  ORVEX_ErrorHndl& error() noexcept;
  void clearError() noexcept;
  // Warnings are entries of the error object: always null.
  ORVEX_SQLWarning* warning() noexcept { return nullptr; }
  void clearWarnings() noexcept {}

 protected:
  friend class ORVEX_Environment;
  explicit ORVEX_ConnectionItem(ORVEX::ConnectionItemStorage* storage) noexcept
      : storage_(storage) {}
  ~ORVEX_ConnectionItem() = default;
  ORVEX_ConnectionItem(const ORVEX_ConnectionItem&) = default;
  ORVEX_ConnectionItem& operator=(const ORVEX_ConnectionItem&) = default;

  // The storage of a live handle whose storage has its item, else null.
  ORVEX::ConnectionItemStorage* liveStorage() const noexcept;

  ORVEX::ConnectionItemStorage* storage_;  // null when it could not be allocated
};

class ORVEX_Connection : public ORVEX_ConnectionItem {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  enum TransactionStatus : int {
    NO_TRANSACTION = 0,
    READ_TRANSACTION = 1,
    WRITE_TRANSACTION = 2,
  };
  // The X/Open XA flags.
  enum XaTransactionFlags : int {
    TMNOFLAGS = 0,
    TMJOIN = 0x200000,
    TMRESUME = 0x8000000,
    TMSUSPEND = 0x2000000,
    TMSUCCESS = 0x4000000,
    TMFAIL = 0x20000000,
    TMENDRSCAN = 0x800000,    // xaRecover: the end of a scan
    TMSTARTRSCAN = 0x1000000,  // xaRecover: the start of a scan
  };

  // The logon with host, user and password (byte lengths, -3: terminated);
  // the database name is not used.
  ORVEX_Retcode connect(const char* host, std::int64_t hostLength, const char* database,
                        std::int64_t databaseLength, const char* user, std::int64_t userLength,
                        const char* password, std::int64_t passwordLength, Encoding encoding);
  ORVEX_Retcode connect(const char* host, std::int64_t hostLength, const char* database,
                        std::int64_t databaseLength, const char* user, std::int64_t userLength,
                        const char* password, std::int64_t passwordLength, Encoding encoding,
                        const ORVEX_ConnectProperties& properties);
  ORVEX_Retcode connect(const char* host, const char* database, const char* user,
                        const char* password, Encoding encoding);
  ORVEX_Retcode connect(const char* host, const char* database, const char* user,
                        const char* password);
  ORVEX_Retcode connect(const char* host, const char* database, const char* user,
                        const char* password, const ORVEX_ConnectProperties& properties);
  ORVEX_Retcode connect(const char* host, const char* database, const char* user,
                        const char* password, Encoding encoding,
                        const ORVEX_ConnectProperties& properties);
  // Every connect datum from the properties.
  ORVEX_Retcode connect(const ORVEX_ConnectProperties& properties);
  // The connect-by-URL forms.
  ORVEX_Retcode connect(const char* text, std::int64_t length, const char* text2,
                        std::int64_t length2, Encoding encoding,
                        ORVEX_ConnectProperties& properties);
  ORVEX_Retcode connect();

  ORVEX_Retcode close();
  ORVEX_Retcode commitWorkRelease();
  ORVEX_Retcode disconnect();
  // Unlocked; abort leaves the error as it is.
  ORVEX_Retcode abort();
  ORVEX_Retcode cancel(bool force = false);
  // Runs `sql` (zero-terminated, not null) as the connection runs its own
  // SQL: one direct execution on the primary session; no result set.
  ORVEX_Retcode executeSqlInternal(const char* sql);
  ORVEX_Retcode commit();
  ORVEX_Retcode rollback();

  void setAutoCommit(bool value);
  bool getAutoCommit() const;
  void setSQLMode(ORVEX_SQLMode mode);
  ORVEX_Retcode setTransactionIsolation(int level);
  int getTransactionIsolation() const;
  int getKernelVersion() const;
  bool isConnected() const;
  // True while a write transaction whose sessions were lost (the server or
  // the network dropped them) has not been ended by a commit, rollback,
  // disconnect or connect: its commit fails, also once the connection is
  // down, and its rollback has nothing left to undo.
  bool hasLostTransaction() const;
  bool isDistributedTransaction() const;
  TransactionStatus getTransactionStatus();
  bool isUnicodeDatabase() const;
  // The outcome shows only in the error and the indicator.
  void getCurrentSchema(void* buffer, Encoding encoding, std::int64_t bufferSize,
                        std::int64_t* lengthIndicator) const;
  // ORVEX_NOT_OK for an empty map, before the frame: the connection's error
  // is then neither cleared nor set.
  ORVEX_Retcode getConnectionFeatures(ORVEX_ConnectProperties& features);
  // The handle's client-info handle on the connection's map; null when the
  // connection has none.
  ORVEX_ClientInfo* getClientInfo();

  // Field frame.
  bool isScrollableCursorSupported();
  bool isCommitRedirectedConnection();
  bool isVantorServer() const;
  void* getTableTypes() const;
  // Stores `tableTypes` only while no pointer is stored: the first non-null
  // one stays.
  void setTableTypes(void* tableTypes);
  // The profile counter at `index`; 0 for an index outside 0 to 40.
  std::uint64_t getCounter(int index) const;

  // What the server named at logon, field frame: the database name and
  // the server's full version text, "" when unknown. The text lives until
  // the next connect or close.
  const char* getDatabaseName() const;
  const char* getServerVersion() const;

  // The X/Open XA calls, with the caller's values.
  ORVEX_Retcode xaStart(const ORVEX_Xid* xid, XaTransactionFlags flags);
  ORVEX_Retcode xaEnd(const ORVEX_Xid* xid, XaTransactionFlags flags);
  ORVEX_Retcode xaPrepare(const ORVEX_Xid* xid);
  ORVEX_Retcode xaCommit(const ORVEX_Xid* xid, bool onePhase);
  ORVEX_Retcode xaRollback(const ORVEX_Xid* xid);
  ORVEX_Retcode xaForget(const ORVEX_Xid* xid);
  ORVEX_Retcode xaRecover(XaTransactionFlags flags, ORVEX_XidList* list);

  // Statements. createStatement gives a statement handle (orvex_statement.h)
  // registered on the connection; null with the connection's error when
  // the connection makes no statement or no handle can be allocated
  // (-10760). While the connection routes direct executions
  // createStatement is createPreparedStatement. Prepared statements are not
  // built: the connection makes none (runtime error 4) and null is
  // returned.
  ORVEX_Statement* createStatement();
  ORVEX_PreparedStatement* createPreparedStatement();
  // Destroys the handle with its result sets and gives its statement back;
  // nothing for null, for a released handle and for one of another
  // connection (a plain statement without error clearing, a prepared one
  // after it). Releasing the connection releases the statements still
  // held.
  void releaseStatement(ORVEX_Statement* statement);
  void releaseStatement(ORVEX_PreparedStatement* statement);
  // Batch prepared statements are not supported: runtime error 63 is
  // appended to the connection's error (nothing cleared) and null returned.
  ORVEX_BatchPreparedStatement* createBatchPreparedStatement();
  void releaseStatement(ORVEX_BatchPreparedStatement* statement);
  // True when the handle is live and has its implementation; else the
  // no-implementation path and false.
  bool checkConnection() const noexcept;
  // The API mutex, for grouping calls; nothing on a handle without
  // implementation.
  void lock() const noexcept;
  void unlock() const noexcept;

 private:
  friend class ORVEX_Environment;
  explicit ORVEX_Connection(ORVEX::ConnectionStorage* storage) noexcept;
  ~ORVEX_Connection() = default;
  ORVEX_Connection(const ORVEX_Connection&) = delete;
  ORVEX_Connection& operator=(const ORVEX_Connection&) = delete;

  // The implementation behind a live handle with storage, else null.
  ORVEX::Connection* implementation() const noexcept;
  ORVEX::ConnectionStorage* connectionStorage() const noexcept;

  template <class Result, class Call>
  Result inConnectionFrame(Result failure, Call call) const;
  template <class Result, class Call>
  Result inFieldFrame(Result failure, Call call) const;
  template <class Result, class Call>
  Result inUnlockedFrame(Result failure, Call call) const;
};
