// ORVEX::PhysicalConnection: one network session between the client and one
// server location. It opens the channel through the client runtime within
// the connect budget, runs the logon (the runtime's authenticate-and-connect
// exchange), sends requests and receives replies with their statistics,
// keeps a communication error that later transfers return at once, asks a
// server where the database of a name is served (DBCONNECTINFO), and
// closes with its statistics trace.
//
// Rules this class keeps:
// * Open, logon, send, receive, close and the database-name query hold the
//   connection's recursive mutex. The idle ping reaches the connection only
//   through tryLock, which never waits; abort does not take that mutex
//   and relies on the transport to end a blocked transfer. The channel
//   handle is replaced only under both the mutex and channelMutex_, and
//   abort copies it under channelMutex_ alone: it aborts the channel of
//   the moment or none, never one being released.
// * The stored communication error is written under the mutex, so a
//   concurrent send sees no error or the whole record.
// * Send and receive allocate nothing of their own; a reply that does not
//   fit the caller's buffer arrives in a new buffer of the caller's
//   allocator, which the caller frees.
// * The owner (physical_connection_owner.h) and the runtime outlive the
//   connection. Shared ownership goes through PhysicalConnectionHandle
//   (makeShared on the owner's allocator).
// * The location is the routing layer's shared Location: the connection
//   holds one reference and writes only its reachable flag (an atomic);
//   every other field belongs to the topology that made it. Each reply
//   that carries a topology replaces the location by the topology's entry
//   of the session's own server (a server-list location at the logon), the
//   owner holding its lock for topology changes (replaceLocation). An
//   empty location handle makes open and getConnectionURL fail with
//   runtime error 50.
//
// The library orvex_physical_connection (interfaces/orvex/impl/physicalconnection/) holds one
// network session of a logical connection to a shared Location of orvex_routing: open within the
// connect budget, the logon through the runtime's authenticate-and-connect exchange, send and
// receive with their statistics and a kept communication error, close with its statistics trace,
// the database-name query (DBCONNECTINFO), the idle ping's hook; the request buffer cache, the
// statement context of requests and replies, and the send and receive steps with the profile
// counters and the communication-error record; what it needs of the logical connection
// (physical_connection_owner.h); the physical connection set of a logical connection (ids, the
// anchor, the site map of volume and site type with its fallbacks, superseded and hint-routed
// connections, closing all or the hint-routed ones).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "basisclient/synchronization/annotated_mutex.h"
#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/physicalconnection/connect_budget.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/trace/id_printers.h"

namespace ORVEX {

class AuthenticationInitiator;
class EncodedString;
class Error;
class PhysicalConnectionOwner;
class ReplyPacket;

// Send and receive statistics; times in microseconds as the runtime
// measures them.
struct TransferStatistics {
  std::int64_t lastSendTime = -1;
  std::int64_t lastReceiveTime = -1;
  std::int64_t sendTimeSum = 0;
  std::int32_t sendCount = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t wireBytesSent = 0;
  std::int64_t receiveTimeSum = 0;
  std::int32_t receiveCount = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t wireBytesReceived = 0;
  std::int64_t serverProcessingTime = 0;
};

// The session variable map a physical connection holds (shared with the
// logical connection's cache and, for sessions of one site, with the
// anchor); empty: the connection knows of no session variables.
using SessionVariableMapHandle = SharedReference<SessionVariableCache>;

// The four values of the server's initialization reply.
struct InitializationReplyInfo {
  std::uint16_t values[4] = {};
};

class PhysicalConnection final : public PacketPhysicalConnection {
 public:
  static constexpr std::uint64_t MIN_PACKET_SIZE = 0x100000;
  static constexpr std::uint64_t INITIAL_PACKET_SIZE_LIMIT = 0x7FFFFFFF;

