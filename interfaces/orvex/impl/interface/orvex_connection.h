// ORVEX_ConnectionItem and ORVEX_Connection: the application's handle of
// one database session. A handle holds one pointer, to its storage (the
// implementation connection and the handle's embedded error handle); it is
// made only by ORVEX_Environment::createConnection and ends with
// ORVEX_Environment::releaseConnection.
//
// The calling frame of every locked method: refuse a handle that is not
// live (released, or never made by the library: only its address is
// compared) or has no storage, through the no-implementation path (the
// process-wide error handle pointed at the out-of-memory error object, the
// method's failure value); otherwise take the connection's API mutex, clear
// its error, call, leave the mutex (also when the call raises; the
// exception then passes on to the caller).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/interface/orvex_error_handle.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_ConnectProperties;
class ORVEX_Environment;

namespace ORVEX {
class Connection;
struct ConnectionStorage;
}  // namespace ORVEX

class ORVEX_ConnectionItem {
 public:
  // The item's error object, read by the application; for a handle without
  // implementation the process-wide out-of-memory handle. Takes no lock.
  ORVEX_ErrorHndl& error() noexcept;
  void clearError() noexcept;

 protected:
  friend class ORVEX_Environment;
  explicit ORVEX_ConnectionItem(ORVEX::ConnectionStorage* storage) noexcept : storage_(storage) {}
  ~ORVEX_ConnectionItem() = default;
  ORVEX_ConnectionItem(const ORVEX_ConnectionItem&) = default;
  ORVEX_ConnectionItem& operator=(const ORVEX_ConnectionItem&) = default;

  // The implementation behind a live handle with storage, else null.
  ORVEX::Connection* implementation() const noexcept;

  ORVEX::ConnectionStorage* storage_;  // null when it could not be allocated
};

class ORVEX_Connection : public ORVEX_ConnectionItem {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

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
  ORVEX_Retcode commit();
  ORVEX_Retcode rollback();
  bool isConnected() const;
  bool isUnicodeDatabase() const;
  // True when the handle is live and has its implementation; else the
  // no-implementation path and false.
  bool checkConnection() const noexcept;
  // The API mutex, for grouping calls; nothing on a handle without
  // implementation.
  void lock() const noexcept;
  void unlock() const noexcept;

 private:
  friend class ORVEX_Environment;
  explicit ORVEX_Connection(ORVEX::ConnectionStorage* storage) noexcept
      : ORVEX_ConnectionItem(storage) {}
  ~ORVEX_Connection() = default;
  ORVEX_Connection(const ORVEX_Connection&) = delete;
  ORVEX_Connection& operator=(const ORVEX_Connection&) = delete;

  template <class Result, class Call>
  Result inConnectionFrame(Result failure, Call call) const;
};
