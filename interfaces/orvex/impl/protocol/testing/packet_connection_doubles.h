// Test doubles of the connection interfaces of packet_connection.h: a
// logical connection whose state a test sets field by field, physical
// connections created through makeShared (so that handles count them), and
// a session variable cache over a std::map. The connection lends its one
// cached buffer as the real one does, and records every buffer it takes
// back and every request traced before sending.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class FakeSessionVariableCache : public SessionVariableCache {
 public:
  bool hasChanges() const noexcept override { return !changes.empty(); }
  bool getChange(std::size_t index, SessionVariableChange& out) const noexcept override {
    if (index >= changes.size()) return false;
    auto it = changes.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    out.name = it->first.data();
    out.nameLength = static_cast<std::uint32_t>(it->first.size());
    out.isSet = it->second.has_value();
    out.value = out.isSet ? it->second->data() : nullptr;
    out.valueLength = out.isSet ? static_cast<std::uint32_t>(it->second->size()) : 0;
    return true;
  }
  void clearChanges() noexcept override { changes.clear(); }

  // Name to new value; no value: unset.
  std::map<std::string, std::optional<std::string>> changes;
};

class FakePhysicalConnection : public PacketPhysicalConnection {
 public:
  explicit FakePhysicalConnection(std::int32_t id) noexcept : connectionId(id) {}

  std::int32_t getConnectionId() const noexcept override { return connectionId; }
  std::int64_t getSessionId() const noexcept override { return sessionId; }
  std::int32_t getSiteVolumeId() const noexcept override { return siteVolumeId; }
  const char* getHostName(std::uint32_t& length) const noexcept override {
    length = static_cast<std::uint32_t>(host.size());
    return host.data();
  }
  std::int32_t getPort() const noexcept override { return port; }
  bool isSessionContextPending() const noexcept override { return sessionContextPending; }
  void clearSessionContextPending() noexcept override { sessionContextPending = false; }
  bool isClientInfoChanged() const noexcept override { return clientInfoChanged; }
  void clearClientInfoChanged() noexcept override { clientInfoChanged = false; }
  std::size_t getDropStatementCount() const noexcept override { return dropQueue.size(); }
  std::int64_t getDropStatement(std::size_t index) const noexcept override {
    return dropQueue[index];
  }
  void popDropStatements(std::size_t count) noexcept override {
    dropQueue.erase(dropQueue.begin(), dropQueue.begin() + static_cast<std::ptrdiff_t>(count));
  }
  SessionVariableCache& getSessionVariableCache() noexcept override { return variables; }
  std::int32_t takePacketCount() noexcept override { return packetCounter++; }
  void getProfileTimes(std::int64_t& first, std::int64_t& second) const noexcept override {
    first = profileTimes[0];
    second = profileTimes[1];
  }

  Synchronization::SystemMutex* tryLock() noexcept override { return nullptr; }
  bool isRequestOutstanding() const noexcept override { return false; }
  bool isConnected() const noexcept override { return true; }
  bool send(const std::uint8_t*, std::size_t, CommunicationErrorRecord&) noexcept override {
    return true;
  }
  void setCommunicationError(const CommunicationErrorRecord&) noexcept override {}
  std::int32_t getCommunicationTimeout() const noexcept override { return timeout; }
  void setCommunicationTimeout(std::int32_t milliseconds) noexcept override {
    timeout = milliseconds;
  }

  std::int32_t connectionId;
  std::int64_t sessionId = 0;
  std::int32_t siteVolumeId = -1;
  std::string host = "localhost";
  std::int32_t port = 30015;
  bool sessionContextPending = true;  // as on a new physical connection
  bool clientInfoChanged = false;
  std::deque<std::int64_t> dropQueue;
  FakeSessionVariableCache variables;
  std::int32_t packetCounter = 0;
  std::int64_t profileTimes[2] = {0, 0};
  std::int32_t timeout = -1;
};

// One client info property of the fake connection.
struct FakeClientInfo {
  std::string name;
  EncodedString value;
  bool isNull = false;
};

class FakePacketConnection : public PacketConnection {
 public:
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE = 1048576;

  explicit FakePacketConnection(
      zqtc::allocator& allocator = zqtc::allocator::get_malloc_allocator())
      : allocator_(allocator), sequenceInfo(allocator) {}
  ~FakePacketConnection() override {
    if (cachedBuffer != nullptr) zqtc::allocator::deallocate(allocator_, cachedBuffer);
  }
  FakePacketConnection(const FakePacketConnection&) = delete;
  FakePacketConnection& operator=(const FakePacketConnection&) = delete;

  // A physical connection with `id`, found by findConnection from now on.
  FakePhysicalConnection& addPhysical(std::int32_t id) {
    SharedReference<FakePhysicalConnection> made =
        makeShared<FakePhysicalConnection>(allocator_, id);
    FakePhysicalConnection& physical = *made;
    physicals[id] = made;
    return physical;
  }
  void addClientInfo(const std::string& name, const char* utf8Value, bool isNull = false) {
    clientInfo.push_back(FakeClientInfo{
        name,
        utf8Value != nullptr ? EncodedString(utf8Value, ORVEX_StringEncodingType::UTF8, allocator_)
                             : EncodedString(ORVEX_StringEncodingType::UTF8, allocator_),
        isNull});
  }