  // Not connected; server connection id -1, session context pending.
  // Takes over the reference of `location` (the caller's becomes empty)
  // and keeps `sessionVariables` (may be empty) for its whole life.
  PhysicalConnection(std::int32_t clientConnectionId, ClientRuntime& runtime,
                     PhysicalConnectionOwner& owner, LocationHandle location,
                     bool hintRouted = false, SessionVariableMapHandle sessionVariables = {});
  // Closes (with the close trace when still connected).
  ~PhysicalConnection() override;
  PhysicalConnection(const PhysicalConnection&) = delete;
  PhysicalConnection& operator=(const PhysicalConnection&) = delete;

  // ---- Session ----

  // Opens the channel to the location within `budget`: 0, or 1 with
  // runtime error 52 (time-out), 48 (other code) or 47 (no code) on
  // `error`, the location then marked unreachable. `secondary`: a session
  // that sends the session context of the anchor and primary sessions when
  // the server supports that.
  std::int32_t open(InitializationReplyInfo& info, Error& error, const ConnectBudget& budget,
                    bool secondary = false) noexcept;
  // The communication URI: "vexa:remote://" address "/" and the connect
  // properties of `properties` as name=value joined by "&", escaped as
  // ConnectionURI::appendOption does (a value never sets another option).
  // With the SQL trace at INFO and properties: "CONNECTION URL: " and the
  // URI up to its "/", then the properties with their secrets masked; the
  // whole URI is never traced. ORVEX_NOT_OK with runtime error 50 without a
  // host.
  ORVEX_Retcode getConnectionURL(std::string& url, const ConnectProperties& properties,
                                 Error& error) const noexcept;
  // The logon with `initiator`: 0, or 1 with runtime error 5 (not
  // connected), 52 (budget used up, time-out) or 48 on `error`. On success
  // `userName` becomes the logon name the server reported, `reply` owns the
  // CONNECT reply and the session id and packet count are taken from it.
  // `sessionCookie` holds 32 bytes; `sessionCookieLength` is 32 to log on
  // with the cookie, else 0.
  std::int32_t authenticate(EncodedString& userName, const EncodedString& password,
                            std::uint8_t* sessionCookie, std::size_t sessionCookieLength,
                            ReplyPacket& reply, const ConnectBudget& budget, Error& error,
                            AuthenticationInitiator& initiator,
                            const char* replayContextInfo = nullptr) noexcept;
  // Closes the session with the close trace; nothing when not connected.
  void close() noexcept;
  // Releases the channel without trace or statistics.
  void dropCommunication() noexcept;
  // Asks the runtime to abort the channel (a blocked transfer returns).
  void abort() noexcept;

  // ---- Transfers ----

  // One request of `length` bytes; `wireBytes` grows by the bytes that
  // crossed the wire. False with `error` filled (also the stored error).
  // With `borrowed`, the request's buffer has holes for those bytes
  // (Runtime::sendBorrowing): holes not filled stay for the caller.
  bool send(const std::uint8_t* request, std::uint64_t length, std::uint64_t& wireBytes,
            RuntimeErrorRecord& error,
            Communication::Protocol::BorrowedBytes* borrowed = nullptr) noexcept;
  // One reply into `reply` of `length` bytes (in: capacity, out: the
  // reply's length); a larger reply arrives in a new buffer of `allocator`.
  bool receive(std::uint8_t*& reply, std::uint64_t& length, std::uint64_t& wireBytes,
               zqtc::allocator& allocator, RuntimeErrorRecord& error) noexcept;
  // Keeps `error`: every later send and receive fails with it at once.
  void setCommunicationError(const RuntimeErrorRecord& error) noexcept;

  // ---- DBCONNECTINFO ----

  // Asks the server where the database `databaseName` (network group
  // `networkGroup`, both ASCII or CESU-8) is served: 0 with `host`, `port`
  // and `isConnected` set; 1 with runtime error 53 (options do not fit),
  // 47 (transfer failed), the server's errors, a memory failure, or no
  // entry when the reply holds no DBCONNECTINFO part. A malformed reply or
  // an unknown option raises ERR_ORVEX_PROTOCOL_ERROR; every buffer is
  // freed on every path.
  std::int32_t getMasterIndexServerByDBName(const std::string& databaseName,
                                            const std::string& networkGroup, bool& isConnected,
                                            std::int32_t& port, std::string& host,
                                            zqtc::allocator& allocator, Error& error);

