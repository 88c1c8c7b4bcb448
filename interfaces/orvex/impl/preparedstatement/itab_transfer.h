// What the internal-table writer and reader share: the base of both (an
// item on the statement's connection with its own error list), the
// parameter record they work from, the chunk memory it names, the KTX
// REQUEST METADATA part and the server figures of a reply.
//
// KTX REQUEST METADATA (part 60), little-endian: int32 1 when the chunks
// travel in the requests, 0 for a local operation | int32 the first four
// bytes of the parameter record (major, minor version) | int64 88 + 16 x
// fcnt | the 40-byte ORVEX_ShmDescriptor | the 48-byte
// ORVEX_ItabDescriptor | 16 bytes per field descriptor.
//
// The parameter record and everything it points to are application memory
// the transfer borrows; validItabRecord checks the pointers before use.
// The records of a BRISC ITAB parameter (BriscItabParamData_v0_0) have the
// same first fields.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/orvex_itab.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

class PacketConnection;
class PreparedStatement;
class ReplySegment;
class RequestPacket;

// The records of either version 0.0 layout (ExecuteModifyParamData_v0_0,
// ExecuteReadParamData_v0_0) are alike; these take either.

// True when the record names its table and memory, and the field
// descriptors when there are fields.
template <class Record>
bool validItabRecord(const Record& record) noexcept {
  return record.table != nullptr && record.memory != nullptr &&
         (record.table->fcnt == 0 || record.table->fields != nullptr);
}
// The first four bytes of the record, as the KTX parts carry them.
template <class Record>
std::int32_t itabRecordVersion(const Record& record) noexcept {
  return static_cast<std::int32_t>(
      static_cast<std::uint16_t>(record.majorVersion) |
      (std::uint32_t{static_cast<std::uint16_t>(record.minorVersion)} << 16));
}
// The chunk at shmPtr + shmOffset.
template <class Record>
std::uint8_t* itabChunk(const Record& record) noexcept {
  return static_cast<std::uint8_t*>(record.memory->shmPtr) + record.memory->shmOffset;
}

// Adds the KTX REQUEST METADATA part of a valid record: false when it does
// not fit.
bool addKtxRequestMetadata(Communication::Protocol::RequestSegment& segment, bool local,
                           std::int32_t version, const ORVEX_ShmDescriptor& memory,
                           const ORVEX_ItabDescriptor& table) noexcept;
template <class Record>
bool addKtxRequestMetadata(Communication::Protocol::RequestSegment& segment, bool local,
                           const Record& record) noexcept {
  return addKtxRequestMetadata(segment, local, itabRecordVersion(record), *record.memory,
                               *record.table);
}

// Appends to `part` an int64 length and the wire form of the chunk at
// `chunk` (whose header is `header`, lying within its memory): false,
// nothing appended, when the worst case of the wire form does not fit.
bool appendChunkWireForm(Communication::Protocol::Part& part, const std::uint8_t* chunk,
                         const Itab::ChunkHeader& header) noexcept;
// The bytes appendChunkWireForm may take at most.
std::uint64_t chunkWireFormRoom(const Itab::ChunkHeader& header) noexcept;

// The ITAB PARAMETER part of a BRISC ITAB parameter whose record is valid
// and whose chunk lies within its memory: the description (int32 1 | int32
// 0 | int64 88 + 16 x fcnt | the ORVEX_ShmDescriptor | the
// ORVEX_ItabDescriptor | the field descriptors), then the chunk's wire
// form. False when it does not fit.
bool addItabParameterPart(Communication::Protocol::RequestSegment& segment,
                          const BriscItabParamData_v0_0& record) noexcept;
// The bytes of that part, its header included.
std::uint64_t itabParameterPartSize(const BriscItabParamData_v0_0& record) noexcept;

// The SQL trace of a request of `statement`: its SQL text (passwords
// masked), a blank and the current time.
zqtc::ostream& printItabCommand(zqtc::ostream& out, const PreparedStatement& statement);

// Whether physical connection `connectionId` still has client information
// or session variables to send: its next request segment carries them.
bool hasPendingClientInfo(PacketConnection& connection, std::int32_t connectionId) noexcept;

// Server figures summed over replies (processing and CPU time) or the
// largest seen (memory usage).
struct ItabServerFigures {
  std::int64_t processingTime = 0;
  std::int64_t cpuTime = 0;
  std::int64_t memoryUsage = 0;

  // The options 2, 7 and 8 of a STATEMENT CONTEXT part (missing: 0).
  void add(const Communication::Protocol::Part& statementContext) noexcept;
};

// The base of the writer and the reader: an item on the statement's
// connection whose error list takes the errors of a request it could not
// begin; every other error goes to the statement.
class ItabTransfer : public ConnectionItem, public ConnectionItemState {
 public:
  explicit ItabTransfer(PreparedStatement& statement) noexcept;
  ~ItabTransfer() override;
  ItabTransfer(const ItabTransfer&) = delete;
  ItabTransfer& operator=(const ItabTransfer&) = delete;

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override;

 protected:
  // Begins a segment of `messageType` on physical connection
  // `connectionId` with the connection's auto-commit flag and the
  // statement's query time-out where the server takes one, and, when
  // `statementId` is not 0, its STATEMENTID part. Runtime error 77 and an
  // invalid segment when it cannot be begun (on the transfer's own error)
  // or the part does not fit (on the statement's).
  Communication::Protocol::RequestSegment beginSegment(RequestPacket& packet,
                                                       std::uint8_t messageType,
                                                       std::int32_t connectionId,
                                                       std::int64_t statementId) noexcept;

  PreparedStatement& statement_;  // made the transfer; outlives it
};

}  // namespace ORVEX
