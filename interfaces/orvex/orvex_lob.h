// ORVEX_LOB: streaming access to one large-object value. The library
// writes it into the application's host variable when a LOB column or
// output parameter is read with a LOB host type (a readable LOB), or when
// a LOB parameter is bound with one (a writable LOB, filled with putData
// after the execution). It holds the library's handle and the item that
// handed it out (a row set, a prepared statement, or the connection for a
// LOB kept alive); it owns neither.
//
// Every method but getPreferredDataSize holds the API mutex of the item's
// connection. A LOB without item, without handle or no longer open gives
// ORVEX_INVALID_OBJECT (getLength -1, getPosition 0); an item that cannot
// serve the access, or does not know the LOB, gives runtime error 118
// ("Invalid LOB object") on the item's error list and ORVEX_NOT_OK. Errors
// of the operation itself go to the item's error list, which the
// application reads through the statement or result set that handed the
// LOB out. When the item drops its LOBs (its result set moves on or ends,
// its statement executes again) the LOB is gone: the application must not
// use the variable after that, unless it kept the LOB alive.
//
// Positions are 1-based, in characters for character LOBs and in bytes
// for BLOBs.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {
class LOB;
class LOBOwner;
}  // namespace ORVEX

class ORVEX_LOB {
 public:
  // Reads from the current position into `buffer` (`size` bytes), the
  // length that remained in `*lengthIndicator` (may be null).
  ORVEX_Retcode getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                        bool terminate);
  // The same from `position`.
  ORVEX_Retcode getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t position, bool terminate);
  // Searches `pattern` (`patternLength` bytes, at most 256 once converted)
  // from `position` on the server, stores where it begins in
  // `*foundPosition` (ORVEX_NO_DATA_FOUND when nowhere) and reads from
  // there; `size` 0 only searches.
  ORVEX_Retcode getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t position, const void* pattern, std::int64_t patternLength,
                        std::int64_t* foundPosition, bool terminate);
  // Sends the next piece of a writable LOB (`*lengthIndicator` bytes; -3
  // zero-terminated), in the encoding of its host type or in `encoding`.
  ORVEX_Retcode putData(const void* data, std::int64_t* lengthIndicator);
  ORVEX_Retcode putData(const void* data, std::int64_t* lengthIndicator,
                        ORVEX_StringEncodingType::Encoding encoding);
  // Closes the LOB (a writable one sends its end); afterwards every method
  // gives ORVEX_INVALID_OBJECT.
  ORVEX_Retcode close();
  // Characters (bytes for a BLOB) of the whole value; -1 on failure.
  std::int64_t getLength();
  // The next read position; 0 after a failed read or a close.
  std::int64_t getPosition();
  // The piece size reads should ask for: 1,047,552 on a connection,
  // 2,147,483,646 without one.
  std::int64_t getPreferredDataSize();
  // With true the LOB stays readable after its result set moves on or is
  // closed: the variable then refers to a copy its connection keeps until
  // it is closed. False, or true again on a kept-alive LOB, changes
  // nothing (ORVEX_NOT_OK).
  ORVEX_Retcode setKeepAlive(bool keepAlive);

 private:
  ORVEX::LOB* m_lob = nullptr;        // not owned; null: no LOB
  ORVEX::LOBOwner* m_item = nullptr;  // not owned; the item that handed it out
};
