// Test double of the connection as the drops of server cursors and
// statements see it: builds requests on a FakePacketConnection, records each
// housekeeping request it is asked to send (physical connection, message
// type, the 8-byte value of its id part) and answers with a scripted result.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"

namespace ORVEX::Session::testing {

struct SentHousekeepingRequest {
  std::int32_t connectionId = 0;
  std::uint8_t messageType = 0;
  std::uint8_t partKind = 0;
  std::int64_t value = 0;
};

class RecordingReleaseHost : public ServerObjectReleaseHost {
 public:
  RecordingReleaseHost() {
    for (std::int32_t id = 1; id <= 3; ++id) packets.addPhysical(id);
  }

  PacketConnection& requestConnection() noexcept override { return packets; }
  bool requestAutoCommit() const noexcept override { return false; }
  ORVEX_Retcode sendHousekeepingRequest(std::int32_t connectionId, RequestPacket& request,
                                        Error& error) noexcept override {
    SentHousekeepingRequest record;
    record.connectionId = connectionId;
    const Communication::Protocol::Segment segment = request.getFirstSegment();
    record.messageType = segment.getMessageType();
    for (Communication::Protocol::PartCursor c(segment); c.next();) {
      const Communication::Protocol::Part& part = c.part();
      if (part.getArgumentCount() != 1 || part.getBufferLength() != 8) continue;
      record.partKind = part.getPartKind();
      std::memcpy(&record.value, part.getHeader() + 16, sizeof record.value);
    }
    sent.push_back(record);
    if (failWithCode != 0) {
      error.addError(failWithCode, 1, 0, "HY000", "connection lost", 15,
                     ORVEX_StringEncodingType::UTF8);
      return ORVEX_NOT_OK;
    }
    return ORVEX_OK;
  }
  void fallBackToPrimary(std::int32_t lostConnectionId) noexcept override {
    fallbacks.push_back(lostConnectionId);
  }
  bool enqueueLazyDropStatement(const StatementId& id) noexcept override {
    ++lazyOffers;
    if (!acceptLazy) return false;
    lazy.push_back(id.id);
    return true;
  }
  std::uint32_t lazyDropLimit() const noexcept override { return maxLazy; }
  bool isClosing() const noexcept override { return closing; }
  // With receiveEndsAtLook n > 0 the receive ends at the n-th look at the
  // flag: a reply that came in between two looks.
  bool isReceivingReply() const noexcept override {
    ++receivingLooks;
    return receiving && (receiveEndsAtLook == 0 || receivingLooks < receiveEndsAtLook);
  }
  void countProfile(std::size_t index) noexcept override { ++counters[index]; }
  Error& ownError() noexcept override { return own; }
  const ConnectionItem& errorItem() const noexcept override { return packets; }
  TraceRuntime* dropTraceRuntime() const noexcept override { return nullptr; }
  Synchronization::AnnotatedMutex& internalMutex() noexcept override { return mutex; }

  ORVEX::testing::FakePacketConnection packets;
  Error own{zqtc::allocator::get_malloc_allocator()};
  Synchronization::AnnotatedMutex mutex;
  std::vector<SentHousekeepingRequest> sent;
  std::vector<std::int32_t> fallbacks;
  std::vector<std::int64_t> lazy;
  int lazyOffers = 0;
  std::int32_t failWithCode = 0;
  std::uint32_t maxLazy = 0;
  bool acceptLazy = false;
  bool closing = false;
  bool receiving = false;
  int receiveEndsAtLook = 0;
  mutable int receivingLooks = 0;
  std::uint64_t counters[41] = {};
};

}  // namespace ORVEX::Session::testing
