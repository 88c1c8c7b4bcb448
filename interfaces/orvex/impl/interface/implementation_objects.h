// What the handle classes of the interface need of the library's
// environment and connection objects: the calls they forward inside their
// calling frame. The environment and connection of the session layer
// implement them; tests supply doubles.
//
// A connection lives on its environment's allocator and is given back to
// the environment, which destroys it; the handle never destroys it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_Connection;

namespace zqtc {
class allocator;
}

namespace ORVEX {

class Runtime;
class ConnectProperties;
class Error;

class Connection : public ConnectionItem {
 public:
  enum class CloseMode { ROLLBACK, COMMIT, DISCONNECT };

  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // The connection's API mutex (recursive).
  virtual void lock() noexcept = 0;
  virtual void unlock() noexcept = 0;
  // The error object of the connection, as the application looks at it.
  virtual Error& applicationCheckError() noexcept = 0;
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
  // The handle that stands for the connection, or null.
  virtual void setHandle(ORVEX_Connection* handle) noexcept = 0;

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
