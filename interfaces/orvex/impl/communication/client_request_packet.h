// ORVEX::RequestPacket, the request packet of the client: it owns (or
// borrows from its connection) the buffer a request is built in, starts
// segments with the session parts a connection needs, grows the buffer up
// to the packet size limit, and copies a request.
//
// Rules this class keeps:
// * A buffer is either the connection's cached one, lent (the connection is
//   the lender and takes it back), or one of the packet's allocator, freed
//   through it. Giving a buffer back leaves the packet without buffer; the
//   destructor gives back what it holds.
// * A packet is filled by one thread at a time; nothing here locks.
// * The client segment (addSegment) begins with the parts the connection
//   needs, in this order, each only under its condition: SESSION CONTEXT,
//   STATEMENT CONTEXT, DROP STATEMENT ID, CLIENT INFO, PROFILE. A part
//   whose content does not fit is never sent with a count that disagrees
//   with what it holds.
// * Growth is computed in 64 bits and never passes the connection's packet
//   size limit.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/communication/packet_connection.h"
#include "interfaces/orvex/impl/communication/request_packet.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class Error;
class MethodTraceScope;
class TraceRuntime;

using Communication::Protocol::RequestSegment;

class RequestPacket : public Communication::Protocol::RequestPacket {
 public:
  // Free bytes a new segment must keep after its client info.
  static constexpr std::int64_t MIN_FREE_AFTER_CLIENT_INFO = 2000;

  // An empty packet: no buffer, no lender. `runtime` (may be null: no
  // method trace) and `allocator` outlive the packet.
  RequestPacket(TraceRuntime* runtime, zqtc::allocator& allocator) noexcept;
  RequestPacket(const RequestPacket&) = delete;
  RequestPacket& operator=(const RequestPacket&) = delete;
  // Gives the buffer back.
  virtual ~RequestPacket();

  // True while the buffer is lent by a connection.
  virtual bool hasBufferLender() const noexcept { return lender_ != nullptr; }

  // ---- Buffer ----

  // Takes `buffer` of `size` bytes (at least 32): lent by `lender` (given
  // back to it with `size`), or, without lender, a block of this packet's
  // allocator that the packet now owns. A buffer held before is given back
  // first. The header is reset for the whole buffer.
  void setBuffer(std::uint8_t* buffer, std::size_t size, PacketConnection* lender) noexcept;
  // Gives the buffer back to its lender or its allocator; the packet then
  // has none.
  void releaseBuffer() noexcept;

  TraceRuntime* getRuntime() const noexcept { return runtime_; }
  zqtc::allocator& getAllocator() const noexcept { return *allocator_; }
  // The set count of the connection's statement sequence info when it was
  // last written into this packet.
  std::uint32_t getStatementContextSetCount() const noexcept { return statementContextSetCount_; }

  // ---- Segments ----

  // Starts a request segment of `messageType` on `connection` for the
  // physical connection `physicalConnectionId` and adds the parts that the
  // connection needs (see the file comment). None when the segment cannot
  // be started, when a SESSION CONTEXT cannot be built because a physical
  // connection is missing (then the segment stands without further parts),
  // or when the parts leave fewer than 2,000 free bytes; a segment given up
  // stays counted in the header (the caller rebuilds the request).
  RequestSegment addSegment(std::uint8_t messageType, bool commit, bool scrollable,
                            PacketConnection& connection, std::int32_t physicalConnectionId,
                            std::int64_t queryTimeout, bool prepare) noexcept;
  // True when the first segment asks for a commit.
  bool isAutoCommit() const noexcept;

  // The STATEMENT CONTEXT part: option 1 the connection's statement
  // sequence info, option 4 (2) for a PREPARE with `prepare`, option 5 the
  // query timeout when above 0. 0 also when the connection has no sequence
  // info (nothing added); 5 when the part cannot be added or an option does
  // not fit (the part then stands empty, as before the options).
  std::int32_t addStatementContext(RequestSegment& segment, PacketConnection& connection,
                                   std::int64_t queryTimeout, bool prepare) noexcept;
  // The CLIENT INFO part: the connection's client info and the physical
  // connection's session variable changes (client_info_writer.cpp). 0 also
  // when no part could be added; 5 when a field does not fit; 1 when a
  // value cannot be measured or converted to CESU-8. The client-info mark
  // and the change map are cleared only when all of them were written.
  std::int32_t addClientInfo(RequestSegment& segment, PacketConnection& connection,
                             PacketPhysicalConnection& physical,
                             SessionVariableChanges& changes) noexcept;

  // ---- Growth and copies ----

  // Grows the buffer by `needed` bytes (rounded up to 8) into a new block
  // of the allocator: every part's buffer size grows with it, `segment`
  // points at the same segment of the new buffer and `*position` (when
  // `position` is given and holds an address of the buffer) at the same
  // offset. 0 on success. 1 with runtime error 211 on `error` when the new
  // size exceeds the connection's packet size limit (nothing changed); 1
  // with a memory allocation failure counted on `error` when there is no
  // memory (the packet has then lost its buffer).
  std::int32_t resizePacket(RequestSegment& segment, std::uint8_t** position,
                            std::uint64_t needed, PacketConnection& connection,
                            Error& error) noexcept;
  // Copies the request (32 + varpart length bytes) into `other`'s buffer
  // when it is another one: false when that buffer is too small (nothing
  // copied).
  bool copyInto(RequestPacket& other) const noexcept;

 private:
  // Gives the buffer back without touching the view.
  void giveBack() noexcept;
  // Sets the view on `buffer` of `size` bytes (or none).
  void view(std::uint8_t* buffer, std::size_t size) noexcept;
  // The PROFILE part with both times -1; taken out again when its options
  // do not fit.
  void addProfile(RequestSegment& segment) noexcept;
  // The SESSION CONTEXT part; false when the segment is to stand without
  // further parts.
  bool addSessionContext(RequestSegment& segment, PacketConnection& connection,
                         PhysicalConnectionHandle& physical, MethodTraceScope& trace) noexcept;

  TraceRuntime* runtime_;
  zqtc::allocator* allocator_;  // not owned; owned buffers come from it
  PacketConnection* lender_ = nullptr;
  std::size_t lentSize_ = 0;
  PacketConnection* currentConnection_ = nullptr;  // while a segment is being started
  std::uint32_t statementContextSetCount_ = 0;
};

}  // namespace ORVEX
