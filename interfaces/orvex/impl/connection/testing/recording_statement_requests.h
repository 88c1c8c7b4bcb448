// Test double of the requests of a logical connection as statements, result
// sets and LOBs send them (statement_requests.h). Requests are built on the
// script's FakePacketConnection (connection_script.h); the calls that would
// reach a server answer what the test scripted; the bytes of every request
// sent are kept (`requests`), and each sqlaexecute and sqlareceive hands the
// next of the scripted `replies` (bytes of a whole reply) to its reply,
// validated, as a copy the reply owns. The rules every connection keeps hold
// here too (the contract test runs against both): a cursor of holdability
// 21 is closed outside its transaction; a request beyond the packet size
// limit gets no buffer; an outstanding prefetch takes its reply in before a
// request is sent or a session joined, and a failure there keeps the
// request from being sent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/statement_requests.h"
#include "interfaces/orvex/impl/connection/testing/connection_script.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Session::testing {

class RecordingStatementRequests : public StatementRequests {
 public:
  // The holdability whose cursors end with their transaction.
  static constexpr std::int32_t HOLD_NONE = 21;

  explicit RecordingStatementRequests(ConnectionScript& script) : script_(script) {}
  RecordingStatementRequests(const RecordingStatementRequests&) = delete;
  RecordingStatementRequests& operator=(const RecordingStatementRequests&) = delete;
  ~RecordingStatementRequests() override { dropKeepAliveStore(); }

