// ORVEX_ClientInfo: the application's handle of a connection's client
// information (ORVEX::ClientInfo). It is handed out only by
// ORVEX_Connection::getClientInfo and lives in the connection handle's
// storage; a copy shares the map. Keys are taken as given (no upper case,
// no alias). None of these methods takes the connection's API mutex.
//
// An empty handle (no map) ignores setters, returns the default from the
// text getter and ORVEX_NO_DATA_FOUND from the buffer getter.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_Connection;

namespace ORVEX {
class ClientInfo;
struct ConnectionStorage;
}  // namespace ORVEX

class ORVEX_ClientInfo {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  ORVEX_ClientInfo(const ORVEX_ClientInfo&) noexcept = default;
  ORVEX_ClientInfo& operator=(const ORVEX_ClientInfo&) noexcept = default;

  // The terminated `value` (ASCII, or in `encoding`), or `length` bytes
  // of it; invalid text or exhausted memory leave the map unchanged.
  void setProperty(const char* key, const char* value) noexcept;
  void setProperty(const char* key, const char* value, Encoding encoding) noexcept;
  void setProperty(const char* key, const char* value, std::int64_t length,
                   Encoding encoding) noexcept;

  // The stored text of `key`, in the encoding it was stored with; null for
  // an empty value; `defaultValue` when absent.
  const char* getProperty(const char* key, const char* defaultValue = nullptr) const noexcept;
  // The value of `key` converted into `buffer` (`bufferSize` bytes) in
  // `encoding`, terminated when `terminate` is set: ORVEX_NO_DATA_FOUND
  // when absent; for an empty value ORVEX_OK with the indicator -1; else
  // ORVEX_OK, or ORVEX_DATA_TRUNC with the needed length in the indicator.
  ORVEX_Retcode getProperty(const char* key, void* buffer, std::int64_t* lengthIndicator,
                            std::int64_t bufferSize, Encoding encoding,
                            bool terminate) const noexcept;

  bool isEmpty() const noexcept { return info_ == nullptr; }

 private:
  friend class ORVEX_Connection;
  friend struct ORVEX::ConnectionStorage;
  ORVEX_ClientInfo() noexcept = default;
  explicit ORVEX_ClientInfo(ORVEX::ClientInfo* info) noexcept : info_(info) {}

  ORVEX::ClientInfo* info_ = nullptr;  // the connection's; null: empty handle
};
