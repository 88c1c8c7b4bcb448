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
//   with what it holds: an option or id is counted only once it was
//   written, and a SESSION CONTEXT or PROFILE part cut short is taken out
//   of the segment again.
// * Growth is computed in 64 bits and never passes the connection's packet
//   size limit.
// * prepareForSending is the one place where a finished request meets the
//   packet trace (PacketConnection::traceRequestPacket).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"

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
  // Hands the buffer to the caller (a reply received into it): the packet
  // then has none and gives nothing back; the caller gives the buffer to
  // its lender (when hasBufferLender was true) or to getAllocator().
  std::uint8_t* takeBuffer() noexcept;

  TraceRuntime* getRuntime() const noexcept { return runtime_; }
  zqtc::allocator& getAllocator() const noexcept { return *allocator_; }
  // The set count of the connection's statement sequence info when it was
  // last written into this packet.
  std::uint32_t getStatementContextSetCount() const noexcept { return statementContextSetCount_; }

  // ---- Segments ----

  // Starts a request segment of `messageType` on `connection` for the
  // physical connection `physicalConnectionId` and adds the parts that the
  // connection needs (see the file comment). None when the segment cannot
  // be started, or when the CLIENT INFO part does not fit or leaves fewer
  // than 2,000 free bytes; a segment given up stays counted in the header
  // (the caller rebuilds the request) and leaves the connection's marks,
  // drop queue and session variable changes as they were, so that the
  // rebuilt request sends them. When a SESSION CONTEXT is needed but a
  // physical connection is missing, the segment stands without parts.
  RequestSegment addSegment(std::uint8_t messageType, bool commit, bool scrollable,
                            PacketConnection& connection, std::int32_t physicalConnectionId,
                            std::int64_t queryTimeout, bool prepare) noexcept;
  // The same for `physical`, which the caller found as connection's
  // findConnection(physicalConnectionId) gives it (null: none), so that
  // the send can go to that connection without looking it up again.
  RequestSegment addSegment(std::uint8_t messageType, bool commit, bool scrollable,
                            PacketConnection& connection, PacketPhysicalConnection* physical,
                            std::int32_t physicalConnectionId, std::int64_t queryTimeout,
                            bool prepare) noexcept;
  // True when the first segment asks for a commit.
  bool isAutoCommit() const noexcept;

  // The STATEMENT CONTEXT part: option 1 the connection's statement
  // sequence info, option 4 (2) for a PREPARE with `prepare`, option 5 the
  // query timeout when above 0. 0 also when the connection has no sequence
  // info (nothing added); 5 when the part cannot be added or an option does
  // not fit (the part then stands empty, as before the options).
  std::int32_t addStatementContext(RequestSegment& segment, PacketConnection& connection,
                                   std::int64_t queryTimeout, bool prepare) noexcept;
  // The CLIENT INFO part (client_info_part.cpp): one argument per client
  // info property of `connection` (name, then the value in CESU-8, or the
  // NULL indicator for a NULL value when the server accepts NULL client
  // info values) and per change of `cache` (name, then the value or the
  // NULL indicator for an unset variable), closed. 0 on success, and also
  // when no part could be added (nothing written); 5 when a field does not
  // fit; 1 when a value cannot be measured or converted to CESU-8. On 5
  // and 1 the part is taken out of the segment again. The change map is
  // emptied, and the client-info-changed mark cleared when the connection
  // has client info properties, only when the part was written whole.
  std::int32_t addClientInfo(RequestSegment& segment, PacketConnection& connection,
                             PacketPhysicalConnection& physical,
                             SessionVariableCache& cache) noexcept;

  // ---- Growth and copies ----

  // Grows the buffer by `needed` bytes into a new block of the allocator
  // (new size: old size + needed, rounded down to 8 after adding 7, in 64
  // bits; also for needed 0): every part's buffer size grows with it,
  // `segment` points at the same segment of the new buffer and `*position`
  // (when `position` is given and holds an address of the buffer) at the
  // same offset. Part views taken before point into the old buffer, which
  // is gone: find the open part again through `position`. 0 on success. 1 with runtime error 211 on
  // `error` when the new size exceeds the connection's packet size limit (nothing changed); 1 with
  // a memory allocation failure counted on `error` when there is no memory (the packet has then
  // lost its buffer).
  std::int32_t resizePacket(RequestSegment& segment, std::uint8_t** position, std::uint64_t needed,
                            PacketConnection& connection, Error& error) noexcept;
  // Copies the request (32 + varpart length bytes) into `other`'s buffer
  // when it is another one (true: `other` holds the request): false when
  // this packet has no buffer or `other`'s is missing or too small (nothing
  // copied).
  bool copyInto(RequestPacket& other) const noexcept;

  // Bytes of the application left where they are until the request is
  // sent (borrowed_bytes.h), for a builder whose sender fills or sends
  // them (StatementRequests::sendsBorrowedBytes). Giving the buffer back
  // or handing it over forgets them; copyInto fills them into the copy.
  Communication::Protocol::BorrowedBytes& borrowedBytes() noexcept { return borrowed_; }

  // ---- Sending ----

  // The steps of the connection's send step that touch only the finished
  // request, in this order: the session id of `physical` and its next
  // packet count into the header, its two times into the PROFILE part (when
  // there is one: the parts are searched only when this packet ever added
  // one, or was copied from one that did), then the packet trace through
  // connection.traceRequestPacket. The connection updates the STATEMENT
  // CONTEXT part before and sends the buffer after.
  void prepareForSending(PacketConnection& connection, PacketPhysicalConnection& physical) noexcept;

 private:
  // Gives the buffer back without touching the view.
  void giveBack() noexcept;
  // Sets the view on `buffer` of `size` bytes (or none).
  void view(std::uint8_t* buffer, std::size_t size) noexcept;
  // Starts `segment` with a STATEMENT CONTEXT of the connection's sequence
  // info alone in one go, byte for byte as starting the segment and
  // addStatementContext leave it: true. False, with nothing written, where
  // the part would hold anything else or either would not fit.
  bool startWithStatementContext(RequestSegment& segment, std::uint8_t messageType,
                                 PacketConnection& connection, std::int64_t queryTimeout,
                                 bool prepare) noexcept;
  // The PROFILE part with both times -1; taken out again when its options
  // do not fit.
  void addProfile(RequestSegment& segment) noexcept;
  // What the session parts of a segment took from the connection. It is
  // marked as sent only once the segment is kept: a segment given up
  // leaves the marks, the drop queue and the change map as they were.
  struct SentParts {
    bool sessionContext = false;    // a SESSION CONTEXT part was written,
    bool firstAfterAnchor = false;  // the first since the anchor connect
    std::size_t drops = 0;          // queued ids written, from the front
    bool clientInfo = false;        // CLIENT INFO held the connection's properties
    bool variables = false;         // CLIENT INFO written whole, changes included
  };
  // The SESSION CONTEXT part; false when the segment is to stand without
  // further parts.
  bool addSessionContext(RequestSegment& segment, PacketConnection& connection,
                         PacketPhysicalConnection& physical, MethodTraceScope& trace,
                         SentParts& sent) noexcept;
  void markSent(const SentParts& sent, PacketConnection& connection,
                PacketPhysicalConnection& physical) noexcept;
  // The CLIENT INFO share of markSent, with the change map of `cache`: only
  // a part written whole clears the marks.
  static void markClientInfoSent(const SentParts& sent, PacketPhysicalConnection& physical,
                                 SessionVariableCache& cache) noexcept;
  // addClientInfo without clearing the marks; sets sent.variables when the
  // part was written whole, and sent.clientInfo when it holds the
  // connection's properties.
  std::int32_t writeClientInfo(RequestSegment& segment, PacketConnection& connection,
                               SessionVariableCache& cache, SentParts& sent) noexcept;

  friend class KeptRequestSegment;

  TraceRuntime* runtime_;
  zqtc::allocator* allocator_;          // not owned; owned buffers come from it
  PacketConnection* lender_ = nullptr;  // lent the whole view: getSize() bytes go back
  std::uint32_t statementContextSetCount_ = 0;
  // A PROFILE part was added to this packet (or to the one it was copied
  // from) since it was made; it may have been taken out again. Without it
  // no part of the request is a PROFILE part, and prepareForSending leaves
  // the parts alone.
  bool profileAdded_ = false;
  Communication::Protocol::BorrowedBytes borrowed_{*this};
};