  PacketConnection& packetConnection() noexcept override { return script_.packets; }
  std::int32_t getRequestPacket(RequestPacket& packet, Error& e,
                                std::uint64_t size) noexcept override {
    script_.record("getRequestPacket " + std::to_string(size));
    return script_.packets.getRequestPacket(packet, e, size);
  }
  std::uint64_t packetSize() const noexcept override { return scriptedPacketSize; }
  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand, Error&) override {
    script_.takePrefetchReply();
    script_.record("join " + std::to_string(id) + (isForWriteCommand ? " write" : " read"));
    return id;
  }
  ORVEX_Retcode sqlaexecute(std::int32_t id, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, Error& e, bool, bool) noexcept override {
    e.clear();
    if (!prefetchTookItsReply(e)) return ORVEX_NOT_OK;
    keepRequest(request);
    const ORVEX_Retcode rc =
        script_.answered(e, "sqlaexecute " + std::to_string(id) + requestWords(request, flags));
    giveReply(reply, id);
    return rc;
  }
  // A request built for another session than the script's of `id` says
  // so in its words.
  ORVEX_Retcode sqlaexecuteOn(PhysicalConnectionHandle physical, std::int32_t id,
                              RequestPacket& request, ReplyPacket& reply,
                              const std::uint32_t& flags, Error& e, bool allowedWhileReconnecting,
                              bool fallbackAllowed) noexcept override {
    if (physical.get() != script_.packets.findConnection(id).get()) {
      script_.record("sqlaexecute " + std::to_string(id) + " built for another session");
    }
    return sqlaexecute(id, request, reply, flags, e, allowedWhileReconnecting, fallbackAllowed);
  }
  bool sendsBorrowedBytes() const noexcept override { return borrowing; }
  ORVEX_Retcode sqlasend(std::int32_t id, RequestPacket& request, const std::uint32_t& flags,
                         Error& e) noexcept override {
    e.clear();
    if (!prefetchTookItsReply(e)) return ORVEX_NOT_OK;
    keepRequest(request);
    return script_.answered(e, "sqlasend " + std::to_string(id) + requestWords(request, flags));
  }
  ORVEX_Retcode sqlareceive(std::int32_t id, RequestPacket&, ReplyPacket& reply,
                            const std::uint32_t&, std::uint8_t messageType, bool,
                            Error& e) noexcept override {
    e.clear();
    const ORVEX_Retcode rc = script_.answered(
        e, "sqlareceive " + std::to_string(id) + " type " + std::to_string(messageType));
    giveReply(reply, id);
    if (duringReceive) duringReceive();
    return rc;
  }
  bool lastFailureWasReceive() const noexcept override { return failedInReceive; }
  bool allowsStatementRetry() const noexcept override {
    return !(script_.settings.serverBeforeRevision40 &&
             (script_.isolationLevel >= 2 || failedInReceive));
  }
  void setOutstandingPrefetch(OutstandingPrefetch* prefetch) noexcept override {
    script_.record(prefetch != nullptr ? "prefetch registered" : "prefetch unregistered");
    script_.prefetch = prefetch;
  }
  OutstandingPrefetch* outstandingPrefetch() const noexcept override { return script_.prefetch; }

  bool isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                        std::uint64_t number) const noexcept override {
    return holdability != HOLD_NONE || number == script_.transactionNumber;
  }
  ORVEX_Retcode closeCursor(const ResultSetId& id, Error& e) noexcept override {
    return script_.answered(e, "closeCursor " + std::to_string(id.partValue()) + " on " +
                                   std::to_string(id.connectionId));
  }
  void dropStatement(const StatementId& id) noexcept override {
    script_.record("dropStatement " + std::to_string(id.id) + " on " +
                   std::to_string(id.connectionId));
  }

  // Kept-alive LOBs: the store the LOB layer hands over (destroyed with
  // the double), the cursors counted, a close that removes the LOB.
  KeepAliveLOBStore* keepAliveLOBStore() noexcept override { return keepAliveStore_; }
  void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept override {
    dropKeepAliveStore();
    keepAliveStore_ = store;
  }
  std::int64_t nextLOBIndex() noexcept override { return ++lobIndex_; }
  void registerKeepAliveCursor(const ResultSetId&) override {
    script_.record("registerKeepAliveCursor");
  }
  ORVEX_Retcode closeKeepAliveLOB(const void* lob) noexcept override {
    script_.record("closeKeepAliveLOB");
    if (keepAliveStore_ == nullptr || !keepAliveStore_->checkLOB(lob)) return ORVEX_NOT_OK;
    keepAliveStore_->removeReadLOB(keepAliveStore_->lobIndex(lob));
    keepAliveStore_->removeLOB(lob);
    return ORVEX_OK;
  }
  void dropKeepAliveStore() noexcept {
    if (keepAliveStore_ == nullptr) return;
    void* block = dynamic_cast<void*>(keepAliveStore_);
    keepAliveStore_->~KeepAliveLOBStore();
    zqtc::allocator::deallocate(script_.allocator, block);
    keepAliveStore_ = nullptr;
  }

  // ---- What the test sets and reads ----

  std::uint64_t scriptedPacketSize = 1048576;
  bool failedInReceive = false;
  // Whole replies handed out in turn; none left: the reply stays empty.
  std::deque<std::vector<std::uint8_t>> replies;
  // Runs inside each sqlareceive once the reply is in (what the reply
  // processing may do on the connection).
  std::function<void()> duringReceive;
  // The bytes (header and varpart) of every request sent.
  std::vector<std::vector<std::uint8_t>> requests;
  // With `borrowing`, a request may leave borrowed bytes in the
  // application's memory (sendsBorrowedBytes); it is kept as a gathering
  // channel sends it, the buffer around the holes and the borrowed bytes in
  // them, and `borrowedPieces` counts the pieces borrowed.
  bool borrowing = false;
  std::size_t borrowedPieces = 0;

 private:
  // The outstanding prefetch's reply taken in first; false when that
  // failed (the request is not sent).
  bool prefetchTookItsReply(Error& e) {
    if (script_.prefetch == nullptr) return true;
    const ORVEX_Retcode rc = script_.prefetch->cacheOutstandingReplyForRequest(e);
    return rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO;
  }
  void keepRequest(RequestPacket& request) {
    if (request.getBuffer() == nullptr) return;
    const std::uint8_t* b = request.getBuffer();
    const std::size_t length = 32 + request.getVarpartLength();
    Communication::Protocol::BorrowedBytes& borrowed = request.borrowedBytes();
    Communication::Protocol::SendPiece
        pieces[Communication::Protocol::BorrowedBytes::MAX_SEND_PIECES];
    const std::size_t count = borrowed.sendPieces(length, pieces);
    if (borrowed.empty() || count == 0) {
      borrowed.fill();
      requests.emplace_back(b, b + length);
      return;
    }
    std::vector<std::uint8_t> sent;
    for (std::size_t i = 0; i < count; ++i) {
      sent.insert(sent.end(), pieces[i].data, pieces[i].data + pieces[i].length);
      if (pieces[i].data < b || pieces[i].data >= b + request.getSize()) ++borrowedPieces;
    }
    borrowed.drop();
    requests.push_back(std::move(sent));
  }
  void giveReply(ReplyPacket& reply, std::int32_t id) {
    if (replies.empty()) return;
    const std::vector<std::uint8_t> bytes = std::move(replies.front());
    replies.pop_front();
    zqtc::allocator& a = script_.allocator;
    auto* copy = static_cast<std::uint8_t*>(zqtc::allocator::allocate(a, bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    reply.assign(copy, bytes.size(), &a, nullptr, 0, id == 0 ? script_.primaryId : id);
    reply.validate(bytes.size());
  }
  // " type T flags 0xF" of the request's first segment.
  static std::string requestWords(RequestPacket& request, std::uint32_t flags) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", flags);
    const int type =
        request.getBuffer() == nullptr ? -1 : request.getFirstSegment().getMessageType();
    return " type " + std::to_string(type) + " flags 0x" + hex;
  }

  ConnectionScript& script_;
  KeepAliveLOBStore* keepAliveStore_ = nullptr;  // owned, on the allocator
  std::int64_t lobIndex_ = 0;
};

}  // namespace ORVEX::Session::testing
