// ORVEX::LOB: the handle behind one exported ORVEX_LOB, one large-object
// value that the application reads or writes piece by piece, and
// ORVEX::LOBOwner, what the handle and the exported variable use of the
// connection item that handed it out (a row set, a prepared statement, or
// for a keep-alive handle the connection's keep-alive host).
//
// The handle sends nothing: every operation goes to its owner's read or
// write host with the handle as first argument, and the handle keeps the
// application's read position. It owns nothing; it lives on its owner's
// allocator, and its owner's registry (LOBHost) frees it when it
// invalidates it. Exactly one of the read and the write host is set.
//
// The application's LOB variable (ORVEX::Conversion::LOBVariable) is two
// pointers, the handle and its owner, the layout of the exported ORVEX_LOB.
//
// The library orvex_lob (interfaces/orvex/impl/lob/) holds large objects without their round trips:
// the locator (LocatorID), the LOB descriptor of row data read and checked before use
// (lob_descriptor.h), the value being read (ReadLOB: chunk requests, READLOB reply entries, the
// transfers into the application's buffer, search entries), the value being written (WriteLOB: the
// execute descriptor, the pieces in the PARAMETERS part and in WRITELOB requests; WriteLOBCopy),
// the handle behind every exported ORVEX_LOB (LOB) with what it needs of the item that handed it
// out (LOBOwner), and the hosts' registries (LOBHost, ReadLOBHost, WriteLOBHost, lob_hosts.h).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/impl/lob/locator_id.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ConnectionItem;
class Error;
class LOBHost;
class ReadLOBHost;
class WriteLOBHost;
namespace Session {
class ItemHome;
}

class LOBOwner {
 public:
  // The item's hosts; either may be null.
  virtual ReadLOBHost* lobReadHost() noexcept = 0;
  virtual WriteLOBHost* lobWriteHost() noexcept = 0;
  // The error list LOB operations report to and the item it names.
  virtual Error& lobErrors() noexcept = 0;
  virtual const ConnectionItem& lobErrorItem() const noexcept = 0;
  // The allocator handles of this owner live on.
  virtual zqtc::allocator& lobAllocator() noexcept = 0;
  // The logical connection (its item home) whose API mutex guards the
  // item; null: none.
  virtual Session::ItemHome* lobConnection() noexcept = 0;

 protected:
  virtual ~LOBOwner() = default;
};

// The LOB host types and the host type of their pieces.
inline constexpr std::int32_t LOB_HOSTTYPE_BLOB = ORVEX_HOSTTYPE_BLOB;
inline constexpr std::int32_t LOB_HOSTTYPE_ASCII_CLOB = ORVEX_HOSTTYPE_ASCII_CLOB;
inline constexpr std::int32_t LOB_HOSTTYPE_UTF8_CLOB = ORVEX_HOSTTYPE_UTF8_CLOB;
inline constexpr std::int32_t LOB_HOSTTYPE_UCS2_BE_CLOB = ORVEX_HOSTTYPE_UCS2_BE_CLOB;
inline constexpr std::int32_t LOB_HOSTTYPE_UCS2_LE_CLOB = ORVEX_HOSTTYPE_UCS2_LE_CLOB;
// 22 -> 1 BINARY, 23 -> 2 ASCII, 24 -> 4 UTF8, 25 -> 20 UCS2 (BE), 26 -> 21
// UCS2 (LE); any other 0.
std::int32_t lobDataHostType(std::int32_t hostType) noexcept;

class LOB {
 public:
  static constexpr std::int32_t OPEN = 0;
  static constexpr std::int32_t CLOSED = 1;
  static constexpr std::int32_t INVALID = 2;

  // A handle of `index` (1-based column or parameter) and `row` for
  // `owner`: for reading (its read host) or writing (its write host).
  LOB(std::int32_t index, std::int64_t row, std::int32_t hostType, bool forRead,
      const LocatorID& locator, LOBOwner& owner)
  noexcept;
  LOB(const LOB&) = delete;
  LOB& operator=(const LOB&) = delete;

  // Makes a handle on `owner`'s allocator (null when none can be had).
  static LOB* create(std::int32_t index, std::int64_t row, std::int32_t hostType, bool forRead,
                     const LocatorID& locator, LOBOwner& owner) noexcept;
  // Destroys a handle and frees it through its own allocator.
  static void destroy(LOB* lob) noexcept;

  ORVEX_Retcode putData(const void* data, const std::int64_t* lengthIndicator);
  ORVEX_Retcode putData(const void* data, const std::int64_t* lengthIndicator,
                        ORVEX_StringEncodingType::Encoding encoding);
  // Reads from `*position` (null: where the last read stopped) into `data`
  // of `size` bytes; `lengthIndicator` may be null.
  ORVEX_Retcode getData(void* data, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t* position, bool terminate);
  // Searches `pattern` from `*position` and reads from where it is found.
  ORVEX_Retcode getData(void* data, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t* position, const void* pattern, std::int64_t patternLength,
                        std::int64_t* foundPosition, bool terminate);
  // Characters (bytes for a BLOB) as the read host reports them; -1 with
  // runtime error 120 without read host.
  std::int64_t getLength();
  // The exported close: the host's closeLOB while open; then position 0,
  // status closed.
  ORVEX_Retcode close();
  // A copy owned by `connectionOwner` under keep-alive index `index`
  // (column 1, row = index); null with the memory-allocation error on
  // `error`. Not registered here.
  LOB* cloneForKeepAlive(std::int64_t index, LOBOwner& connectionOwner, Error& error,
                         bool quiet) const noexcept;

  std::int32_t getIndex() const noexcept { return m_index; }
  std::int64_t getRow() const noexcept { return m_row; }
  const LocatorID& getLocator() const noexcept { return m_locator; }
  std::int32_t getHostType() const noexcept { return m_hosttype; }
  std::int32_t getDataHostType() const noexcept { return lobDataHostType(m_hosttype); }
  LOBOwner* getOwner() const noexcept { return m_owner; }
  ReadLOBHost* getReadHost() const noexcept { return m_readhost; }
  WriteLOBHost* getWriteHost() const noexcept { return m_writehost; }
  // The registry of the host (write host first).
  LOBHost* getHost() const noexcept;
  std::int32_t getStatus() const noexcept { return m_status; }
  void setStatus(std::int32_t status) noexcept { m_status = status; }
  std::int64_t getPosition() const noexcept { return m_position; }
  bool isKeepAliveClone() const noexcept { return m_keepaliveclone; }

 private:
  ~LOB() = default;

  std::int32_t m_index;
  std::int64_t m_row;
  LocatorID m_locator;
  std::int32_t m_hosttype;
  LOBOwner* m_owner;
  ReadLOBHost* m_readhost = nullptr;
  WriteLOBHost* m_writehost = nullptr;
  std::int32_t m_status = OPEN;
  std::int64_t m_position = 1;
  zqtc::allocator* m_allocator;
  bool m_keepaliveclone = false;
};

// "LOB[column=" index ", row=" row "] [" address "]"; a keep-alive clone
// "LOB[index=" row "] [" address "]".
zqtc::ostream& operator<<(zqtc::ostream& out, const LOB& lob);

namespace Conversion {

// The application's LOB host variable, laid out as the exported ORVEX_LOB.
struct LOBVariable {
  LOB* handle = nullptr;      // null: the variable holds no LOB
  LOBOwner* owner = nullptr;  // the item through which it is used
};

}  // namespace Conversion

}  // namespace ORVEX