// A request's only segment as addSegment and the parts after it built it,
// kept so that a later request of the same kind goes out with it as it
// stands (a COMMIT, again and again) instead of being built anew. The
// kept bytes are what building gives while addSegment would add nothing of
// its own (quiet below), for the same message type, physical connection,
// room in the packet and PROFILE rule of the connection; only then are
// they kept and written. Belongs to its owner's thread, as the packet.
class KeptRequestSegment {
 public:
  // Whether addSegment would add nothing but a PROFILE part now to a
  // segment for `physicalConnectionId`, which `connection` knows: no
  // SESSION CONTEXT (none needed, or sent and not pending), no STATEMENT
  // CONTEXT (no sequence info), no statement ids to drop, no changed
  // client info or session variables, and no method trace to write.
  static bool quiet(PacketConnection& connection, std::int32_t physicalConnectionId) noexcept;
  // The same for `physical`, found by the caller (null: false).
  static bool quiet(PacketConnection& connection, PacketPhysicalConnection* physical) noexcept;
  // Writes the kept segment into `packet`, a request without segment,
  // when it was kept for `messageType`, `physicalConnectionId`, the
  // packet's varpart size and the connection's PROFILE rule: true.
  // Otherwise false, `packet` untouched. The caller has found quiet true.
  bool writeInto(RequestPacket& packet, PacketConnection& connection, std::uint8_t messageType,
                 std::int32_t physicalConnectionId) noexcept;
  // Keeps the only segment of `packet`, built for `messageType` and
  // `physicalConnectionId` while quiet held; forgets what was kept when it
  // does not fit the room here.
  void keep(const RequestPacket& packet, PacketConnection& connection, std::uint8_t messageType,
            std::int32_t physicalConnectionId) noexcept;
  bool holdsSegment() const noexcept { return length_ != 0; }

 private:
  static constexpr std::size_t ROOM = 128;  // a COMMIT with its options and PROFILE takes 104
  std::uint8_t bytes_[ROOM] = {};
  std::uint32_t length_ = 0;  // 0: nothing kept
  std::uint8_t messageType_ = 0;
  std::int32_t physicalConnectionId_ = 0;
  std::uint32_t varpartSize_ = 0;
  bool profile_ = false;
};

}  // namespace ORVEX
