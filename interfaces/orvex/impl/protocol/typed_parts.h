// The typed part views of the part kinds (protocol_vocabulary.h) whose
// contents need no operation of the protocol layer beyond the generic part
// readers and writers (part.h) and the option readers (options_part.h,
// multi_line_options_part.h). Parts with fixed contents of their own have
// headers of their own: id_list_parts.h, connect_options_part.h,
// context_option_parts.h, error_part.h, lob_request_parts.h, itab_parts.h,
// metadata_parts.h.
//
// Every view is built on a Part view (no part: a view without part) and
// keeps the rules of part.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"
#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/protocol/option_enums.h"
#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

// A plain view of one part kind.
#define ORVEX_PLAIN_PART(Name, Base)                         \
  class Name : public Base {                                 \
   public:                                                   \
    Name() noexcept = default;                               \
    explicit Name(const Part& part) noexcept : Base(part) {} \
  }

ORVEX_PLAIN_PART(CommandPart, Part);                    // 3 COMMAND
ORVEX_PLAIN_PART(OutputParametersPart, Part);           // 41 OUTPUTPARAMETERS
ORVEX_PLAIN_PART(ResultSetPart, OutputParametersPart);  // 5 RESULTSET
ORVEX_PLAIN_PART(TransactionIDPart, Part);              // 11 TRANSACTION ID
ORVEX_PLAIN_PART(RowsAffectedPart, Part);               // 12 ROWSAFFECTED
ORVEX_PLAIN_PART(TableLocationPart, Part);              // 16 TABLE LOCATION
ORVEX_PLAIN_PART(ReadLOBReplyPart, Part);               // 18 READLOB REPLY
ORVEX_PLAIN_PART(PartitionInformationPart, Part);       // 40 PARTITION INFO
ORVEX_PLAIN_PART(FetchSizePart, Part);                  // 45 FETCHSIZE: one int32
ORVEX_PLAIN_PART(FindLOBReplyPart, Part);               // 50 FINDLOB REPLY
ORVEX_PLAIN_PART(ClientInfoPart, Part);                 // 57 CLIENT INFO
ORVEX_PLAIN_PART(StreamDataPart, Part);                 // 58 STREAM DATA, 59 OUTPUT STREAM RESULT
ORVEX_PLAIN_PART(KtxRequestMetadata, Part);             // 60 KTX REQUEST METADATA
ORVEX_PLAIN_PART(KtxReplyMetadata, Part);               // 61 KTX REPLY METADATA
ORVEX_PLAIN_PART(SessionVariablePart, ClientInfoPart);  // 71 SESSION VARIABLE

// 28 WRITELOB REQUEST: the entries' data may stay in the application's
// memory until the request is sent, through the request's borrowed bytes
// (null: every byte is copied into the part).
class WriteLOBRequestPart : public Part {
 public:
  WriteLOBRequestPart() noexcept = default;
  explicit WriteLOBRequestPart(const Part& part, BorrowedBytes* borrowed = nullptr) noexcept
      : Part(part), borrowed_(borrowed) {}
  BorrowedBytes* borrowedBytes() const noexcept { return borrowed_; }

 private:
  BorrowedBytes* borrowed_ = nullptr;  // the request's; not owned
};

// Option parts.
ORVEX_PLAIN_PART(SessionContextPart, OptionsPart<SessionContextEnum>);               // 34
ORVEX_PLAIN_PART(ProfilePart, OptionsPart<ProfileElementEnum>);                      // 38
ORVEX_PLAIN_PART(StatementContextPart, OptionsPart<StatementContextEnum>);           // 39
ORVEX_PLAIN_PART(CommitOptionsPart, OptionsPart<CommitOptionsEnum>);                 // 43
ORVEX_PLAIN_PART(FetchOptionsPart, OptionsPart<FetchOptionsEnum>);                   // 44
ORVEX_PLAIN_PART(TransactionFlagPart, OptionsPart<TransactionFlagEnum>);             // 64
ORVEX_PLAIN_PART(LOBFlagPart, OptionsPart<LOBFlagEnum>);                             // 68
ORVEX_PLAIN_PART(XATransactionInfoPart, OptionsPart<XATransactionInfoOptionsEnum>);  // 70

