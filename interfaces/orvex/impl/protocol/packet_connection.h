// What the request and reply packets and the idle ping need of the logical
// connection (ORVEX::PacketConnection) and of its physical connections
// (ORVEX::PacketPhysicalConnection). The connection and its physical
// connections implement these interfaces; tests supply doubles
// (testing/packet_connection_doubles.h).
//
// Rules the implementations keep:
// * A request packet calls the connection only from the thread that builds
//   the request; the connection needs no lock for it. The idle ping calls a
//   physical connection from its own worker thread, and then only between
//   a successful tryLock and the unlock of the mutex it returned (isGone
//   and the reference counts excepted).
// * No operation raises.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"

namespace Communication::Protocol {
class Packet;
}
namespace Synchronization {
class SystemMutex;
}

namespace ORVEX {

class EncodedString;
class Error;
class PacketPhysicalConnection;
class RequestPacket;
class StatementSequenceInfo;

// A counted handle on a physical connection; empty when there is none.
using PhysicalConnectionHandle = SharedReference<PacketPhysicalConnection>;

// One client info property of a connection.
struct ClientInfoEntry {
  const char* name = nullptr;  // name bytes (narrow)
  std::uint32_t nameLength = 0;
  const EncodedString* value = nullptr;
  bool isNull = false;  // the application set the value NULL
};

// One session variable change not yet sent to a physical connection.
struct SessionVariableChange {
  const char* name = nullptr;
  std::uint32_t nameLength = 0;
  const char* value = nullptr;  // the new value (CESU-8) when set
  std::uint32_t valueLength = 0;
  bool isSet = true;  // false: the variable was unset
};

// The session variable cache of a physical connection, as far as requests
// use it: its change map, the changes not yet sent, in map order (by name).
class SessionVariableCache {
 public:
  virtual ~SessionVariableCache() = default;
  // True when the map holds a change.
  virtual bool hasChanges() const noexcept = 0;
  // The change at `index` (0-based, map order): false past the last.
  virtual bool getChange(std::size_t index, SessionVariableChange& out) const noexcept = 0;
  // Empties the map (the changes were written into a request).
  virtual void clearChanges() noexcept = 0;

 protected:
  SessionVariableCache() = default;
};

// The error a failed send reports: its code and message, which the physical
// connection keeps as its communication error.
struct CommunicationErrorRecord {
  static constexpr std::size_t MESSAGE_SIZE = 256;
  std::int32_t code = 0;
  char message[MESSAGE_SIZE] = {};  // zero-terminated, cut to fit
};

class PacketPhysicalConnection {
 public:
  virtual ~PacketPhysicalConnection() = default;

  // ---- Request building ----

  virtual std::int32_t getConnectionId() const noexcept = 0;
  // The server's session id (written into the packet header before
  // sending).
  virtual std::int64_t getSessionId() const noexcept = 0;
  // The site and volume id; -1 until known.
  virtual std::int32_t getSiteVolumeId() const noexcept = 0;
  // The host name (bytes, not zero-terminated) and the port of the location
  // the connection was opened to. The host bytes stay valid while the
  // connection lives.
  virtual const char* getHostName(std::uint32_t& length) const noexcept = 0;
  virtual std::int32_t getPort() const noexcept = 0;
  // Set when the physical connection is created; cleared once a request
  // segment that holds a SESSION CONTEXT part for it is kept.
  virtual bool isSessionContextPending() const noexcept = 0;
  virtual void clearSessionContextPending() noexcept = 0;
  // Set whenever the client info changed; cleared once a request segment
  // that holds the whole CLIENT INFO part is kept.
  virtual bool isClientInfoChanged() const noexcept = 0;
  virtual void clearClientInfoChanged() noexcept = 0;
  // The queue of statement ids waiting to be dropped by the server.
  // The request reads the ids from the front and takes them out of the
  // queue only once the request that holds them is kept.
  virtual std::size_t getDropStatementCount() const noexcept = 0;
  // The id at `index` from the front (below getDropStatementCount).
  virtual std::int64_t getDropStatement(std::size_t index) const noexcept = 0;
  // Takes the first `count` ids out of the queue.
  virtual void popDropStatements(std::size_t count) noexcept = 0;
  // The session variable cache with the changes not yet sent.
  virtual SessionVariableCache& getSessionVariableCache() noexcept = 0;

  // ---- Sending ----

  // The value for the packet count of the next request; the counter is
  // then raised by 1.
  virtual std::int32_t takePacketCount() noexcept = 0;
  // The two times written into the PROFILE part of a request just before
  // it is sent.
  virtual void getProfileTimes(std::int64_t& first, std::int64_t& second) const noexcept = 0;

  // ---- Idle ping ----

