// ORVEX::ReadLOB: the client side of one LOB value being read (a LOB column
// value of a fetched row, a LOB output parameter, or a keep-alive copy of
// either). It keeps the chunk of the value it currently has (the first may
// come with the descriptor, later ones in READLOB replies), copies from it
// into the application's buffer (character data converted from CESU-8 into
// the requested encoding) and says when and which chunk must come next. It
// sends nothing: its host runs the READLOB round trip and gives the reply
// to update.
//
// Rules it keeps:
// * Nothing of the application's buffer outside [data + offset, data +
//   datalength) is written, whatever the offset, the lengths or the chunks
//   say; a chunk is used only inside the bytes that were received.
// * Positions are 1-based, in characters for character LOBs (bytes for a
//   BLOB, a CLOB and BINTEXT) and never move back unless the caller sets
//   one.
// * A request never asks for more than the buffer can take (characters for
//   a UCS-2 buffer) and stays 1,024 bytes below the packet size.
// * The stored chunk lives on the connection's allocator; a chunk is held
//   once, never the whole value. A chunk the reader's round trip brought
//   may be borrowed from its reply while the transfers use it; the part
//   still unread is kept (copied) before the reply goes, so that a
//   sequential reader copies each chunk once, into its own buffer.
//
// Results: ORVEX_OK (the rest of the value fitted), ORVEX_DATA_TRUNC (the
// buffer is full and data remains), ORVEX_NO_DATA_FOUND (the position is
// past the end), ORVEX_NEED_DATA (a chunk request has been prepared: run
// the round trip and update, then call the transfer again with the same
// offset), ORVEX_NOT_OK (the error on the item).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/lob/lob_descriptor.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/locator_id.h"
#include "interfaces/orvex/retcode.h"

namespace zqtc {
class allocator;
}

namespace Communication::Protocol {
class ReadLOBRequestPart;
class FindLOBRequestPart;
}  // namespace Communication::Protocol

namespace ORVEX {

// The key of a result set (its 8 id bytes and its connection id), kept by a
// keep-alive copy.
struct LOBResultSetId {
  std::uint8_t id[8] = {};
  std::int32_t connectionId = 0;
};

class ReadLOB {
 public:
  // The LOB types.
  static constexpr std::uint8_t CLOB = 25;
  static constexpr std::uint8_t NCLOB = 26;
  static constexpr std::uint8_t BLOB = 27;
  // The packet size a request stays below while no other is known.
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE = 1048576;

  // From the descriptor of `column` (1-based) in row `row` of SQL type
  // `sqlType`, received on physical connection `connectionId`; with
  // `storeData` the included chunk is copied (else it is read from the
  // descriptor each transfer is given). A NULL descriptor of an unknown
  // type records runtime error 123 on the item; an included chunk that
  // cannot be stored is dropped (the first transfer asks for it again).
  ReadLOB(std::int32_t column, std::int64_t row, std::uint8_t sqlType,
          const LOBDescriptor& descriptor, std::int32_t connectionId, bool storeData,
          zqtc::allocator& allocator, const LOBItem& item);
  ReadLOB(const ReadLOB&) = delete;
  ReadLOB& operator=(const ReadLOB&) = delete;
  ~ReadLOB();

  // A copy for a keep-alive LOB under `index` (column 1, row = index) on
  // `allocator`, with the stored chunk copied; null with the
  // memory-allocation error on `error`.
  ReadLOB* cloneForKeepAlive(std::int64_t index, zqtc::allocator& allocator,
                             const LOBResultSetId& resultSetId, Error& error) const noexcept;

  // Prepares the READLOB entry for `bytes` bytes from `position` (halved for
  // UCS-2 encodings 2 and 3, limited to the packet size less 1,024).
  void requestLOBChunk(std::int64_t position, std::int64_t bytes, std::int32_t encoding) noexcept;
  // Appends the prepared entry: 0, else the part's refusal.
  std::int32_t addReadLOBDescriptor(
      Communication::Protocol::ReadLOBRequestPart& part) const noexcept;
  // Takes one READLOB reply entry (`n` bytes at `bytes`, received); a
  // chunk of more units than the pending request asked for, or reaching
  // past the value's declared length, is runtime error 79 and changes
  // nothing; with
  // `borrow` the bytes are used where they lie until keepChunk or
  // dropBorrowedChunk, which the holder of the reply calls before it lets
  // the reply go.
  ORVEX_Retcode update(std::uint8_t options, std::int32_t n, const std::uint8_t* bytes,
                       const LOBItem& item, bool borrow = false) noexcept;
  // Copies what is unread of a borrowed chunk (from the read position on)
  // into the stored chunk; without memory the chunk becomes an empty one
  // at the read position (the next transfer asks the server again).
  void keepChunk() noexcept;
  // Forgets a borrowed chunk: an empty one at its end takes its place.
  void dropBorrowedChunk() noexcept;
  // The address of unit `k` of the current chunk, or null.
  const std::uint8_t* getReadData(const LOBDescriptor* descriptor, std::int64_t k) const noexcept;

  // Copies from the read position into `data` (capacity `datalength`
  // bytes) at `*offset`, advancing the offset; `lengthIndicator` (may be
  // null) receives the remaining length when it holds 0.
  ORVEX_Retcode transferBinaryStream(const LOBDescriptor* descriptor, void* data,
                                     std::int64_t datalength, std::int64_t* lengthIndicator,
                                     std::int64_t* offset, const LOBItem& item) noexcept;
  // The same for character data in `encoding`, with a terminator of the
  // encoding's width when `terminate`; `asciiCheck` refuses written bytes
  // of 0x80 or above (runtime error 31).
  ORVEX_Retcode transferStream(const LOBDescriptor* descriptor, void* data, std::int64_t datalength,
                               std::int64_t* lengthIndicator, std::int64_t* offset,
                               std::int32_t encoding, bool terminate, bool asciiCheck,
                               const LOBItem& item) noexcept;