// Multi-line option parts.
ORVEX_PLAIN_PART(TopologyInformationPart, MultiLineOptionsPart<TopologyInformationEnum>);  // 15
ORVEX_PLAIN_PART(SQLReplyOptionsPart, MultiLineOptionsPart<SQLReplyOptionsEnum>);          // 73
ORVEX_PLAIN_PART(PrintOptionsPart, MultiLineOptionsPart<SQLPrintOptionsEnum>);             // 74

#undef ORVEX_PLAIN_PART

// 32 PARAMETERS: the rows of bound parameter values.
//
// Writing a row (the translators): the fields of the current row lie behind
// the part's buffer length; `usedLength` bytes of them are finished. A field
// is begun with addParameter, which writes its header at row offset
// usedLength and leaves it open (currentHeaderLength, currentDataLength);
// the caller copies the value bytes to getFieldData() and then finishes the
// field (finishField) or drops it (dropField). Bytes of an open or dropped
// field are not part of the row: the part is as before until finishField.
// The row becomes part of the buffer length when the statement closes it.
// Field layout: docs/wire-protocol.md, "Parameter fields".
class ParametersPart : public Part {
 public:
  ParametersPart() noexcept = default;
  explicit ParametersPart(const Part& part) noexcept : Part(part) {}

  // The parameter data and its length: the data address and the readable
  // length (null and 0 without part).
  virtual std::uint8_t* getParameterData(std::int32_t& length) const noexcept;

  // The data length of a type code whose values have a fixed size (the
  // field is the type code byte and the value); 0 for the type codes with a
  // length header, and for the NULL forms (code | 0x80), whose field is the
  // type code byte alone.
  static std::uint32_t fixedValueLength(std::uint8_t typeCode) noexcept;
  // Header bytes of a field of `length` bytes: 1 for fixed-size and NULL
  // type codes; else 2 (up to 245), 4 (up to 65,535) or 6 (above, or with
  // longForm).
  static std::uint32_t headerLength(std::uint8_t typeCode, std::uint64_t length,
                                    bool longForm) noexcept;