  // Gives the connection a free cached buffer of the packet size.
  void primeCachedBuffer() {
    cachedBuffer = static_cast<std::uint8_t*>(
        zqtc::allocator::allocate(allocator_, static_cast<std::size_t>(packetSize)));
  }

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return errorTrace; }

  // The rules of the connection's request buffers: a buffer of exactly the
  // packet size is the cached one when that is free (lent), any other is
  // the packet's own.
  std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                std::uint64_t length) noexcept override {
    packet.releaseBuffer();
    if (length == 0) length = packetSize;
    if (length > packetSizeLimit) {
      error.setRuntimeError(*this, RuntimeError::REQUEST_PACKET_TOO_LARGE);
      return 1;
    }
    std::uint8_t* buffer = nullptr;
    PacketConnection* lender = nullptr;
    if (length == packetSize && cachedBuffer != nullptr) {
      buffer = std::exchange(cachedBuffer, nullptr);
      lender = this;
    } else {
      buffer = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(
          packet.getAllocator(), static_cast<std::size_t>(length)));
      if (buffer == nullptr) {
        error.addMemoryAllocationFailed(1);
        return 1;
      }
    }
    packet.setBuffer(buffer, static_cast<std::size_t>(length), lender);
    return 0;
  }
  void releasePacketBuffer(std::uint8_t* buffer, std::uint64_t size) noexcept override {
    released.push_back(size);
    if (size == packetSize) std::swap(buffer, cachedBuffer);
    if (buffer != nullptr) zqtc::allocator::deallocate(allocator_, buffer);
  }
  std::uint64_t getPacketSizeLimit() const noexcept override { return packetSizeLimit; }
  void traceRequestPacket(const Communication::Protocol::Packet& packet) noexcept override {
    const std::uint8_t* bytes = packet.getBuffer();
    traced.emplace_back(bytes, bytes + 32 + packet.getVarpartLength());
  }
  void traceReplyPacket(const Communication::Protocol::Packet& packet) noexcept override {
    const std::uint8_t* bytes = packet.getBuffer();
    tracedReplies.emplace_back(bytes, bytes + 32 + packet.getVarpartLength());
  }

  bool needsSessionContext() const noexcept override { return needsContext; }
  bool isSessionContextSent() const noexcept override { return sessionContextSent; }
  void markSessionContextSent() noexcept override { sessionContextSent = true; }
  std::int32_t getCurrentConnectionId() const noexcept override { return anchorId; }
  std::int32_t getPrimaryConnection() const noexcept override { return primaryId; }
  PhysicalConnectionHandle findConnection(std::int32_t id) noexcept override {
    const auto it = physicals.find(id);
    if (it == physicals.end()) return PhysicalConnectionHandle();
    return it->second;
  }

  bool isQueryTimeoutSupported() const noexcept override { return queryTimeoutSupported; }
  bool serverIgnoresUnknownParts() const noexcept override { return ignoresUnknownParts; }
  bool isClientInfoNullValueSupported() const noexcept override { return nullClientInfo; }
  bool isNonTransactionalPrepare() const noexcept override { return false; }
  bool isCESU8SQL() const noexcept override { return false; }
  bool isIgnoredServerWarning(std::int32_t) const noexcept override { return false; }

  StatementSequenceInfo& getStatementSequenceInfo() noexcept override { return sequenceInfo; }
  bool getClientInfo(std::size_t index, ClientInfoEntry& out) const noexcept override {
    if (index >= clientInfo.size()) return false;
    const FakeClientInfo& info = clientInfo[index];
    out.name = info.name.data();
    out.nameLength = static_cast<std::uint32_t>(info.name.size());
    out.value = &info.value;
    out.isNull = info.isNull;
    return true;
  }

 private:
  zqtc::allocator& allocator_;

 public:
  std::uint64_t packetSize = DEFAULT_PACKET_SIZE;
  std::uint64_t packetSizeLimit = NO_COMMUNICATION_PACKET_SIZE_LIMIT;
  std::uint8_t* cachedBuffer = nullptr;                  // owned; of the allocator
  std::vector<std::uint64_t> released;                   // sizes of the buffers taken back
  std::vector<std::vector<std::uint8_t>> traced;         // each request traced before sending
  ErrorTraceRuntime* errorTrace = nullptr;               // not owned; null: nothing traced
  std::vector<std::vector<std::uint8_t>> tracedReplies;  // each reply traced after validation

  bool needsContext = false;
  bool sessionContextSent = true;
  std::int32_t anchorId = 0;
  std::int32_t primaryId = 0;
  std::map<std::int32_t, SharedReference<FakePhysicalConnection>> physicals;

  bool queryTimeoutSupported = false;
  bool ignoresUnknownParts = false;
  bool nullClientInfo = false;
  StatementSequenceInfo sequenceInfo;
  std::vector<FakeClientInfo> clientInfo;  // in key order
};

}  // namespace ORVEX::testing
