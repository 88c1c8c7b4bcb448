// Bench support: the statement's connection of the benchmarks against an
// in-process peer. It is the recording double of the statement roles,
// whose executions and FETCHes go through the socket channel to the peer;
// it keeps its buffers as the library's connection does: a request of the
// packet size (at least `receiveCapacity` bytes) is built in the
// connection's one cached buffer, its reply received into that same buffer
// when it fits (else into one of its own), and the buffer goes back to the
// connection when the reply is released; every reply is validated. With `cipher` set, every column
// encrypted on the client is read with it, whatever its key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"

namespace ORVEX::testing {

class ChannelStatementConnection final
    : public ORVEX::Session::testing::RecordingStatementConnection {
 public:
  ChannelStatementConnection(std::uint16_t port, std::size_t receiveCapacity)
      : channel_(uriFor(port)) {
    channel_->open(5000);
    settings.dataFormatVersion = 8;
    if (packets.packetSize < receiveCapacity) packets.packetSize = receiveCapacity;
    packets.primeCachedBuffer();
  }
  ORVEX_Retcode sqlaexecute(std::int32_t id, ORVEX::RequestPacket& request,
                            ORVEX::ReplyPacket& reply, const std::uint32_t& flags, ORVEX::Error& e,
                            bool, bool) noexcept override {
    const ORVEX_Retcode rc = sqlasend(id, request, flags, e);
    return rc == ORVEX_OK ? receive(id, &request, reply) : rc;
  }
  bool sendsBorrowedBytes() const noexcept override { return true; }
  ORVEX_Retcode sqlasend(std::int32_t, ORVEX::RequestPacket& request, const std::uint32_t&,
                         ORVEX::Error& e) noexcept override {
    e.clear();
    // An outstanding prefetch takes its reply in before the next request.
    if (ORVEX::Session::OutstandingPrefetch* outstanding = outstandingPrefetch();
        outstanding != nullptr) {
      const ORVEX_Retcode rc = outstanding->cacheOutstandingReplyForRequest(e);
      if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return ORVEX_NOT_OK;
    }
    try {
      std::int64_t time = 0;
      // As the connection's send step does: holes the channel did not fill
      // are forgotten once the request went out.
      Communication::Protocol::BorrowedBytes& borrowed = request.borrowedBytes();
      channel_->sendBorrowing(request.getBuffer(), 32 + request.getVarpartLength(), borrowed, 10000,
                              time, false);
      borrowed.drop();
    } catch (...) {
      request.borrowedBytes().fill();
      return ORVEX_NOT_OK;
    }
    return ORVEX_OK;
  }
  ORVEX::ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t*, std::uint8_t,
                                                        ORVEX::ClientEncryption::CipherUse,
                                                        const ORVEX::ConnectionItem&,
                                                        ORVEX::Error&) noexcept override {
    return cipher;
  }
  ORVEX::ClientEncryption::ColumnCipherRef cipher;

  ORVEX_Retcode sqlareceive(std::int32_t id, ORVEX::RequestPacket&, ORVEX::ReplyPacket& reply,
                            const std::uint32_t&, std::uint8_t, bool,
                            ORVEX::Error& e) noexcept override {
    e.clear();
    return receive(id, nullptr, reply);
  }

 private:
  // Receives the reply to `request` (null: to a request sent before, as a
  // prefetch's) into the request's buffer, which the reply then holds as
  // the connection's doProcessReply hands it over.
  ORVEX_Retcode receive(std::int32_t id, ORVEX::RequestPacket* request,
                        ORVEX::ReplyPacket& reply) noexcept {
    try {
      std::uint8_t* buffer = request != nullptr ? request->getBuffer() : nullptr;
      const std::size_t capacity = buffer != nullptr ? request->getSize() : 0;
      std::uint8_t* received = buffer;
      std::size_t length = 0;
      std::int64_t time = 0;
      channel_->receive(received, capacity, length, 10000, time, allocator);
      if (request != nullptr && received == buffer) {
        const bool lent = request->hasBufferLender();
        zqtc::allocator* owner = lent ? &allocator : &request->getAllocator();
        request->takeBuffer();
        reply.assign(received, length, owner, lent ? &packets : nullptr, lent ? capacity : 0,
                     id == 0 ? primaryId : id);
      } else {
        reply.assign(received, length, &allocator, nullptr, 0, id == 0 ? primaryId : id);
      }
      return reply.validate(length) ? ORVEX_OK : ORVEX_NOT_OK;
    } catch (...) {
      return ORVEX_NOT_OK;
    }
  }

  Channel channel_;
};

}  // namespace ORVEX::testing