  // Tries to take the connection's recursive mutex without waiting: the
  // mutex when it was taken (the caller unlocks it), null when another
  // thread holds it.
  virtual Synchronization::SystemMutex* tryLock() noexcept = 0;
  // True while a request of this connection waits for its reply.
  virtual bool isRequestOutstanding() const noexcept = 0;
  // True while the connection holds a communication handle.
  virtual bool isConnected() const noexcept = 0;
  // Sends `length` bytes with the connection's communication time-out;
  // false with `error` filled on failure.
  virtual bool send(const std::uint8_t* data, std::size_t length,
                    CommunicationErrorRecord& error) noexcept = 0;
  // Keeps `error`: the connection's next send fails with it.
  virtual void setCommunicationError(const CommunicationErrorRecord& error) noexcept = 0;
  // The time-out in milliseconds passed with every send (-1: none).
  virtual std::int32_t getCommunicationTimeout() const noexcept = 0;
  virtual void setCommunicationTimeout(std::int32_t milliseconds) noexcept = 0;

 protected:
  PacketPhysicalConnection() = default;
};

class PacketConnection : public ConnectionItem {
 public:
  // The longest request when the connection has no communication.
  static constexpr std::uint64_t NO_COMMUNICATION_PACKET_SIZE_LIMIT = 2147483647;

  // ---- Request buffers ----

  // Gives `packet` a buffer of `length` bytes (0: the packet size of the
  // connection's communication) and resets its header: the connection's
  // cached buffer, lent, when `length` is the packet size and that buffer
  // is free, else one of the packet's allocator. 1 when `length` exceeds
  // the packet size limit (runtime error 211 on `error`) or there is no
  // memory (counted on `error`); the packet then has no buffer. Else 0.
  virtual std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                        std::uint64_t length) noexcept = 0;
  // Takes back a buffer of `size` bytes that the connection lent.
  virtual void releasePacketBuffer(std::uint8_t* buffer, std::uint64_t size) noexcept = 0;
  // PACKETSIZELIMIT of the connection's communication, else
  // NO_COMMUNICATION_PACKET_SIZE_LIMIT.
  virtual std::uint64_t getPacketSizeLimit() const noexcept = 0;

  // ---- Packet trace ----

  // Writes the packet trace of `packet`, a request about to be sent, when
  // the PACKET category of the client trace is on. The one call point is
  // RequestPacket::prepareForSending.
  virtual void traceRequestPacket(const Communication::Protocol::Packet& packet) noexcept = 0;
  // Writes the packet trace of `packet`, a reply that has just passed its
  // validation, when the PACKET category is on. The one call point is
  // ReplyPacket::validate with a connection.
  virtual void traceReplyPacket(const Communication::Protocol::Packet& packet) noexcept = 0;

  // ---- Session context ----

  // True when ASSOCIATEDCONNECTIONID is set, the distribution mode is above
  // 1, or the session context has not been sent since the anchor connect.
  virtual bool needsSessionContext() const noexcept = 0;
  // True once the session context was sent since the anchor connect; the
  // request packet marks it.
  virtual bool isSessionContextSent() const noexcept = 0;
  virtual void markSessionContextSent() noexcept = 0;
  // The current (anchor) physical connection id, and the primary one (0
  // when none).
  virtual std::int32_t getCurrentConnectionId() const noexcept = 0;
  virtual std::int32_t getPrimaryConnection() const noexcept = 0;
  // The physical connection with `id`; empty when unknown or gone.
  virtual PhysicalConnectionHandle findConnection(std::int32_t id) noexcept = 0;

  // ---- What the server's connect options said ----

  virtual bool isQueryTimeoutSupported() const noexcept = 0;         // option 43
  virtual bool serverIgnoresUnknownParts() const noexcept = 0;       // option 21 above 0
  virtual bool isClientInfoNullValueSupported() const noexcept = 0;  // option 28
  virtual bool isNonTransactionalPrepare() const noexcept = 0;       // option 30
  // The connect property CESU8SQL: texts of the server's error entries are
  // CESU-8, else UTF-8.
  virtual bool isCESU8SQL() const noexcept = 0;
  // True when `code` is in IGNORESERVERWARNINGS.
  virtual bool isIgnoredServerWarning(std::int32_t code) const noexcept = 0;

  // ---- Connection state ----

  // The statement sequence info the server sent last.
  virtual StatementSequenceInfo& getStatementSequenceInfo() noexcept = 0;
  // The client info property at `index` (0-based, in key order): false past
  // the last.
  virtual bool getClientInfo(std::size_t index, ClientInfoEntry& out) const noexcept = 0;

 protected:
  PacketConnection() = default;
};

}  // namespace ORVEX
