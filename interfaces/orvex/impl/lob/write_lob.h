// ORVEX::Conversion::WriteLOB: one LOB input value of a prepared statement
// (one LOB parameter of one row), moved to the server in pieces:
//
// 1. putExecuteDescriptor writes the execute descriptor into the row of
//    the PARAMETERS part: the type code, then options (2 data included, 4
//    last data), int32 length and int32 position of the included data.
// 2. transferStream(ParametersPart) puts as much data as fits behind the
//    rows of the part (the room rounded down to 8 and a reserve kept back
//    for the rest of the request).
// 3. transferStream(WriteLOBRequestPart) writes the rest as WRITELOB
//    REQUEST entries (locator id, options, int64 offset -1 meaning append,
//    int32 length, data), once the execute reply assigned the locator.
//
// The data stays the application's: a WriteLOB reads it from the bound
// buffer piece by piece and never copies the whole value; a WRITELOB
// request that borrows bytes (protocol/borrowed_bytes.h) takes large binary
// pieces without copying them at all. Character data
// is converted into CESU-8 as it is written. Nothing is written outside a
// part's free space.
//
// WriteLOBCopy takes its data from a LOB the application has read: it reads
// that LOB once into a buffer of its own, then writes like a WriteLOB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/locator_id.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/retcode.h"

namespace zqtc {
class allocator;
}

namespace ORVEX::Conversion {

struct LOBVariable;

class WriteLOB {
 public:
  // The smallest binary piece a WRITELOB request leaves in the
  // application's buffer until it is sent.
  static constexpr std::size_t kBorrowedPieceAtLeast = 16384;

  // `data` of `bufferLength` bytes with the row's `lengthIndicator` (may be
  // null) and `terminate` for a parameter of SQL type `sqlType` (25, 26 or
  // 27) bound with `hostType`; a length indicator of -1 makes the value
  // NULL and finished.
  WriteLOB(std::int32_t column, std::int64_t row, std::uint8_t sqlType, std::int32_t hostType,
           const void* data, std::uint64_t bufferLength, const std::int64_t* lengthIndicator,
           bool terminate, bool deferred) noexcept;
  WriteLOB(const WriteLOB&) = delete;
  WriteLOB& operator=(const WriteLOB&) = delete;
  virtual ~WriteLOB();

  // Destroys a WriteLOB made on `allocator` and frees it.
  static void destroy(WriteLOB* writeLOB, zqtc::allocator& allocator) noexcept;

  // Into a WRITELOB request: 0 complete, 2 more remains (`bufferFull` set
  // when not even an entry header fits), 99 data at execute, 1 failed.
  virtual ORVEX_Retcode transferStream(Communication::Protocol::WriteLOBRequestPart& part,
                                       const LOBItem& item, bool closeAtEnd, bool forPutData,
                                       bool* bufferFull);
  // Into the PARAMETERS part: 0, 2 more remains, 99 data at execute, 1
  // failed (runtime error 67 when not even the reserve is left).
  virtual ORVEX_Retcode transferStream(Communication::Protocol::ParametersPart& part,
                                       const LOBItem& item, bool closeAtEnd, bool noReserve,
                                       bool sendDeferred);

  // New data for the next piece: runtime error 118 when the value is
  // finished or has a zero locator.
  ORVEX_Retcode setData(const void* data, const std::int64_t* lengthIndicator,
                        std::uint64_t bufferLength, bool terminate, const LOBItem& item) noexcept;
  ORVEX_Retcode setData_encoding(const void* data, const std::int64_t* lengthIndicator,
                                 std::uint64_t bufferLength, bool terminate, std::int32_t encoding,
                                 const LOBItem& item) noexcept;
  // The descriptor field behind the pending row bytes: 0, 5 when it does
  // not fit (the view's value counters reset), 1 with runtime error 77
  // while a field is open.
  ORVEX_Retcode putExecuteDescriptor(Communication::Protocol::ParametersPart& part,
                                     const LOBItem& item) noexcept;
  // The end of the current piece's data: 0, or 1 with runtime error 71 or
  // 33.
  ORVEX_Retcode computeDataEnd(const LOBItem& item) noexcept;
  void setLastDataFlag(Communication::Protocol::ParametersPart& part) noexcept;
  void setLastDataFlag(Communication::Protocol::WriteLOBRequestPart& part) noexcept;
  // Ends the value with an empty last piece.
  ORVEX_Retcode setDataEnd(Communication::Protocol::WriteLOBRequestPart& part,
                           const LOBItem& item) noexcept;

  // The locator of the WRITELOB REPLY, received on `connectionId`.
  void assignLocator(const std::uint8_t* id, std::int32_t connectionId) noexcept;
  // A new WRITELOB request gets a fresh entry.
  void resetRequestOffset() noexcept { m_requestoffset = 0; }
  // The bytes of the reserve the PARAMETERS part keeps back (the statement
  // context's length plus 44).
  void setRequestReserve(std::uint64_t reserve) noexcept { m_reserve = reserve; }