  // Begins a field of `length` value bytes in the current row: 1 when a
  // field is open (currentDataLength not 0); 2 when header and value do not
  // fit into the room less usedLength (both current lengths cleared,
  // nothing written); else writes the header and returns 0. Length
  // headers: 1 byte for 0 to 245, byte 246 and a 16-bit length up to
  // 65,535, else (and always with longForm) byte 247 and a 32-bit length,
  // all little-endian.
  std::int32_t addParameter(std::uint8_t typeCode, std::uint64_t length, bool longForm) noexcept;
  // Adds a finished fixed-size field to the current row: the type code,
  // then the Size value bytes as they stand at `value`. False, nothing
  // written, when a field is open or the field does not fit the room.
  // (Inline: an array execution adds one for each row of a column.)
  template <std::size_t Size>
  bool addFixedField(std::uint8_t typeCode, const void* value) noexcept {
    // (Each length is read once: the byte stores below could alias it.)
    const std::uint32_t used = usedLength;
    std::uint8_t* header = getHeader();
    if (header == nullptr || currentDataLength != 0) [[unlikely]] {
      return false;
    }
    // The room's rule (getRoom) as one test of the field's end, a data
    // offset: within the buffer size and the buffer (and so below 2^31). A
    // negative buffer length read as unsigned puts the end at 2^31 or
    // beyond, past any buffer size: the same test refuses it.
    const auto length = static_cast<std::uint32_t>(loadInt32(header + PartHeader::BUFFER_LENGTH));
    const std::uint64_t end = std::uint64_t{length} + used + 1 + Size;
    if (static_cast<std::int64_t>(end) > loadInt32(header + PartHeader::BUFFER_SIZE) ||
        reinterpret_cast<std::uintptr_t>(header) + PartHeader::SIZE + end >
            reinterpret_cast<std::uintptr_t>(getBufferEnd())) [[unlikely]] {
      return false;
    }
    // The value is read and the row's length set before the field's bytes
    // are stored (the compiler keeps byte stores, which might be the part's
    // own fields, after them).
    std::uint8_t bytes[Size];
    std::memcpy(bytes, value, Size);
    usedLength = used + 1 + static_cast<std::uint32_t>(Size);
    std::uint8_t* at = header + PartHeader::SIZE + length + used;
    at[0] = typeCode;
    std::memcpy(at + 1, bytes, Size);
    return true;
  }
  // Adds the finished fixed-size fields of `count` values to the current
  // row, one after another as addFixedField would add them: the value of
  // field k at `values + k * step`. As many as fit the room (the room is
  // tested once, for all of them); returns how many (0 when a field is
  // open or none fits).
  template <std::size_t Size>
  std::uint64_t addFixedFields(std::uint8_t typeCode, const std::uint8_t* values, std::int64_t step,
                               std::uint64_t count) noexcept {
    constexpr std::uint64_t FIELD = 1 + Size;
    const std::uint32_t used = usedLength;
    std::uint8_t* header = getHeader();
    if (header == nullptr || currentDataLength != 0 || count == 0) return 0;
    const std::int32_t length = loadInt32(header + PartHeader::BUFFER_LENGTH);
    const std::int32_t size = loadInt32(header + PartHeader::BUFFER_SIZE);
    if (length < 0 || size < 0) return 0;
    // The room's end as a data offset: within the buffer size and the buffer.
    const std::uint64_t limit =
        std::min(std::uint64_t{static_cast<std::uint32_t>(size)},
                 static_cast<std::uint64_t>(getBufferEnd() - header) - PartHeader::SIZE);
    const std::uint64_t begin = std::uint64_t{static_cast<std::uint32_t>(length)} + used;
    if (begin >= limit) return 0;
    const std::uint64_t n = std::min(count, (limit - begin) / FIELD);
    // (Through locals: the byte stores could alias the part's own fields.)
    std::uint8_t* at = header + PartHeader::SIZE + begin;
    // (Unrolled: the loop's speed then hangs less on where its code lies.)
#pragma GCC unroll 4
    for (std::uint64_t k = 0; k < n; ++k, at += FIELD, values += step) {
      at[0] = typeCode;
      std::memcpy(at + 1, values, Size);
    }
    usedLength = used + static_cast<std::uint32_t>(n * FIELD);
    return n;
  }
  // The bytes the part may still take behind its buffer length (the room).
  std::uint64_t getRoom() const noexcept { return getFreeSpace(); }
  // The address of row offset `offset` (data + buffer length + offset); the
  // caller has checked it against the room. Null without part.
  std::uint8_t* getRowAt(std::uint64_t offset) const noexcept;
  // Where the value bytes of the open field go.
  std::uint8_t* getFieldData() const noexcept {
    return getRowAt(std::uint64_t{usedLength} + currentHeaderLength);
  }
  // Adds the open field to the row: usedLength grows by both current
  // lengths, which return to 0.
  void finishField() noexcept {
    usedLength += currentHeaderLength + currentDataLength;
    currentHeaderLength = 0;
    currentDataLength = 0;
  }
  // Forgets the open field: the row is as before addParameter.
  void dropField() noexcept {
    currentHeaderLength = 0;
    currentDataLength = 0;
  }

  // Row state, kept by the writers (0 in a new view).
  std::uint32_t currentHeaderLength = 0;  // header of the open field, type code included
  std::uint32_t currentDataLength = 0;    // value bytes of the open field
  std::uint32_t usedLength = 0;           // finished bytes of the current row
  std::uint32_t lastValueStart = 0;       // row offset of the last character field's type code
  std::uint32_t lastValueLength = 0;      // running byte length of that field's value
};

// 76 TABLE PARAMETER: parameter data after a leading 4-byte field.
class TableParameterPart : public ParametersPart {
 public:
  TableParameterPart() noexcept = default;
  explicit TableParameterPart(const Part& part) noexcept : ParametersPart(part) {}

  // data + 4 and the readable length - 4; null and 0 when fewer than 4
  // bytes are readable.
  std::uint8_t* getParameterData(std::int32_t& length) const noexcept override;
};

}  // namespace Communication::Protocol