  // Appends the FINDLOB entry for `pattern` (`length` bytes in `encoding`,
  // converted to CESU-8) from 1-based `start`; runtime error 141 for a
  // pattern beyond 256 bytes.
  ORVEX_Retcode addFindCLOBRequest(Communication::Protocol::FindLOBRequestPart& part,
                                   const void* pattern, std::int64_t length, std::int32_t encoding,
                                   std::int64_t start, const LOBItem& item) const noexcept;
  // The same for binary patterns, sent as they are.
  ORVEX_Retcode addFindCLOBRequest(Communication::Protocol::FindLOBRequestPart& part,
                                   const void* pattern, std::int64_t length, std::int64_t start,
                                   const LOBItem& item) const noexcept;

  // Drops the stored chunk; state closed.
  ORVEX_Retcode close() noexcept;
  // Frees the stored chunk (the chunk size stays).
  void clearData() noexcept;

  // The packet size of the connection the requests go to.
  void setPacketSize(std::uint64_t packetSize) noexcept { m_packetSize = packetSize; }

  std::int32_t getColumn() const noexcept { return m_column; }
  std::int64_t getRow() const noexcept { return m_row; }
  std::uint8_t getLOBType() const noexcept { return m_lobtype; }
  std::uint8_t getLocatorType() const noexcept { return m_locatortype; }
  const LocatorID& getLocator() const noexcept { return m_locator; }
  std::int64_t getPosition() const noexcept { return m_position; }
  void setPosition(std::int64_t position) noexcept { m_position = position; }
  std::int64_t getByteLength() const noexcept { return m_bytelength; }
  std::int64_t getCharacterLength() const noexcept { return m_charactersize; }
  std::int32_t getState() const noexcept { return m_state; }
  // The length a handle of data host type `dataHostType` reports: bytes
  // for BINARY (1), characters for ASCII, UTF8, the UCS-2 types and CESU8
  // (2, 4, 20, 21, 37); -1 for any other type or an unknown length.
  std::int64_t lengthFor(std::int32_t dataHostType) const noexcept;
  std::uint8_t getOptions() const noexcept { return m_options; }
  bool isRequestPending() const noexcept { return m_requestpending; }
  std::int64_t getNextChunkPosition() const noexcept { return m_nextchunk_pos; }
  std::int32_t getNextChunkSize() const noexcept { return m_nextchunk_size; }
  std::int64_t getChunkPosition() const noexcept { return m_chunkpos; }
  std::uint32_t getChunkSize() const noexcept { return m_chunksize; }
  bool isKeepAliveClone() const noexcept { return m_keepaliveclone; }
  bool isRepositioned() const noexcept { return m_repositioned; }
  // After a successful search: chunk positions are no longer contiguous.
  void setRepositioned() noexcept { m_repositioned = true; }
  const LOBResultSetId& getResultSetId() const noexcept { return m_resultsetid; }

 private:
  ReadLOB() noexcept = default;
  // True when the value's units are its bytes (BLOB, CLOB, BINTEXT).
  bool countsBytes() const noexcept;
  std::int64_t countCharacters(const std::uint8_t* bytes, std::uint32_t n) const noexcept;
  // Whether the n bytes a READLOB reply brought for the pending request
  // stay within it: no more units than were asked for, none past the
  // value's declared length (true without a pending request).
  bool withinRequest(const std::uint8_t* bytes, std::int32_t n) const noexcept;
  // The chunk of the current state: from the descriptor (state 1 with a
  // descriptor) or the stored copy; false when none is at hand.
  bool currentChunk(const LOBDescriptor* descriptor, const std::uint8_t*& chunk) const noexcept;

  std::int32_t m_column = 1;
  std::int64_t m_row = 0;
  std::uint8_t m_locatortype = 0;
  std::uint8_t m_lobtype = 0;
  std::int64_t m_position = 1;
  std::int64_t m_bytelength = 0;
  std::int64_t m_charactersize = 0;
  std::int64_t m_chunkpos = 0;
  std::uint32_t m_chunksize = 0;
  std::int64_t m_chunksize_characters = 0;
  LocatorID m_locator;
  std::uint8_t m_options = 0;
  std::uint8_t* m_data = nullptr;            // owned, on m_allocator; may be null
  const std::uint8_t* m_borrowed = nullptr;  // the current chunk in a reply; not owned
  std::uint32_t m_datacapacity = 0;          // bytes of m_data
  zqtc::allocator* m_allocator = nullptr;
  std::int32_t m_state = 0;
  bool m_requestpending = false;
  std::int64_t m_nextchunk_pos = 0;
  std::int32_t m_nextchunk_size = 0;
  bool m_sequential = false;
  bool m_keepaliveclone = false;
  bool m_repositioned = false;
  LOBResultSetId m_resultsetid;
  std::uint64_t m_packetSize = DEFAULT_PACKET_SIZE;
};

// The CESU-8 lead-byte length rule: 1 below 0x80, 0 for 0x80-0xBF (not a
// lead byte), 2, 3, 4, 5, 6 from 0xC0, 0xE0, 0xF0, 0xF8, 0xFC.
std::uint32_t lobLeadByteLength(std::uint8_t lead) noexcept;

}  // namespace ORVEX