  // ---- Accessors ----

  ClientRuntime& getRuntime() const noexcept { return *runtime_; }
  // A new reference to the location, empty when there is none.
  LocationHandle getLocation() const noexcept { return location_; }
  // Replaces the location by `location` (the topology's entry of the
  // session's own server, which a reply named); nothing for an empty
  // handle. The owner calls it, and a thread that reads the location
  // without the owner's API lock calls getLocation, only under the lock
  // the owner takes for changes of its topology.
  void replaceLocation(const LocationHandle& location) noexcept {
    if (location) location_ = location;
  }
  // The location's site type (SITE_TYPE_NONE without location).
  SiteType getSiteType() const noexcept {
    return location_ ? location_->siteType() : SITE_TYPE_NONE;
  }
  std::int32_t getServerConnectionId() const noexcept { return serverConnectionId_; }
  void setServerConnectionId(std::int32_t id) noexcept { serverConnectionId_ = id; }
  std::int32_t getReplyPacketCount() const noexcept { return replyPacketCount_; }
  std::uint64_t getPacketSize() const noexcept { return packetSize_; }
  std::uint64_t getPacketSizeLimit() const noexcept { return packetSizeLimit_; }
  bool isHintRouted() const noexcept { return hintRouted_; }
  bool isSuperseded() const noexcept { return superseded_; }
  void setSuperseded() noexcept { superseded_ = true; }
  void setCompressionEnabled() noexcept { compression_ = true; }
  bool isCompressionEnabled() const noexcept { return compression_; }
  bool isBusy() const noexcept { return busy_.load(std::memory_order_acquire); }
  void setBusy(bool busy) noexcept { busy_.store(busy, std::memory_order_release); }
  void setSessionContextPending() noexcept { sessionContextPending_ = true; }
  void setClientInfoChanged() noexcept { clientInfoChanged_ = true; }
  void queueDropStatement(std::int64_t id) { dropQueue_.push_back(id); }
  const TransferStatistics& getStatistics() const noexcept { return statistics_; }
  void addServerProcessingTime(std::int64_t micros) noexcept {
    statistics_.serverProcessingTime += micros;
  }
  // The socket's local address ("" without channel).
  void getLocalAddress(zqtc::string& text) const noexcept;
  // A new reference to the session variable map; empty when it has none.
  SessionVariableMapHandle getSessionVariableMap() const noexcept { return sessionVariables_; }
  // The stored communication error (code 0: none).
  const RuntimeErrorRecord& getCommunicationError() const noexcept { return storedError_; }
  // The local times of the last open and close and, recorded only while a
  // trace is on, of the last send and receive; a time never recorded is
  // not valid. Read under the mutex: the idle ping's sends record theirs.
  struct TraceTimes {
    TraceTimeRecord openedAt;
    TraceTimeRecord closedAt;
    TraceTimeRecord lastSendAt;
    TraceTimeRecord lastReceiveAt;
  };
  TraceTimes getTraceTimes() const noexcept;
  // The address of the channel object (null without channel), for the
  // trace.
  const void* getChannelAddress() const noexcept { return channel_.get(); }

  // ---- PacketPhysicalConnection ----