  std::int32_t getDataHostType() const noexcept;
  std::int32_t getDataEncoding() const noexcept;
  std::int32_t getColumn() const noexcept { return m_column; }
  std::int64_t getRow() const noexcept { return m_row; }
  std::int32_t getHostType() const noexcept { return m_hosttype; }
  const LocatorID& getLocator() const noexcept { return m_locator; }
  bool isFinished() const noexcept { return m_finished; }
  bool isNull() const noexcept { return m_null; }
  bool hasLocator() const noexcept { return m_haslocator; }
  bool isDataAtExecute() const noexcept { return m_dataatexecute; }
  // The bytes of the current piece taken so far.
  std::uint64_t getConsumed() const noexcept {
    return m_datapos == nullptr ? 0 : static_cast<std::uint64_t>(m_datapos - m_data);
  }

 protected:
  bool isLOBHandleHostType() const noexcept;
  void setDataHostTypeOverride(std::int32_t hostType) noexcept { m_datahosttype = hostType; }

 private:
  ORVEX_Retcode addStreamData(Communication::Protocol::ParametersPart& part, bool closeAtEnd,
                              bool noReserve, const LOBItem& item) noexcept;
  ORVEX_Retcode addStreamData(Communication::Protocol::WriteLOBRequestPart& part, bool closeAtEnd,
                              const LOBItem& item) noexcept;
  // Copies (binary) or converts into CESU-8 what `room` bytes at `target`
  // take of the current piece: 0 with `written` and `complete`, or 1 with
  // runtime error 74.
  // With `borrowed`, a binary piece of at least kBorrowedPieceAtLeast
  // bytes is left in the application's buffer for the request to send
  // (the room at `target` stays a hole) when the request takes it.
  ORVEX_Retcode copyPiece(std::uint8_t* target, std::uint64_t room, std::uint64_t& written,
                          bool& complete, const LOBItem& item,
                          Communication::Protocol::BorrowedBytes* borrowed = nullptr) noexcept;
  void writeRequestHeader(Communication::Protocol::WriteLOBRequestPart& part, std::uint8_t options,
                          std::uint32_t length) noexcept;
  // The descriptor's options byte in the part (null when none).
  std::uint8_t* descriptorAt(Communication::Protocol::ParametersPart& part) const noexcept;

  std::int32_t m_column;
  std::int64_t m_row;
  LocatorID m_locator;
  std::int32_t m_hosttype;
  const std::uint8_t* m_data;
  const std::uint8_t* m_dataend = nullptr;
  bool m_endknown = false;  // m_dataend computed
  const std::uint8_t* m_datapos = nullptr;
  std::uint64_t m_datalength;
  // The piece's length indicator, copied when the piece is given (the
  // binding it came from may be gone when the data is sent); null: none.
  const std::int64_t* m_lengthindicator;
  std::int64_t m_indicatorvalue = 0;
  bool m_terminate;
  std::uint8_t m_sqltype;
  std::uint64_t m_descriptoroffset = 0;  // from the part header; 0: none
  std::uint64_t m_requestoffset = 0;     // from the part header; 0: none
  std::uint32_t m_requestlength = 0;     // data bytes of the current entry
  std::uint64_t m_rowoffset = 0;
  std::uint64_t m_reserve = 44;
  bool m_finished = false;
  bool m_dataatexecute = false;
  bool m_haslocator = false;
  bool m_null = false;
  std::int32_t m_datahosttype = 0;
  bool m_deferred;
};

class WriteLOBCopy final : public WriteLOB {
 public:
  // The copy of the LOB in `*source` for a parameter bound with `hostType`;
  // its buffer lives on `allocator`.
  WriteLOBCopy(std::int32_t column, std::int64_t row, std::uint8_t sqlType, std::int32_t hostType,
               LOBVariable* source, zqtc::allocator& allocator) noexcept;
  ~WriteLOBCopy() override;

  ORVEX_Retcode transferStream(Communication::Protocol::WriteLOBRequestPart& part,
                               const LOBItem& item, bool closeAtEnd, bool forPutData,
                               bool* bufferFull) override;
  ORVEX_Retcode transferStream(Communication::Protocol::ParametersPart& part, const LOBItem& item,
                               bool closeAtEnd, bool noReserve, bool sendDeferred) override;
  // Reads the whole source LOB from position 1 into the copy buffer.
  ORVEX_Retcode readFully(const LOBItem& item);

 private:
  // Runtime error 126 when the source and the parameter take different
  // data host types.
  bool checkTypes(const LOBItem& item) const noexcept;

  LOBVariable* m_source;
  bool m_readDone = false;
  std::uint8_t* m_buffer = nullptr;
  std::int64_t m_lengthRead = 0;
  zqtc::allocator* m_allocator;
};

}  // namespace ORVEX::Conversion