  std::int32_t getConnectionId() const noexcept override { return clientConnectionId_; }
  std::int64_t getSessionId() const noexcept override { return sessionId_; }
  // The location's site/volume id as a signed value (-1 without location).
  std::int32_t getSiteVolumeId() const noexcept override;
  const char* getHostName(std::uint32_t& length) const noexcept override;
  std::int32_t getPort() const noexcept override { return location_ ? location_->port() : 0; }
  bool isSessionContextPending() const noexcept override { return sessionContextPending_; }
  void clearSessionContextPending() noexcept override { sessionContextPending_ = false; }
  bool isClientInfoChanged() const noexcept override { return clientInfoChanged_; }
  void clearClientInfoChanged() noexcept override { clientInfoChanged_ = false; }
  std::size_t getDropStatementCount() const noexcept override { return dropQueue_.size(); }
  std::int64_t getDropStatement(std::size_t index) const noexcept override {
    return dropQueue_[index];
  }
  void popDropStatements(std::size_t count) noexcept override;
  // The session variable map, or an empty change map without one.
  SessionVariableCache& getSessionVariableCache() noexcept override {
    return sessionVariables_ ? *sessionVariables_ : noVariables_;
  }
  std::int32_t takePacketCount() noexcept override { return packetCounter_++; }
  // The packet count the last request sent carried.
  std::int32_t getLastRequestPacketCount() const noexcept { return packetCounter_ - 1; }
  void getProfileTimes(std::int64_t& first, std::int64_t& second) const noexcept override {
    first = statistics_.lastSendTime;
    second = statistics_.lastReceiveTime;
  }
  // The idle ping's hook: the mutex when taken without waiting, else null.
  Synchronization::SystemMutex* tryLock() noexcept override;
  bool isRequestOutstanding() const noexcept override { return isBusy(); }
  bool isConnected() const noexcept override { return static_cast<bool>(channel_); }
  bool send(const std::uint8_t* data, std::size_t length,
            CommunicationErrorRecord& error) noexcept override;
  void setCommunicationError(const CommunicationErrorRecord& error) noexcept override;
  std::int32_t getCommunicationTimeout() const noexcept override { return timeoutMs_; }
  void setCommunicationTimeout(std::int32_t milliseconds) noexcept override {
    timeoutMs_ = milliseconds;
  }

 private:
  // The change map of a connection without session variable map: empty.
  class NoSessionVariables final : public SessionVariableCache {
   public:
    bool hasChanges() const noexcept override { return false; }
    bool getChange(std::size_t, SessionVariableChange&) const noexcept override { return false; }
    void clearChanges() noexcept override {}
  };

  // The session context a hint-routed or secondary connection's open sends:
  // the anchor's and the primary's connection ids and locations, so the
  // server joins the new connection to their session.
  void addSessionContextProperties(ConnectProperties& properties, bool secondary);
  void reportOpenFailure(const RuntimeErrorRecord& failure, Error& error) noexcept;
  // Sets the location's reachable flag to `reachable` when it differs,
  // with the trace line and the owner told.
  void markLocationReachable(bool reachable) noexcept;
  void traceCloseStatistics() noexcept;
  // channel_ becomes `channel`, under channelMutex_, with mutex_ held; the
  // one it replaces is released after.
  void replaceChannel(ClientRuntime::Channel channel) noexcept;
  bool isAnyTraceActive() const noexcept;

  ClientRuntime* runtime_;
  PhysicalConnectionOwner* owner_;
  LocationHandle location_;
  mutable Synchronization::SystemMutex mutex_;
  // Guards the replacement of channel_ against abort's copy (see the top);
  // the connection's own thread reads channel_ under mutex_.
  Synchronization::AnnotatedMutex channelMutex_;
  ClientRuntime::Channel channel_;
  std::int32_t clientConnectionId_;
  std::int64_t sessionId_ = 0;
  std::int32_t replyPacketCount_ = 0;
  std::int32_t packetCounter_ = 0;  // the packet count of the next request
  std::uint64_t packetSize_ = MIN_PACKET_SIZE;
  std::uint64_t packetSizeLimit_ = INITIAL_PACKET_SIZE_LIMIT;
  std::int32_t serverConnectionId_ = -1;
  bool sessionContextPending_ = true;
  bool clientInfoChanged_ = false;
  bool superseded_ = false;
  bool hintRouted_;
  bool compression_ = false;
  std::atomic<bool> busy_{false};
  TransferStatistics statistics_;
  TraceTimeRecord lastSendAt_{};
  TraceTimeRecord lastReceiveAt_{};
  TraceTimeRecord openedAt_{};
  TraceTimeRecord closedAt_{};
  std::int32_t timeoutMs_ = -1;
  std::deque<std::int64_t> dropQueue_;
  SessionVariableMapHandle sessionVariables_;
  NoSessionVariables noVariables_;
  RuntimeErrorRecord storedError_;
};

}  // namespace ORVEX
